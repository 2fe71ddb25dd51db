// Display links in a real browser (headless Chromium): a display built on
// an emulated phone is shared (the link shown, copied and handed to the
// share sheet), the link is the desktop's --link byte for byte, and opened
// in a fresh browser context it shows the headless run's summary and plays
// the same show to the same menu, storing nothing, offline too once the
// page was visited; a drawn skyline comes through the link to the show's
// scene; a bad link is named on the page and the program starts at its
// title; a link with the loop word loops.
//
// usage: node share_test.js STARVELLO BUILD_WEB   (the native program, for the dumps)
'use strict';

const { test } = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { KnownDevices } = require('puppeteer-core');
const harness = require('./page_harness');

const [binary, webRoot] = process.argv.slice(2).map((a) => path.resolve(a));
assert.ok(binary && webRoot, 'usage: node share_test.js STARVELLO BUILD_WEB');
const fixtures = path.join(__dirname, '..', 'fixtures', 'links');
const suite = harness.browserSuite(webRoot, 'share');

function dump(folder, name) { return harness.readPng(path.join(folder, `${name}.png`)); }
const expectScreen = (page, picture, what) => harness.expectScreen(page, picture, what, suite.work);

// A page in a browser context of its own (no stored displays, no cache),
// at `address`; on `device` when given. navigator.share is recorded.
async function openPage(address, device) {
  const context = await suite.chromium.browser.createBrowserContext();
  await context.overridePermissions(new URL(suite.site.url).origin, ['clipboard-read', 'clipboard-write',
    'clipboard-sanitized-write']);
  const page = await context.newPage();
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  if (device) await page.emulate(device);
  await page.evaluateOnNewDocument(() => {
    window.sharedWith = [];
    navigator.share = (data) => { window.sharedWith.push(data); return Promise.resolve(); };
  });
  await page.goto(address);
  return { page, context, waits: await harness.waitForKeyWait(page, 0) };
}

function storedNames(page) { return page.evaluate(() => Module.starvello.storage.list('')); }

// The native program headless in `folder`: its dumps land there.
function headless(folder, keys, extra = []) {
  execFileSync(binary, ['--headless', '--out', folder, '--keys', keys, ...extra], { cwd: folder, stdio: ['ignore', 'ignore', 'inherit'] });
}

function nativeLink(folder, name) {
  return execFileSync(binary, ['--link', name, '--page-url', suite.site.url], { cwd: folder }).toString().trim();
}

test('a display built on a phone is shared; its link plays the same show in a fresh browser', async () => {
  // One Single Small Burst over San Francisco, without music: typed the
  // same in the page and headless (which saves it).
  const built = path.join(suite.work, 'built');
  fs.mkdirSync(built);
  headless(built, 'xc1{enter}99{enter}3nn{after 30}syshared{enter}');
  const desktopLink = nativeLink(built, 'shared');

  const phone = await openPage(suite.site.url, KnownDevices['iPhone 13']);
  assert.ok(await phone.page.$eval('#share', (b) => b.hidden), 'Share before there is a display');
  await harness.typeWaiting(phone, ['x', 'c', '1', 'Enter', '9', '9', 'Enter', '3', 'n', 'n']);
  await phone.page.waitForSelector('#share:not([hidden])');
  await phone.page.tap('#share');
  await phone.page.waitForSelector('#share-dialog[open]');
  const link = await phone.page.$eval('#share-link', (t) => t.value);
  assert.strictEqual(link, desktopLink, 'the page\'s link is the desktop\'s');
  await phone.page.waitForFunction(() => /copied/.test(document.getElementById('share-note').textContent));
  assert.strictEqual(await phone.page.evaluate(() => navigator.clipboard.readText()), link, 'the clipboard');
  assert.deepStrictEqual(await phone.page.evaluate(() => window.sharedWith.map((d) => d.url)), [link],
    'the share sheet on a phone');
  await phone.context.close();

  // The headless run of the same link, from the summary to the menu.
  const opened = path.join(suite.work, 'opened');
  fs.mkdirSync(opened);
  headless(opened, '{shot summary} {after 30}{shot post}', ['--open', link]);

  const fresh = await openPage(link);
  await expectScreen(fresh.page, dump(opened, 'summary'), 'summary');
  assert.match((await fresh.page.$$eval('#screen-text div', (l) => l.map((d) => d.textContent))).join('\n'),
    /tap or press a key to play/);
  // The first tap on the screen plays the show, with sound; its menu follows.
  await fresh.page.click('#screen');
  fresh.waits = await harness.waitForKeyWait(fresh.page, fresh.waits, 90000);
  await expectScreen(fresh.page, dump(opened, 'post'), 'post-show menu');
  assert.strictEqual(await fresh.page.evaluate(() => Module.starvello.audio.context.state), 'running');
  assert.deepStrictEqual(await storedNames(fresh.page), [], 'nothing stored');
  // The display opened is current: its Share offers the very same link.
  await fresh.page.click('#share');
  assert.strictEqual(await fresh.page.$eval('#share-link', (t) => t.value), link);

  // Offline once visited: the service worker answers, the link opens.
  await fresh.page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
  const offline = await fresh.context.newPage();
  await offline.setOfflineMode(true);
  await offline.goto(link);
  await harness.waitForKeyWait(offline, 0);
  await expectScreen(offline, dump(opened, 'summary'), 'summary offline');
  await fresh.context.close();
});

