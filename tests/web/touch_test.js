// The page without a keyboard, and for those who cannot see it, in headless
// Chromium: on an emulated phone, taps on the screen and the on-screen keys
// take the program from the title through the demo to a display of its own,
// drawn with the arrow keys and saved under a name typed on the device's
// keyboard; the screen's text reaches a live region as it changes. On four
// phones in either orientation every key of the bar is in reach; F1 on the
// bar asks before it ends a display not saved; full screen without the
// browser's fills the window at once and folds the keys away; PAGE#loop
// plays the demo on and on until a key; the keys appear on demand on a
// desktop.
//
// usage: node touch_test.js STARVELLO BUILD_WEB   (the native program is not used)
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { KnownDevices } = require('puppeteer-core');
const harness = require('./page_harness');

const webRoot = path.resolve(process.argv[3] || '');
const phone = KnownDevices['iPhone 13'];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let work, site, chromium;

before(async () => {
  assert.ok(process.argv[3], 'usage: node touch_test.js STARVELLO BUILD_WEB');
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'starvello-touch-test-'));
  site = await harness.serve(webRoot);
  chromium = await harness.launch();
});

after(async () => {
  if (chromium) await chromium.close();
  if (site) site.server.close();
  if (work && !process.env.KEEP) fs.rmSync(work, { recursive: true, force: true });
});

// A fresh page (a browser context of its own: no stored displays) on `device`
// (or the desktop window), at the title waiting for its key.
async function openPage(device, beforeLoad) {
  const context = await chromium.browser.createBrowserContext();
  const page = await context.newPage();
  page.on('close', () => context.close().catch(() => {}));
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  if (device) await page.emulate(device);
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
  await page.goto(site.url);
  return { page, waits: await harness.waitForKeyWait(page, 0) };
}

function screenText(page) {
  return page.$$eval('#screen-text div', (lines) => lines.map((l) => l.textContent));
}

// Waits until a line of the live region matches `pattern`.
async function expectText(page, pattern, what) {
  let lines = [];
  for (const end = Date.now() + 20000; Date.now() < end;) {
    lines = await screenText(page);
    if (lines.some((l) => pattern.test(l))) return;
    await sleep(50);
  }
  await page.screenshot({ path: path.join(work, `${what}.png`) });
  assert.fail(`${what}: no line of the screen's text matches ${pattern}: ${JSON.stringify(lines.filter((l) => l))}`);
}

function keySelector(key) { return `#keybar button[data-key="${key}"]`; }

// Taps on-screen keys, each once the program waits for a key again.
async function tapWaiting(session, keys) {
  for (const key of keys) {
    await session.page.tap(keySelector(key));
    session.waits = await harness.waitForKeyWait(session.page, session.waits, 60000);
  }
}

