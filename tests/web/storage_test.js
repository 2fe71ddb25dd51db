// The displays the page keeps (headless Chromium): two tabs keep both their
// saves and list each other's; names beyond ASCII survive save, listing,
// load, Download and Open; a full storage and a browser without storage end
// every save on the error screen, with a message on the page; Open refuses
// files no display could be.
//
// usage: node storage_test.js STARVELLO BUILD_WEB   (the native program, for the dumps)
'use strict';

const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const harness = require('./page_harness');

const [binary, webRoot] = process.argv.slice(2).map((a) => path.resolve(a));
assert.ok(binary && webRoot, 'usage: node storage_test.js STARVELLO BUILD_WEB');
const fixtures = path.join(__dirname, '..', 'fixtures');
const suite = harness.browserSuite(webRoot, 'storage');

const headless = (folder, keys) => harness.headless(binary, folder, keys);

function folderFor(what) {
  const folder = path.join(suite.work, what);
  fs.mkdirSync(folder, { recursive: true });
  return folder;
}

const dump = (folder, name) => harness.readPng(path.join(folder, `${name}.png`));
const expectScreen = (page, picture, what) => harness.expectScreen(page, picture, what, suite.work);

// A page at the title, waiting for its key, in `context` (tabs of one
// context share the storage). `prepare(page)` runs before the page loads.
async function openTab(context, prepare) {
  const page = await context.newPage();
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  if (prepare) await prepare(page);
  await page.goto(suite.site.url);
  return { page, waits: await harness.waitForKeyWait(page, 0) };
}

async function newContext() {
  return suite.chromium.browser.createBrowserContext();
}

// Types text as key presses, any character (puppeteer knows only a US
// keyboard's), each once the program waits again.
async function typeText(tab, text) {
  for (const key of text) {
    await tab.page.evaluate((k) => window.dispatchEvent(new KeyboardEvent('keydown', { key: k })), key);
    tab.waits = await harness.waitForKeyWait(tab.page, tab.waits, 60000);
  }
}

// From the title: builds a display of one routine (skyline 1), runs its
// show and saves it under `name`; resolves once the save has ended.
async function buildAndSave(tab, name) {
  await harness.typeWaiting(tab, ['x', 'c', '1', 'Enter', '9', '9', 'Enter', '1', 'n', 'n']);
  await saveAs(tab, name);
}

// From the post-show menu: saves the display under `name`.
async function saveAs(tab, name) {
  await harness.typeWaiting(tab, ['s', 'y']);
  await typeText(tab, name);
  await harness.typeWaiting(tab, ['Enter']);
}

const stored = (page) => page.evaluate(() => Module.starvello.storage.list(''));
const status = (page) => page.$eval('#status', (e) => e.textContent);

test('two tabs keep both their displays, and each lists the other\'s', async () => {
  const context = await newContext();
  const a = await openTab(context), b = await openTab(context);
  await buildAndSave(a, 'alpha');
  await buildAndSave(b, 'beta');
  // A saves again, after B's save: B's display stays.
  await harness.typeWaiting(a, ['x']);
  await saveAs(a, 'gamma');
  assert.deepStrictEqual(await stored(a.page), ['alpha.fir', 'beta.fir', 'gamma.fir']);

  // Each tab's load screen lists all three, as the program lists them.
  const listed = folderFor('listed');
  for (const name of ['alpha', 'beta', 'gamma']) fs.copyFileSync(path.join(fixtures, 'display_example.fir'), path.join(listed, `${name}.fir`));
  headless(listed, 'xr{shot load}');
  for (const tab of [a, b]) {
    await harness.typeWaiting(tab, ['x', 'r']);
    await expectScreen(tab.page, dump(listed, 'load'), 'load (two tabs)');
  }
  await context.close();
});

