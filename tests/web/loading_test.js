// Loading the page (headless Chromium): the folder make web publishes holds
// the page's files and nothing of the build; a file that cannot be had is
// said in plain words; the page installs as an app, and after one visit it
// starts with the network gone.
//
// usage: node loading_test.js STARVELLO BUILD_WEB_PUBLISH
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const harness = require('./page_harness');

const [, webRoot] = process.argv.slice(2).map((a) => path.resolve(a));
let work, chromium;

before(async () => {
  assert.ok(webRoot, 'usage: node loading_test.js STARVELLO BUILD_WEB_PUBLISH');
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'starvello-loading-test-'));
  chromium = await harness.launch();
});

after(async () => {
  if (chromium) await chromium.close();
  if (work && !process.env.KEEP) fs.rmSync(work, { recursive: true, force: true });
});

// A page in a browser context of its own (no service worker, no storage).
async function newPage() {
  const context = await chromium.browser.createBrowserContext();
  const page = await context.newPage();
  page.on('close', () => context.close().catch(() => {}));
  return page;
}

async function notice(page) {
  await page.waitForSelector('#notice:not([hidden])', { timeout: 20000 });
  return page.$eval('#notice-text', (e) => e.textContent);
}

test('the published folder holds the page\'s files alone', () => {
  const all = [];
  const walk = (dir) => fs.readdirSync(dir, { withFileTypes: true }).forEach((e) =>
    e.isDirectory() ? walk(path.join(dir, e.name)) : all.push(path.relative(webRoot, path.join(dir, e.name))));
  walk(webRoot);
  for (const name of ['index.html', 'page-scripts.js', 'page-styles.css', 'starvello.js', 'starvello.wasm', 'starvello.data',
    'service-worker.js', 'manifest.webmanifest'])
    assert.ok(all.includes(name), `${name} is not published`);
  const strays = all.filter((n) => /CMake|Makefile|cmake_install|\.cpp$|\.o$|\.in$|font/i.test(n));
  assert.deepStrictEqual(strays, [], 'build files in the published folder');
  const text = all.filter((n) => /\.(html|js|css|webmanifest)$/.test(n)).map((n) => fs.readFileSync(path.join(webRoot, n), 'utf8')).join('\n');
  assert.ok(!text.includes(path.resolve(webRoot, '..', '..')), 'the build machine\'s paths are in the published files');
});

test('a file that cannot be had is said in plain words', async () => {
  const missing = path.join(work, 'missing');
  fs.cpSync(webRoot, missing, { recursive: true });
  fs.rmSync(path.join(missing, 'starvello.data'));
  const cases = [
    { what: 'a missing file', root: missing, faults: {}, expect: /starvello\.data is missing from the server/ },
    { what: 'a dropped connection', root: webRoot, faults: { cut: ['starvello.wasm'] },
      expect: /connection was lost while starvello\.wasm was loading/ },
  ];
  for (const c of cases) {
    const site = await harness.serve(c.root, c.faults);
    const page = await newPage();
    await page.goto(site.url);
    assert.match(await notice(page), c.expect, c.what);
    await page.screenshot({ path: path.join(work, `${c.what}.png`) });
    await page.close();
    site.server.closeAllConnections();
    site.server.close();
  }
  const page = await newPage();
  await page.goto(`file://${path.join(webRoot, 'index.html')}`);
  assert.match(await notice(page), /cannot start from a file on disk.*web server/, 'a file: address');
  await page.close();
});

test('the page installs as an app, and after one visit starts with the network gone', async () => {
  const site = await harness.serve(webRoot);
  const context = await chromium.browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(site.url);
  await harness.waitForKeyWait(page, 0);
  const cdp = await page.createCDPSession();
  const manifest = await cdp.send('Page.getAppManifest');
  assert.deepStrictEqual(manifest.errors, [], 'the manifest');
  // (A browser context of a test's own counts as incognito, where nothing installs.)
  const installability = (await cdp.send('Page.getInstallabilityErrors')).installabilityErrors;
  assert.deepStrictEqual(installability.filter((e) => e.errorId !== 'in-incognito'), [], 'installability');
  // The service worker has kept the page once it controls it.
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
  const caches = await page.evaluate(() => caches.keys());
  assert.strictEqual(caches.length, 1);
  assert.match(caches[0], /^starvello-\d+\.\d+\.\d+-[0-9a-f]{12}$/, 'the cache is named for the version');

  site.server.closeAllConnections();
  await new Promise((resolve) => site.server.close(resolve));
  await page.reload();
  await harness.waitForKeyWait(page, 0);
  await context.close();
});
