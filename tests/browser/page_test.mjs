// Opens the pages of `netdb graph DIR -o x.html` in headless Chromium and
// uses them as a person would: the demo's CPUs are there, a search finds and
// highlights one, a network opens from the summary and by its address, a
// CPU's record is read by clicking it; a project whose names hold markup
// shows them as text and runs none of it. Any console error, page error or
// policy violation fails the test.
//
// Usage: node page_test.mjs NETDB WORKDIR
// Exits 77 (skipped) when Chromium or puppeteer-core is missing.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { openBrowser, watchPage } from './browser.mjs';

const [netdb, work] = process.argv.slice(2);
if (!netdb || !work) {
  console.error('usage: node page_test.mjs NETDB WORKDIR');
  process.exit(2);
}

const failures = [];
function check(ok, what) {
  if (!ok) failures.push(what);
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
}
function run(...args) {
  return execFileSync(netdb, args, { encoding: 'utf8' });
}

rmSync(work, { recursive: true, force: true });
mkdirSync(work, { recursive: true });

// The demo project and a project whose names are markup.
const demo = join(work, 'demo');
run('demo', demo);
run('graph', demo, '-o', join(work, 'demo.html'));
const hostile = join(work, 'hostile');
const markupName = '<b>VX</b>';
// Type names hold at most 19 characters.
const scriptName = '</script><script>x';
writeFileSync(join(work, 'hostile.json'), JSON.stringify({
  Station: [
    { 'CPU ID': 1, 'Cpu Series': 3, 'Cpu Type Name': markupName, 'Relay UNIT ID': -1 },
    { 'CPU ID': 2, 'Cpu Series': 2, 'Cpu Type Name': scriptName, 'Relay UNIT ID': 1 },
    { 'CPU ID': 3, 'Cpu Series': 2, 'Cpu Type Name': '<svg onload=f()>', 'Relay UNIT ID': -1 },
    { 'CPU ID': 4, 'Cpu Series': 2, 'Cpu Type Name': '"&amp;\'\\', 'Relay UNIT ID': -1 },
  ],
  Unit: [
    { 'UNIT ID': 1, 'CPU ID': 1, 'Link Type': 0, 'Network Number': 1, 'Station Number': 1, 'All Station Number': 2 },
    { 'UNIT ID': 2, 'CPU ID': 2, 'Link Type': 0, 'Network Number': 1, 'Station Number': 2 },
  ],
  Cnct: [{ 'CPU ID': 1 }, { 'CPU ID': 2 }],
}));
mkdirSync(hostile);
run('import', hostile, join(work, 'hostile.json'));
run('graph', hostile, '-o', join(work, 'hostile.html'));