test('names beyond ASCII survive save, listing, load, Download and Open; names without a mapping are refused', async () => {
  const context = await newContext();
  const tab = await openTab(context);
  await buildAndSave(tab, 'fête');
  assert.deepStrictEqual(await stored(tab.page), ['fête.fir']);

  // The desktop program keeps the same name in code page 437 (ê is 0x88).
  const named = folderFor('named');
  const firBytes = Buffer.from((await tab.page.evaluate(() =>
    Module.starvello.storage.read('fête.fir').then((f) => Array.from(f.data)))));
  fs.writeFileSync(Buffer.from(path.join(named, 'f') + '\x88te.fir', 'latin1'), firBytes);
  headless(named, 'xr{shot load}f\u00eate{enter}{shot loaded}');
  await harness.typeWaiting(tab, ['x', 'r']);
  await expectScreen(tab.page, dump(named, 'load'), 'load (fête)');
  await typeText(tab, 'fête');
  await harness.typeWaiting(tab, ['Enter']);
  await expectScreen(tab.page, dump(named, 'loaded'), 'loaded (fête)');

  // Download hands back fête.fir, byte for byte.
  const downloads = folderFor('downloads');
  const cdp = await suite.chromium.browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, browserContextId: context.id });
  await tab.page.click('#download');
  await tab.page.waitForSelector('#saved-list button');
  await tab.page.click('#saved-list button');
  const downloaded = path.join(downloads, 'fête.fir');
  for (const end = Date.now() + 10000; !fs.existsSync(downloaded) && Date.now() < end;) await new Promise((r) => setTimeout(r, 100));
  assert.deepStrictEqual(fs.readFileSync(downloaded), firBytes, 'the downloaded fête.fir');

  // Open: a decomposed café (as some systems write it) is kept as café; a
  // name code page 437 cannot spell is refused and said so.
  const opened = folderFor('opened');
  for (const name of ['cafe\u0301.fir', '花火.fir']) fs.copyFileSync(path.join(fixtures, 'display_lf_odd_values.fir'), path.join(opened, name));
  const input = await tab.page.$('#open-files');
  await input.uploadFile(...['cafe\u0301.fir', '花火.fir'].map((n) => path.join(opened, n)));
  await tab.page.waitForFunction(() => /Stored/.test(document.getElementById('status').textContent), { timeout: 10000 });
  assert.match(await status(tab.page), /Stored café\.fir.*Not stored: 花火\.fir \(its name has characters the program cannot type\)/);
  assert.deepStrictEqual(await stored(tab.page), ['café.fir', 'fête.fir']);
  await context.close();
});