function boxes(page, selector) {
  return page.$$eval(selector, (elements) => elements.map((e) => {
    const r = e.getBoundingClientRect();
    return { name: e.dataset.key || e.className || e.id, left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
  }));
}

async function expectKeysFit(page, what) {
  const keys = await boxes(page, '#keybar button, #keybar .type');
  assert.ok(keys.length >= 32, `${what}: ${keys.length} keys`);
  const viewport = page.viewport();
  for (const k of keys) {
    assert.ok(k.width >= 44 && k.height >= 44, `${what}: key ${k.name} is ${k.width} x ${k.height} px`);
    assert.ok(k.right <= viewport.width + 0.5 && k.bottom <= viewport.height + 0.5, `${what}: key ${k.name} lies outside the window`);
  }
}

async function pixel(page, x, y) {
  return page.evaluate((x, y) => {
    const d = Module.canvas.getContext('2d').getImageData(x, y, 1, 1).data;
    return (d[0] << 16) | (d[1] << 8) | d[2];
  }, x, y);
}

test('on a phone, taps and the key bar go from the title through the demo to a display drawn with the arrows and saved under a typed name', async () => {
  const session = await openPage(phone);
  const { page } = session;
  assert.ok(await page.evaluate(() => matchMedia('(pointer: coarse)').matches), 'the emulated phone has a coarse pointer');
  assert.strictEqual(await page.$eval('#keybar', (e) => e.hidden), false, 'the key bar is shown on a touch screen');
  await expectKeysFit(page, 'portrait');
  const [canvas] = await boxes(page, '#screen');
  const [bar] = await boxes(page, '#keybar');
  assert.ok(bar.top >= canvas.bottom - 0.5, 'in portrait the keys lie below the screen');
  await page.screenshot({ path: path.join(work, 'phone-portrait.png') });

  // The title: a tap on the screen is its key, and starts the sound.
  await expectText(page, /press a key to continue/, 'title');
  assert.strictEqual(await page.evaluate(() => Module.starvello.audio), null, 'sound before any tap');
  await page.tap('#screen');
  session.waits = await harness.waitForKeyWait(page, session.waits);
  await expectText(page, /Your choice \?\?/, 'main menu');
  assert.strictEqual(await page.evaluate(() => Module.starvello.audio.context.state), 'running', 'the first tap starts the sound');
  // Where a key chooses, a tap on the screen is no key.
  await page.tap('#screen');
  await sleep(300);
  assert.strictEqual(await page.evaluate(() => Module.starvello.waits), session.waits, 'a tap on the main menu reached the program');

  // The demo, stopped with ESC.
  await tapWaiting(session, ['d']);
  await expectText(page, /MUSIC \?\?\? \(y\/n\)/, 'music question');
  await tapWaiting(session, ['n']);
  await page.tap(keySelector('n'));
  await expectText(page, /^the show is running$/, 'demo');
  await tapWaiting(session, ['Escape']);
  await expectText(page, /\(c\) construct your own display/, 'main menu after the demo');

  // Two routines, then a skyline of one's own.
  await tapWaiting(session, ['c', '1', 'Enter', '2', 'Enter', '9', '9', 'Enter']);
  await expectText(page, /SKYLINES AVAILABLE ARE:/, 'skyline selection');
  await page.tap(keySelector('4'));
  await expectText(page, /^skyline editor, X=1, Y=1$/, 'skyline editor');
  // The editor polls rather than waits: taps at a typist's pace.
  for (const key of ['ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowUp', 'ArrowUp']) {
    await page.tap(keySelector(key));
    await sleep(80);
  }
  await expectText(page, /^skyline editor, X=4, Y=3$/, 'the stroke');
  for (const [x, y] of [[1, 199], [2, 199], [3, 198]])
    assert.strictEqual(await pixel(page, x, y), 0xFFFFFF, `the stroke is not drawn at (${x}, ${y})`);
  // A held arrow repeats.
  const right = await page.$(keySelector('ArrowRight'));
  const box = await right.boundingBox();
  await page.touchscreen.touchStart(box.x + box.width / 2, box.y + box.height / 2);
  await sleep(900);
  await page.touchscreen.touchEnd();
  const held = (await screenText(page))[0].match(/X=(\d+)/);
  assert.ok(held && Number(held[1]) >= 6, `a held arrow does not repeat: ${held && held[0]}`);
  await page.tap(keySelector('F10'));
  await expectText(page, /MUSIC \?\?\? \(y\/n\)/, 'music question of the new display');
  await tapWaiting(session, ['n']);
  await page.tap(keySelector('n'));
  await expectText(page, /^the show is running$/, 'the new display\'s show');
  await tapWaiting(session, ['Escape']);
  await expectText(page, /\(s\) save this display on disk/, 'post-show menu');

  // Saved under a name typed on the device's keyboard.
  await tapWaiting(session, ['s', 'y']);
  await expectText(page, /Enter a file name/, 'name question');
  await page.tap('#keybar-text');
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'keybar-text', 'the typing key takes the device keyboard');
  await page.keyboard.type('phone', { delay: 30 });
  await page.keyboard.press('Enter');
  session.waits = await harness.waitForKeyWait(page, session.waits, 60000);
  assert.strictEqual(await page.$eval('#keybar-text', (e) => e.value), '', 'typed text stays in the field');
  await expectText(page, /\(s\) save this display on disk/, 'post-show menu after saving');
  await page.tap('#screen');  // closes the device's keyboard
  await tapWaiting(session, ['r']);
  await expectText(page, /phone/i, 'the saved display in the listing');
  await page.close();
});

