// Headless Chromium for the page's test and benchmark: Debian's chromium
// (or $CHROMIUM), driven by puppeteer-core, which downloads no browser.
import { existsSync } from 'node:fs';

// The browser, or null (the reason printed) when Chromium or puppeteer-core
// is missing. As root (CI) Chromium runs only without its sandbox.
export async function openBrowser() {
  const executablePath = process.env.CHROMIUM || '/usr/bin/chromium';
  if (!existsSync(executablePath)) {
    console.log(`skipped: no Chromium at ${executablePath} (apt-get install chromium)`);
    return null;
  }
  let puppeteer;
  try {
    puppeteer = (await import('puppeteer-core')).default;
  } catch {
    console.log('skipped: puppeteer-core is not installed (scripts/deps.sh installs it with npm ci)');
    return null;
  }
  const args = ['--disable-gpu', '--no-first-run', '--disable-extensions', '--allow-file-access-from-files'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath, headless: true, args });
}

// Every console error, uncaught page error, failed request and policy
// violation of the page, as it happens.
export function watchPage(page) {
  const problems = [];
  page.on('console', m => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
  page.on('pageerror', e => problems.push('page error: ' + e.message));
  page.on('requestfailed', r => problems.push('request failed: ' + r.url()));
  page.on('request', r => {
    if (!r.url().startsWith('file:') && !r.url().startsWith('data:')) problems.push('request: ' + r.url());
  });
  return problems;
}