test('Open refuses a file larger than any display, unread; Delete removes a display', async () => {
  const context = await newContext();
  const tab = await openTab(context);
  const opened = folderFor('large');
  fs.writeFileSync(path.join(opened, 'x.fir'), Buffer.alloc(50 * 1024 * 1024, 0x20));
  fs.copyFileSync(path.join(fixtures, 'display_example.fir'), path.join(opened, 'keep.fir'));
  fs.copyFileSync(path.join(fixtures, 'user_skyline.sky'), path.join(opened, 'keep.sky'));
  const input = await tab.page.$('#open-files');
  await input.uploadFile(path.join(opened, 'x.fir'), path.join(opened, 'keep.fir'), path.join(opened, 'keep.sky'));
  await tab.page.waitForFunction(() => /Stored/.test(document.getElementById('status').textContent), { timeout: 10000 });
  assert.match(await status(tab.page), /Not stored: x\.fir \(larger than any display file/);
  assert.deepStrictEqual(await stored(tab.page), ['keep.fir', 'keep.sky']);

  tab.page.on('dialog', (d) => d.accept());
  await tab.page.click('#download');
  await tab.page.waitForSelector('#saved-list button[aria-label="Delete keep"]');
  await tab.page.click('#saved-list button[aria-label="Delete keep"]');
  await tab.page.waitForFunction(() => /Deleted keep/.test(document.getElementById('status').textContent), { timeout: 10000 });
  assert.deepStrictEqual(await stored(tab.page), []);
  await context.close();
});

test('Open stores only files the program would load, and says the load screen\'s reason for the others', async () => {
  const context = await newContext();
  const tab = await openTab(context);
  const opened = folderFor('checked');
  const example = fs.readFileSync(path.join(fixtures, 'display_example.fir'));  // skyline 4
  const sky = fs.readFileSync(path.join(fixtures, 'user_skyline.sky'));
  let seed = 30;
  const garbage = Buffer.alloc(300).map(() => (seed = (seed * 1103515245 + 12345) % 2147483648) >> 23);
  const files = {
    'garbage.fir': garbage,
    'utf16.fir': Buffer.from('\ufeff' + example.toString('latin1'), 'utf16le'),
    'lonely.fir': example,
    'short.sky': sky.subarray(0, 12),
    'small.sky': Buffer.from([0xFD, 0, 0, 0, 0, 5, 0, 1, 2, 3, 4, 5]),
    'pair.fir': example, 'pair.sky': sky,
    'broken.fir': example, 'broken.SKY': sky.subarray(0, 3000),
    'lines.fir': Buffer.from(' 1  1  0 \r\n'),  // a routine's line is missing
  };
  for (const [name, data] of Object.entries(files)) fs.writeFileSync(path.join(opened, name), data);
  const open = async (names) => {
    await tab.page.evaluate(() => { document.getElementById('status').textContent = ''; });
    const input = await tab.page.$('#open-files');
    await input.uploadFile(...names.map((n) => path.join(opened, n)));
    await tab.page.waitForFunction(() => document.getElementById('status').textContent, { timeout: 10000 });
    return status(tab.page);
  };
  const told = await open(Object.keys(files));
  assert.match(told, /^Stored pair\.fir, pair\.sky: load with r from the menu\. Not stored: /);
  for (const [name, reason] of [
    ['garbage.fir', /\(not a text file|\(line 1|\(field/],
    ['utf16.fir', /\(not a text file \(it holds NUL bytes\)\)/],
    ['lonely.fir', /\(its skyline picture lonely\.sky cannot be read: no such file\)/],
    ['short.sky', /\(cannot be read: not a memory image\)/],
    ['small.sky', /\(holds 5 bytes, not the skyline's 3300\)/],
    ['broken.fir', /\(its skyline picture broken\.sky cannot be read: not a memory image\)/],
    ['broken.SKY', /\(cannot be read: not a memory image\)/],
    ['lines.fir', /\(file ends early\)/],
  ]) {
    const said = told.split(/, (?=[\w.]+ \()/).find((part) => part.includes(`${name} (`)) || '';
    assert.match(said, reason, `${name}: ${told}`);
  }
  assert.deepStrictEqual(await stored(tab.page), ['pair.fir', 'pair.sky']);

  // A display's skyline stored first: its .fir is then read with it.
  assert.match(await open(['short.sky']), /^Not stored: short\.sky/);
  fs.copyFileSync(path.join(fixtures, 'user_skyline.sky'), path.join(opened, 'lonely.sky'));
  assert.match(await open(['lonely.sky']), /^Stored lonely\.sky/);
  assert.match(await open(['lonely.fir']), /^Stored lonely\.fir: load with r/);
  assert.deepStrictEqual(await stored(tab.page), ['lonely.fir', 'lonely.sky', 'pair.fir', 'pair.sky']);
  await context.close();
});

test('with the storage full, a save ends on the error screen and Open says why', async () => {
  const errorShots = folderFor('quota');
  headless(errorShots, 'xc1{enter}99{enter}1nn{after 30}sya/b{enter}{shot error}');
  const context = await newContext();
  // The browser takes a quota set before the page first opens its storage.
  const tab = await openTab(context, async (page) => {
    const cdp = await page.createCDPSession();
    await cdp.send('Storage.overrideQuotaForOrigin', { origin: new URL(suite.site.url).origin, quotaSize: 1 });
  });
  await harness.typeWaiting(tab, ['x', 'c', '1', 'Enter', '9', '9', 'Enter', '1', 'n', 'n', 's', 'y']);
  await typeText(tab, 'full');
  const started = Date.now();
  await tab.page.keyboard.press('Enter');
  // Today's hang was for good; the error screen comes once the browser refuses.
  await harness.waitForKeyWait(tab.page, tab.waits, 9000);
  console.log(`# the full storage's save reached the error screen after ${Date.now() - started} ms`);
  await expectScreen(tab.page, dump(errorShots, 'error'), 'error (storage full)');
  assert.match(await status(tab.page), /full\.fir could not be saved: the browser's storage for this page is full/);

  const input = await tab.page.$('#open-files');
  await input.uploadFile(path.join(fixtures, 'display_lf_odd_values.fir'));
  await tab.page.waitForFunction(() => /could not be stored/.test(document.getElementById('status').textContent), { timeout: 15000 });
  assert.match(await status(tab.page), /display_lf_odd_values\.fir could not be stored: the browser's storage for this page is full/);
  await context.close();
});

test('without IndexedDB the program runs, says displays cannot be kept, and a save ends on the error screen', async () => {
  const errorShots = folderFor('no-storage');
  headless(errorShots, 'xc1{enter}99{enter}1nn{after 30}sya/b{enter}{shot error}x{shot post}');
  const context = await newContext();
  const tab = await openTab(context, (page) => page.evaluateOnNewDocument(() => {
    Object.defineProperty(window, 'indexedDB', { get() { return undefined; } });
  }));
  assert.match(await status(tab.page), /Displays cannot be kept here/);
  await harness.typeWaiting(tab, ['x', 'c', '1', 'Enter', '9', '9', 'Enter', '1', 'n', 'n', 's', 'y']);
  await typeText(tab, 'nowhere');
  await harness.typeWaiting(tab, ['Enter']);
  await expectScreen(tab.page, dump(errorShots, 'error'), 'error (no storage)');
  await harness.typeWaiting(tab, ['x']);
  await expectScreen(tab.page, dump(errorShots, 'post'), 'post-show menu (no storage)');
  await context.close();
});

test('leaving warns while a display is built and not saved, and not before or after', async () => {
  const context = await newContext();
  const tab = await openTab(context);
  let warned = 0;
  tab.page.on('dialog', (d) => { if (d.type() === 'beforeunload') warned++; d.accept(); });
  // Reloads; resolves to whether the browser asked first.
  const reload = async () => {
    const before = warned;
    await tab.page.reload();
    tab.waits = await harness.waitForKeyWait(tab.page, 0);
    return warned > before;
  };
  await harness.typeWaiting(tab, ['x']);
  assert.strictEqual(await reload(), false, 'a warning with nothing built');
  await harness.typeWaiting(tab, ['x', 'c', '1', 'Enter', '9', '9', 'Enter', '1', 'n', 'n']);
  assert.strictEqual(await reload(), true, 'no warning for a display built and not saved');
  await buildAndSave(tab, 'kept');
  assert.strictEqual(await reload(), false, 'a warning after the save');
  await context.close();
});

test('a display\'s picture and program are stored in one transaction: both, or neither', async () => {
  const context = await newContext();
  const tab = await openTab(context);
  // Records the records each read-write transaction puts; a put of a .fir
  // fails its transaction while `failFir` is set.
  await tab.page.evaluate(() => {
    window.transactions = [];
    window.failFir = false;
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (value, key) {
      const t = this.transaction;
      if (!t.puts) { t.puts = []; window.transactions.push(t.puts); }
      t.puts.push(String(key));
      if (window.failFir && /\.fir$/.test(key)) { t.abort(); throw new DOMException('refused', 'AbortError'); }
      return put.call(this, value, key);
    };
  });
  await harness.typeWaiting(tab, ['x', 'c', '1', 'Enter', '9', '9', 'Enter']);
  await tab.page.keyboard.press('4');  // the skyline editor polls: keys at a typist's pace
  await new Promise((r) => setTimeout(r, 300));
  for (const key of ['ArrowUp', 'ArrowUp', 'ArrowRight', 'ArrowUp']) {
    await tab.page.keyboard.press(key);
    await new Promise((r) => setTimeout(r, 60));
  }
  await harness.typeWaiting(tab, ['F10', 'n', 'n']);
  await saveAs(tab, 'pair');
  assert.deepStrictEqual(await tab.page.evaluate(() => window.transactions),
    [['/displays/pair.sky', '/displays/pair.fir']]);
  // An earlier pair (another picture), then a save whose .fir is refused:
  // the earlier pair stays as it was, picture too.
  const files = () => tab.page.evaluate(() => Promise.all(['pair.fir', 'pair.sky'].map((n) =>
    Module.starvello.storage.read(n).then((f) => Array.from(f.data)))));
  const [fir, sky] = await files();
  const earlier = [fir, sky.map((b, i) => (i >= 7 ? b ^ 0xFF : b))];
  await tab.page.evaluate((e) => Module.starvello.storage.writeAll(
    [{ name: 'pair.fir', data: new Uint8Array(e[0]) }, { name: 'pair.sky', data: new Uint8Array(e[1]) }]), earlier);
  await tab.page.evaluate(() => { window.failFir = true; });
  await saveAs(tab, 'pair');
  assert.match(await status(tab.page), /pair\.sky and pair\.fir could not be saved/);
  assert.deepStrictEqual(await files(), earlier);
  await context.close();
});