// Waits until the key bar is laid out for the window as it is now and the
// screen fitted into the room left.
async function settled(page) {
  await page.waitForFunction(() => {
    const bar = document.getElementById('keybar'), stage = document.getElementById('stage');
    const width = Math.floor(Math.min(stage.clientWidth, stage.clientHeight * 4 / 3));
    const html = document.documentElement;
    const laidOut = bar.dataset.layout === undefined || bar.dataset.layout.endsWith(` in ${html.clientWidth}x${html.clientHeight}`);
    return laidOut &&
      Module.canvas.style.width === `${width}px`;
  }, { polling: 'raf', timeout: 10000 });
}

// Every key inside the window, at least 44 px and the one thing under its
// centre; every cell of the bar's grid a key's; F1 in the bar's top right
// corner; nothing of the bar or the buttons out of reach.
async function expectKeyBarUsable(page, what) {
  await expectKeysFit(page, what);
  const found = await page.evaluate(() => {
    const bar = document.getElementById('keybar');
    const keys = Array.from(bar.querySelectorAll('button, .type'));
    const keyAt = (x, y) => {
      const e = document.elementFromPoint(x, y);
      return e && e.closest('#keybar button, #keybar .type');
    };
    const covered = keys.filter((k) => {
      const r = k.getBoundingClientRect();
      return keyAt(r.left + r.width / 2, r.top + r.height / 2) !== k;
    }).map((k) => k.dataset.key || k.className);
    const style = getComputedStyle(bar), box = bar.getBoundingClientRect();
    const sizes = (list) => list.split(' ').map(parseFloat);
    const columns = sizes(style.gridTemplateColumns), rows = sizes(style.gridTemplateRows);
    const gap = parseFloat(style.columnGap), rowGap = parseFloat(style.rowGap);
    const top = keys.reduce((t, k) => Math.min(t, k.getBoundingClientRect().top), Infinity);
    const empty = [];
    for (let r = 0, y = top; r < rows.length; y += rows[r] + rowGap, r++)
      for (let c = 0, x = box.left; c < columns.length; x += columns[c] + gap, c++)
        if (!keyAt(x + columns[c] / 2, y + rows[r] / 2)) empty.push(`${r + 1},${c + 1}`);
    const f1 = bar.querySelector('[data-key="F1"]').getBoundingClientRect();
    const corner = keys.every((k) => {
      const r = k.getBoundingClientRect();
      return r.right <= f1.right + 0.5 && r.top >= f1.top - 0.5;
    });
    const controls = Array.from(document.querySelectorAll('#controls button')).filter((b) => {
      const r = b.getBoundingClientRect();
      return r.left < -0.5 || r.top < -0.5 || r.right > innerWidth + 0.5 || r.bottom > innerHeight + 0.5;
    }).map((b) => b.id);
    return { covered, empty, corner, controls, overflow: bar.scrollHeight - bar.clientHeight, grid: `${columns.length}x${rows.length}` };
  });
  assert.deepStrictEqual(found.covered, [], `${what}: keys that a tap at their centre does not reach`);
  assert.deepStrictEqual(found.empty, [], `${what}: empty cells in the ${found.grid} key bar`);
  assert.ok(found.corner, `${what}: F1 is not in the key bar's top right corner`);
  assert.ok(found.overflow <= 1, `${what}: the key bar overflows by ${found.overflow} px`);
  assert.deepStrictEqual(found.controls, [], `${what}: buttons outside the window`);
}