// The rows from `top` down of the canvas and of a picture: the same pixels?
function sameRows(canvas, picture, top) {
  if (canvas.width !== picture.width || canvas.height !== picture.height) return false;
  for (let i = top * picture.width; i < picture.pixels.length; i++) if (canvas.pixels[i] !== picture.pixels[i]) return false;
  return true;
}

test('a frozen link with a drawn skyline and songs opens at the headless summary and shows its picture', async () => {
  const frozen = fs.readFileSync(path.join(fixtures, 'drawn_skyline_v1.link'), 'utf8').trim();
  const folder = path.join(suite.work, 'frozen');
  fs.mkdirSync(folder);
  // A second into the opening sparkle, which keeps above the skyline.
  headless(folder, '{shot summary} {after 1}{shot sparkle}', ['--open', `#${frozen}`]);
  const session = await openPage(`${suite.site.url}#${frozen}`);
  await expectScreen(session.page, dump(folder, 'summary'), 'frozen summary');
  await session.page.keyboard.press('Enter');
  // The skyline drawn by hand, from the link, under the sparkle: the rows
  // from 150 down as the headless run shows them at the same point.
  const sparkle = dump(folder, 'sparkle');
  let same = false;
  for (const end = Date.now() + 8000; !same && Date.now() < end;) {
    same = sameRows(await harness.canvasPixels(session.page), sparkle, 150);
    if (!same) await new Promise((r) => setTimeout(r, 40));
  }
  if (!same) await session.page.screenshot({ path: path.join(suite.work, 'sparkle.browser.png') });
  assert.ok(same, `the skyline under the sparkle is not the headless run's (screenshot in ${suite.work})`);
  await session.context.close();
});

test('a bad link is named on the page, the program starts at its title and nothing is stored', async () => {
  const good = fs.readFileSync(path.join(fixtures, 'fifty_routines_v1.link'), 'utf8').trim();
  const edited = good.slice(0, 20) + (good[20] === 'A' ? 'B' : 'A') + good.slice(21);
  const folder = path.join(suite.work, 'title');
  fs.mkdirSync(folder);
  headless(folder, '{shot title}');
  // A stream that inflates far past any display (refused while it
  // inflates, before its CRC is looked at).
  const zeros = require('zlib').deflateRawSync(Buffer.alloc(20000));
  const bomb = `1.${Buffer.concat([zeros, Buffer.alloc(4)]).toString('base64url')}`;
  const cases = [
    ['that inflates past any display', bomb, /it inflates to more than any display holds/],
    ['cut short', good.slice(0, 60), /it is cut short/],
    ['edited', edited, /it was changed or damaged on the way/],
    ['of a newer version', `2.${good.slice(2)}`, /made by a newer STARVELLO \(link version 2/],
    ['not a link', 'hello', /it is not a STARVELLO display link/],
    ['longer than any', `1.${'A'.repeat(12000)}`, /it is longer than any display's link/],
  ];
  for (const [what, fragment, reason] of cases) {
    const session = await openPage(`${suite.site.url}#${fragment}`);
    const status = await session.page.$eval('#status', (s) => s.textContent);
    assert.match(status, /^This link cannot be opened: /, what);
    assert.match(status, reason, what);
    await expectScreen(session.page, dump(folder, 'title'), `title after a link ${what}`);
    assert.deepStrictEqual(await storedNames(session.page), [], `${what}: nothing stored`);
    assert.ok(await session.page.$eval('#share', (b) => b.hidden), `${what}: nothing to share`);
    await session.context.close();
  }
  // A good link pasted into the address of the open page opens it afresh.
  const session = await openPage(`${suite.site.url}#hello`);
  await Promise.all([session.page.waitForNavigation(), session.page.evaluate((l) => { location.hash = l; }, good)]);
  await harness.waitForKeyWait(session.page, 0);
  assert.match((await session.page.$$eval('#screen-text div', (l) => l.map((d) => d.textContent))).join('\n'),
    /50 routines over New York City/);
  await session.context.close();
});

test('PAGE#loop,LINK plays the linked display on and on in the whole window', async () => {
  const link = fs.readFileSync(path.join(fixtures, 'fifty_routines_v1.link'), 'utf8').trim();
  const session = await openPage(`${suite.site.url}#loop,${link}`);
  const { page } = session;
  assert.ok(await page.evaluate(() => document.documentElement.classList.contains('looping')), 'the page loops');
  await page.waitForFunction(() => Array.from(document.querySelectorAll('#screen-text div'))
    .some((d) => /the show is running/.test(d.textContent)), { timeout: 30000 });
  assert.match(await page.$eval('#status', (s) => s.textContent), /^(?!This link cannot be opened)/);
  await session.context.close();
});