const browser = await openBrowser();
if (!browser) process.exit(77);
try {
  const page = await browser.newPage();
  page.setDefaultTimeout(10000);
  await page.setViewport({ width: 1280, height: 800 });
  const problems = watchPage(page);
  const demoUrl = pathToFileURL(join(work, 'demo.html')).href;
  await page.goto(demoUrl);
  await page.waitForSelector('body[data-ready="1"]');

  // Nothing fetched, no local path written.
  const html = await page.content();
  check(!html.includes(demo), 'the page names no local folder');
  const policy = await page.$eval('meta[http-equiv="Content-Security-Policy"]', m => m.content);
  check(/script-src 'sha256-[A-Za-z0-9+/]+=*';/.test(policy) && /default-src 'none'/.test(policy) &&
        !/script-src[^;]*unsafe/.test(policy), "the policy runs only the page's own script: " + policy);

  // The demo's CPUs: each found by its identifier.
  const cpus = JSON.parse(run('show', demo, 'Station', '--json')).map(s => s['CPU ID']);
  check(cpus.length > 0, 'the demo has CPUs');
  for (const cpu of cpus) {
    await page.$eval('#search', (e, v) => { e.value = v; e.dispatchEvent(new Event('input')); }, String(cpu));
    await page.waitForFunction(c => [...document.querySelectorAll('#results a')]
      .some(a => a.textContent.startsWith('CPU ' + c + ' ')), {}, cpu);
  }
  check(true, `the search finds each of the demo's ${cpus.length} CPUs`);

  await page.$eval('#search', e => { e.value = ''; e.dispatchEvent(new Event('input')); });
  await page.keyboard.press('0');

  // A network opened from the summary, by clicking it.
  const networks = await page.$$eval('[data-key^="zenring="], [data-key^="cclink="]', gs => gs.map(g => g.dataset.key));
  check(networks.length > 0, 'the summary draws the networks: ' + networks.join(' '));
  await page.click(`[data-key="${networks[0]}"]`);
  await page.waitForFunction(k => location.hash === '#' + k, {}, networks[0]);
  const cpuNodes = await page.$$eval('[data-key^="cpu "]', gs => gs.map(g => g.dataset.key));
  check(cpuNodes.length > 0, `clicking ${networks[0]} opens it with its CPUs: ${cpuNodes.join(', ')}`);
  await page.click('#back');
  await page.waitForSelector('[data-key^="zenring="]');
  check(await page.$('[data-key^="cpu "]') === null, 'back returns to the summary');

  // The same network by its address, its count the library's.
  const zenring = networks.find(k => k.startsWith('zenring='));
  const number = Number(zenring.split('=')[1]);
  const asked = JSON.parse(run('show', demo, 'Unit', '--json'))
    .find(u => u['Network Number'] === number && u['Link Type'] === 0)['UNIT ID'];
  const listed = JSON.parse(run('zenring', demo, 'stations', String(asked), '--json'));
  await page.goto(demoUrl + '#' + zenring);
  await page.waitForSelector('body[data-ready="1"]');
  const shown = await page.$$eval('[data-key^="cpu "]', gs => gs.map(g => Number(g.dataset.key.slice(4))));
  check(JSON.stringify(shown) === JSON.stringify(listed.map(e => e['CPU ID'])),
        `#${zenring} shows the stations the library lists (${shown.join(', ')})`);

  // Search: matches highlighted in the view; Enter opens the record.
  const type = listed[listed.length - 1]['Cpu Type Name'];
  await page.$eval('#search', (e, v) => { e.value = v; e.dispatchEvent(new Event('input')); }, type);
  await page.waitForSelector('.node-group.match');
  check(true, `a search for ${type} highlights its CPUs`);
  await page.focus('#search');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#record:not([hidden]) h2');

  // A CPU clicked: its record, every field with its type, and the command.
  const cpu = shown[0];
  await page.click(`[data-key="cpu ${cpu}"]`);
  await page.waitForFunction(c => document.querySelector('#record h2')?.textContent.startsWith('CPU ' + c), {}, cpu);
  const recordText = await page.$eval('#record', e => e.textContent);
  const station = JSON.parse(run('show', demo, 'Station', '--cpu', String(cpu), '--json'))[0];
  check(Object.keys(station).every(f => recordText.includes(f)) && recordText.includes('Long') &&
        recordText.includes(station['Cpu Type Name']), `CPU ${cpu}'s record shows every field and its type`);
  check(recordText.includes(`netdb show DIR Station --cpu ${cpu}`), 'the record names the command, with DIR');
  check(await page.evaluate(() => location.hash).then(h => h.includes('cpu=' + cpu)), 'the address holds the CPU');

  // Keys and wheel zoom change the view, 0 fits it again.
  await page.keyboard.press('0');
  const fitted = await page.$eval('#picture', e => e.getAttribute('viewBox'));
  await page.mouse.move(400, 400);
  await page.mouse.wheel({ deltaY: -300 });
  await page.waitForFunction(v => document.querySelector('#picture').getAttribute('viewBox') !== v, {}, fitted);
  await page.keyboard.press('0');
  const refitted = await page.$eval('#picture', e => e.getAttribute('viewBox'));
  check(fitted === refitted, 'the wheel zooms and 0 fits the view again');

  // Names that are markup stay text.
  await page.goto(pathToFileURL(join(work, 'hostile.html')).href + '#zenring=1&cpu=1');
  await page.waitForSelector('body[data-ready="1"]');
  await page.waitForSelector('#record h2');
  const typeCell = await page.$$eval('#record td', tds => tds.map(t => t.textContent));
  check(typeCell.includes(markupName), `the type name ${markupName} shows as those ${markupName.length} characters`);
  const injected = await page.evaluate(() => ({
    elements: document.querySelectorAll('b, img, [onload], [onerror]').length,
    scripts: document.scripts.length,
  }));
  check(injected.elements === 0 && injected.scripts === 2,
        'no markup from the file became an element: ' + JSON.stringify(injected));
  const labels = await page.$$eval('[data-key^="cpu "] text', ts => ts.map(t => t.textContent));
  check(labels.includes(scriptName), 'a name closing the script element is drawn as text');

  check(problems.length === 0, 'no console errors: ' + problems.join(' | '));
} finally {
  await browser.close();
}
if (failures.length) {
  console.error(failures.length + ' failed');
  process.exit(1);
}