test('on four phones in either orientation every key is in reach and at least 44 px, the bar has no empty cell, and the screen has room', async () => {
  const { page } = await openPage(phone);
  for (const name of ['Galaxy S5', 'iPhone SE', 'iPhone 13', 'Pixel 5']) {
    for (const orientation of ['portrait', 'landscape']) {
      const what = `${name} ${orientation}`;
      await page.emulate(KnownDevices[orientation === 'landscape' ? `${name} landscape` : name]);
      await settled(page);
      await page.screenshot({ path: path.join(work, `${what.replace(/ /g, '-')}.png`) });
      await expectKeyBarUsable(page, what);
      const [canvas] = await boxes(page, '#screen');
      const [bar] = await boxes(page, '#keybar');
      const viewport = page.viewport();
      if (orientation === 'portrait') {
        assert.ok(bar.top >= canvas.bottom - 0.5, `${what}: the keys do not lie below the screen`);
        assert.ok(canvas.width >= viewport.width - 1, `${what}: the screen is ${canvas.width} px wide in ${viewport.width}`);
      } else {
        assert.ok(bar.left >= canvas.right - 0.5, `${what}: the keys do not lie beside the screen`);
        assert.ok(canvas.height >= 200, `${what}: the screen is ${canvas.height} px high`);
      }
    }
  }

  // Full screen on an iPhone (no element full screen): the screen fills the
  // window, the key bar folded away behind one button that brings it back.
  await page.evaluate(() => {
    delete Element.prototype.requestFullscreen;
    delete Element.prototype.webkitRequestFullscreen;
  });
  await page.tap('#fullscreen');
  await settled(page);
  await page.screenshot({ path: path.join(work, 'iPhone-SE-landscape-filled.png') });
  const [canvas] = await boxes(page, '#screen');
  assert.ok(canvas.height >= page.viewport().height - 1, `filled: the screen is ${canvas.height} px high`);
  assert.strictEqual(await page.$eval('#keybar', (e) => getComputedStyle(e).display), 'none', 'filled: the keys are not folded away');
  await page.tap('#unfold-keys');
  await settled(page);
  await expectKeyBarUsable(page, 'filled, keys unfolded');
  await page.tap('#leave-fill');
  await settled(page);
  await expectKeyBarUsable(page, 'after full screen');
  await page.close();
});

test('F1 on the key bar leaves at once, but asks first while a display is built and not saved', async () => {
  const leave = async (session, answers) => {
    const asked = [];
    session.page.on('dialog', (d) => {
      asked.push(d.message());
      if (answers.shift()) d.accept(); else d.dismiss();
    });
    await session.page.tap(keySelector('F1'));
    return asked;
  };
  const ended = (page) => page.waitForSelector('#notice:not([hidden])', { timeout: 10000 });

  let session = await openPage(phone);
  await harness.typeWaiting(session, ['x']);
  assert.deepStrictEqual(await leave(session, []), [], 'F1 asks with nothing built');
  await ended(session.page);
  await session.page.close();

  session = await openPage(phone);
  await harness.typeWaiting(session, ['x', 'c', '1', 'Enter', '9', '9', 'Enter']);
  await session.page.waitForFunction(() => Module.starvello.unsaved, { timeout: 10000 });
  const answers = [false, true];
  const asked = await leave(session, answers);
  assert.strictEqual(asked.length, 1, 'F1 does not ask with a display built and not saved');
  assert.match(asked[0], /not saved/);
  assert.strictEqual(await session.page.evaluate(() => Module.starvello.ended), null, 'the program ended though the user said no');
  await harness.typeWaiting(session, ['1']);  // the program goes on: New York's scene
  await expectText(session.page, /MUSIC \?\?\? \(y\/n\)/, 'the show\'s question after F1 was refused');
  await session.page.tap(keySelector('F1'));
  await ended(session.page);
  assert.match(await session.page.$eval('#notice-text', (e) => e.textContent), /STARVELLO has ended/);
  await session.page.close();
});

