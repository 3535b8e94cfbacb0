// The page of `netdb graph DIR -o x.html` on the benchmark projects of 512
// and 4096 CPUs: its size, the time headless Chromium takes from navigation
// to the drawn summary (the median of three loads), and the slowest of every
// network's detail opened in place by its address, to its next frame.
//
// Usage: node bench/graph_page.mjs NETDB MAKE_PROJECT WORKDIR
// (bench/run passes them; Chromium and puppeteer-core as for the browser test)
import { execFileSync } from 'node:child_process';
import { mkdirSync, rmSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { openBrowser } from '../tests/browser/browser.mjs';

const [netdb, makeProject, work] = process.argv.slice(2);
const kRuns = 3;
const kGoalMs = 2000;

const median = xs => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const browser = await openBrowser();
if (!browser) process.exit(0);
let missed = false;
try {
  for (const cpus of [512, 4096]) {
    const dir = join(work, 'project' + cpus);
    rmSync(dir, { recursive: true, force: true });
    mkdirSync(dir, { recursive: true });
    execFileSync(makeProject, [dir, String(cpus)]);
    const file = join(work, `network-${cpus}.html`);
    execFileSync(netdb, ['graph', dir, '-o', file]);
    const url = pathToFileURL(file).href;
    const loads = [];
    let worst = { ms: 0, key: '' };
    for (let run = 0; run < kRuns; ++run) {
      const page = await browser.newPage();
      await page.setViewport({ width: 1280, height: 800 });
      await page.goto(url);
      await page.waitForSelector('body[data-ready="1"]');
      loads.push(await page.evaluate(() => performance.getEntriesByName('netdb-ready')[0].startTime));
      if (run === 0) {
        worst = await page.evaluate(async () => {
          const keys = [...document.querySelectorAll('[data-key^="zenring="], [data-key^="cclink="]')]
            .map(g => g.dataset.key);
          let slowest = { ms: 0, key: '' };
          for (const key of keys) {
            const start = performance.now();
            location.hash = key;
            await new Promise(r => window.addEventListener('hashchange', r, { once: true }));
            await new Promise(r => requestAnimationFrame(() => setTimeout(r, 0)));
            const ms = performance.now() - start;
            if (ms > slowest.ms) slowest = { ms, key };
          }
          return { ...slowest, count: keys.length };
        });
      }
      await page.close();
    }
    const load = median(loads);
    missed ||= load > kGoalMs;
    console.log(`netdb graph -o x.html, ${cpus} CPUs: page ${(statSync(file).size / 1024).toFixed(0)} KiB, ` +
                `drawn in ${load.toFixed(0)} ms (median of ${kRuns}; goal ${kGoalMs} ms: ` +
                `${load <= kGoalMs ? 'met' : 'MISSED'}); slowest of ${worst.count} networks opened in place: ` +
                `#${worst.key} in ${worst.ms.toFixed(0)} ms`);
  }
} finally {
  await browser.close();
}
process.exitCode = missed ? 1 : 0;