test('PAGE#loop plays the demo on and on in the whole window, without controls or cursor; a key leaves the loop', async () => {
  const context = await chromium.browser.createBrowserContext();
  const page = await context.newPage();
  page.on('close', () => context.close().catch(() => {}));
  await page.goto(`${site.url}#loop`);
  await expectText(page, /^the show is running$/, 'the loop\'s show');
  const looks = () => page.evaluate(() => {
    const r = Module.canvas.getBoundingClientRect();
    return {
      looping: document.documentElement.classList.contains('looping'),
      controls: getComputedStyle(document.getElementById('controls')).display,
      cursor: getComputedStyle(Module.canvas).cursor,
      fills: Math.abs(r.width - innerWidth) <= 1 || Math.abs(r.height - innerHeight) <= 1,
      status: document.getElementById('status').textContent,
      hash: location.hash,
    };
  });
  assert.deepStrictEqual(await looks(), { looping: true, controls: 'none', cursor: 'none', fills: true, status: '', hash: '#loop' });
  await page.evaluate(() => {
    window.pressed = [];
    const press = Module.starvello.press;
    Module.starvello.press = (key) => { window.pressed.push(key); press(key); };
  });
  await page.keyboard.press('a');
  const after = await looks();
  assert.strictEqual(after.looping, false, 'a key does not leave the loop');
  assert.notStrictEqual(after.controls, 'none', 'the controls stay away after the loop');
  assert.strictEqual(after.hash, '', 'the address keeps asking for the loop');
  assert.deepStrictEqual(await page.evaluate(() => window.pressed), ['Escape'], 'leaving the loop does not stop its show');
  await page.close();
});

test('on a desktop the keys come on demand; full screen without the browser\'s fills the window', async () => {
  // A browser without element full screen, as on an iPhone.
  const { page } = await openPage(null, () => {
    delete Element.prototype.requestFullscreen;
    delete Element.prototype.webkitRequestFullscreen;
  });
  assert.strictEqual(await page.$eval('#keybar', (e) => e.hidden), true, 'the key bar is shown without a touch screen');
  await page.click('#keys');
  assert.strictEqual(await page.$eval('#keybar', (e) => e.hidden), false, 'the Keys button does not show the key bar');
  await expectKeysFit(page, 'desktop');
  await page.screenshot({ path: path.join(work, 'desktop-keys.png') });
  await page.click('#keys');
  assert.strictEqual(await page.$eval('#keybar', (e) => e.hidden), true, 'the Keys button does not put the key bar away');

  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  // The screen takes its new size at once, before the page is drawn again.
  const filled = await page.evaluate(() => {
    document.getElementById('fullscreen').click();
    const r = Module.canvas.getBoundingClientRect();
    return { width: r.width, height: r.height, filled: document.documentElement.classList.contains('filled') };
  });
  const viewport = page.viewport();
  assert.ok(filled.filled, 'the page is not filled');
  assert.ok(Math.abs(filled.width - viewport.width) <= 1 || Math.abs(filled.height - viewport.height) <= 1,
    `the screen does not fill the window: ${filled.width} x ${filled.height} in ${viewport.width} x ${viewport.height}`);
  assert.strictEqual(await page.$eval('#controls', (e) => getComputedStyle(e).display), 'none');
  assert.strictEqual(await page.$eval('#status', (e) => e.textContent), '');
  await page.screenshot({ path: path.join(work, 'desktop-filled.png') });
  await page.click('#leave-fill');
  assert.ok(!(await page.evaluate(() => document.documentElement.classList.contains('filled'))), 'the page stays filled');
  assert.notStrictEqual(await page.$eval('#controls', (e) => getComputedStyle(e).display), 'none');
  assert.deepStrictEqual(errors, []);
  await page.close();
});
