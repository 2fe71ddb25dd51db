// The page in a real browser (headless Chromium): its canvas holds exactly
// the pixels of the headless dumps of the same keys; blinking text blinks;
// the first key starts the sound and the music is heard, through the audio
// thread's queue, which plays as source nodes do; a saved display is
// still there after a reload and loads back; files opened from disk are
// stored and downloads hand back the saved files; leaving ends the program
// and the page offers to start again.
//
// usage: node browser_test.js STARVELLO BUILD_WEB   (the native program, for the dumps)
'use strict';

const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const harness = require('./page_harness');

const [binary, webRoot] = process.argv.slice(2).map((a) => path.resolve(a));
assert.ok(binary && webRoot, 'usage: node browser_test.js STARVELLO BUILD_WEB');
const fixtures = path.join(__dirname, '..', 'fixtures');
const editorKeys = ['ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowUp', 'ArrowUp', 'F7', 'ArrowRight', 'ArrowRight',
  'ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowRight', 'ArrowRight'];
const editorScript = '{right}{right}{right}{up}{up}{f7}{right}{right}{right}{right}{right}{up}{up}{up}{right}{right}';

const suite = harness.browserSuite(webRoot, 'web');

const headless = (folder, keys) => harness.headless(binary, folder, keys);

function dump(folder, name) { return harness.readPng(path.join(folder, `${name}.png`)); }

const { differing, typeWaiting } = harness;
const expectScreen = (page, picture, what, tolerance = 0) => harness.expectScreen(page, picture, what, suite.work, tolerance);

// A fresh page at the title, waiting for its key; in a browser context of
// its own, so it starts with no stored displays.
async function openPage() {
  const context = await suite.chromium.browser.createBrowserContext();
  const page = await context.newPage();
  page.on('close', () => context.close().catch(() => {}));
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  if (process.env.CONSOLE) page.on('console', (m) => console.log(`console: ${m.text()}`));
  await page.goto(suite.site.url);
  const waits = await harness.waitForKeyWait(page, 0);
  return { page, context, waits };
}

test('title, main menu and construction set are the headless dumps, pixel for pixel', async () => {
  headless(suite.work, '{shot title}x{shot menu}C{shot construct}');
  const session = await openPage();
  const { page } = session;
  await expectScreen(page, dump(suite.work, 'title'), 'title');
  // The spark on the title blinks: a few pixels differ in the other phase.
  let blinked = false;
  for (const end = Date.now() + 3000; !blinked && Date.now() < end;) {
    const d = differing(await harness.canvasPixels(page), dump(suite.work, 'title'));
    blinked = d > 0 && d <= 64;
    await new Promise((r) => setTimeout(r, 40));
  }
  assert.ok(blinked, 'the spark on the title does not blink');
  await typeWaiting(session, ['x']);
  await expectScreen(page, dump(suite.work, 'menu'), 'menu');
  // A shifted key types its capital; the 80-column screen has 640 pixels a row.
  await page.keyboard.down('Shift');
  await page.keyboard.press('C');
  await page.keyboard.up('Shift');
  session.waits = await harness.waitForKeyWait(page, session.waits);
  await expectScreen(page, dump(suite.work, 'construct'), 'construct');
  await page.close();
});

test('the demo scene is the headless dump; the first key starts the sound and the music plays', async () => {
  headless(suite.work, 'xd{shot scene}');
  const session = await openPage();
  const { page } = session;
  assert.strictEqual(await page.evaluate(() => Module.starvello.audio), null, 'sound before any key');
  await typeWaiting(session, ['x']);
  assert.strictEqual(await page.evaluate(() => Module.starvello.audio.context.state), 'running');
  await typeWaiting(session, ['d']);
  await expectScreen(page, dump(suite.work, 'scene'), 'scene');
  // MUSIC: y (the demo's songs), CONTINUOUS: n; the music starts with the show.
  await typeWaiting(session, ['y']);
  await page.keyboard.press('n');
  const loudest = await page.evaluate(async () => {
    const analyser = Module.starvello.audio.analyser;
    const samples = new Float32Array(analyser.fftSize);
    let peak = 0;
    for (const end = performance.now() + 20000; peak < 0.05 && performance.now() < end;) {
      await new Promise((r) => setTimeout(r, 50));
      analyser.getFloatTimeDomainData(samples);
      for (const s of samples) peak = Math.max(peak, Math.abs(s));
    }
    return peak;
  });
  assert.ok(loudest >= 0.05, `no music is heard (loudest sample ${loudest})`);
  assert.ok(await page.evaluate(() => !!Module.starvello.audio.queue), 'the sound does not go through the audio thread\'s queue');
  await page.close();
});

test('the audio thread\'s queue plays pieces of sound sample for sample as source nodes do', async () => {
  const { page } = await openPage();
  const result = await page.evaluate(async () => {
    const program = Module.starvello, rate = program.sampleRate;
    // [first frame, length]: back to back, starting inside a render quantum, then after a gap.
    const pieces = [[300, 1000], [1300, 77], [1377, 2048], [5000, 129], [5129, 3000]];
    const render = async (queued) => {
      const context = new OfflineAudioContext(1, 8192, rate);
      const gain = context.createGain();
      gain.connect(context.destination);
      const audio = { context, gain, queue: null };
      if (queued) await program.loadQueue(audio);
      if (queued && !audio.queue) return null;
      // Queued while the rendering waits at its first quantum, as the page queues ahead of its clock.
      context.suspend(128 / rate).then(async () => {
        for (const [at, length] of pieces) {
          const samples = new Float32Array(length);
          for (let i = 0; i < length; i++) samples[i] = (((at + i * 7) % 61) - 30) / 32;
          program.playOn(audio, samples, at / rate);
        }
        await new Promise((r) => setTimeout(r, 300));  // the messages reach the audio thread
        context.resume();
      });
      return Array.from((await context.startRendering()).getChannelData(0));
    };
    const nodes = await render(false), queue = await render(true);
    if (!queue) return 'no queue in this browser';
    let differ = 0, sounding = 0;
    for (let i = 0; i < nodes.length; i++) {
      if (nodes[i] !== queue[i]) differ++;
      if (nodes[i]) sounding++;
    }
    return { differ, sounding };
  });
  assert.ok(result && result.sounding > 6000, `the pieces do not sound: ${JSON.stringify(result)}`);
  assert.strictEqual(result.differ, 0, 'samples differ');
  await page.close();
});

test('a save the browser cannot store ends on the error screen; a saved display survives a reload and loads back', async () => {
  const saved = path.join(suite.work, 'saved');
  fs.mkdirSync(saved);
  // Headless, a name the file system refuses fails as a save the browser cannot store does.
  headless(saved, `xc1{enter}99{enter}4${editorScript}{f10}nn{after 30}sya/b{enter}{shot error}x{shot post}sywebtest{enter}`);
  headless(saved, 'xr{shot load}webtest{enter}{shot loaded}');

  let session = await openPage();
  await typeWaiting(session, ['x', 'c', '1', 'Enter', '9', '9', 'Enter']);
  // The skyline editor polls while it draws: keys at a typist's pace.
  await session.page.keyboard.press('4');
  await new Promise((r) => setTimeout(r, 300));
  for (const key of editorKeys) {
    await session.page.keyboard.press(key);
    await new Promise((r) => setTimeout(r, 60));
  }
  await typeWaiting(session, ['F10', 'n']);
  // The show runs (one routine); its menu comes after it.
  await typeWaiting(session, ['n', 's', 'y']);
  const writeAll = await session.page.evaluateHandle(() => Module.starvello.storage.writeAll);
  await session.page.evaluate(() => { Module.starvello.storage.writeAll = () => Promise.reject(new Error('refused')); });
  await session.page.keyboard.type('bad', { delay: 20 });
  await typeWaiting(session, ['Enter']);
  await expectScreen(session.page, dump(saved, 'error'), 'error');
  const folder = () => session.page.evaluate(() => Module.starvello.storage.list(''));
  assert.deepStrictEqual(await folder(), [], 'what the browser could not store stays out of the folder');
  await typeWaiting(session, ['x']);
  await expectScreen(session.page, dump(saved, 'post'), 'post-show menu');
  await session.page.evaluate((w) => { Module.starvello.storage.writeAll = w; }, writeAll);
  // Key by key, so that the wait after Enter is the post-show menu's, once
  // the save has ended.
  await typeWaiting(session, ['s', 'y', ...'webtest', 'Enter']);
  const stored = await session.page.evaluate(() =>
    Module.starvello.storage.displayFiles('webtest.fir').then((files) =>
      files.map((f) => ({ name: f.name, data: Array.from(f.data) }))));
  assert.deepStrictEqual(stored.map((f) => f.name), ['webtest.fir', 'webtest.sky']);
  assert.deepStrictEqual(await folder(), ['webtest.fir', 'webtest.sky']);
  assert.deepStrictEqual(Buffer.from(stored[0].data), fs.readFileSync(path.join(saved, 'webtest.fir')));
  // The pen's blink is taken off before the picture is: the same as headless.
  const sky = Buffer.from(stored[1].data), headlessSky = fs.readFileSync(path.join(saved, 'webtest.sky'));
  assert.strictEqual(sky.length, headlessSky.length);
  const differ = [];
  for (let i = 0; i < sky.length; i++) if (sky[i] !== headlessSky[i]) differ.push(`byte ${i}: ${sky[i]} for ${headlessSky[i]}`);
  assert.deepStrictEqual(differ, [], 'the stored skyline differs from the headless one');

  await session.page.reload();
  session.waits = await harness.waitForKeyWait(session.page, 0);
  await typeWaiting(session, ['x', 'r']);
  await expectScreen(session.page, dump(saved, 'load'), 'load');
  await session.page.keyboard.type('webtest', { delay: 20 });
  await typeWaiting(session, ['Enter']);
  await expectScreen(session.page, dump(saved, 'loaded'), 'loaded');
  await session.page.close();
});

test('the skyline taken at F10 is the drawing, whatever the phase of the pen\'s blink', async () => {
  // Four pages at once, each pressing F10 at a moment of its own: on the
  // scene that follows, the pixel the pen stood on is the pen's colour.
  const screenText = (page) => page.$$eval('#screen-text div', (lines) => lines.map((l) => l.textContent).join('|'));
  const pens = await Promise.all([0, 1, 2, 3].map(async () => {
    const session = await openPage();
    const { page } = session;
    await typeWaiting(session, ['x', 'c', '1', 'Enter', '9', '9', 'Enter']);
    for (const [key, at] of [['4', 'X=1, Y=1'], ['ArrowUp', 'X=1, Y=2'], ['ArrowUp', 'X=1, Y=3'], ['ArrowRight', 'X=2, Y=3']]) {
      await page.keyboard.press(key);
      await page.waitForFunction((at) => document.getElementById('screen-text').textContent.includes(at),
        { timeout: 10000, polling: 20 }, `skyline editor, ${at}`);
    }
    await typeWaiting(session, ['F10']);
    assert.match(await screenText(page), /MUSIC/);
    const picture = await harness.canvasPixels(page);
    await page.close();
    return [[0, 199], [0, 197], [1, 197]].map(([x, y]) => picture.pixels[y * picture.width + x]);
  }));
  for (const pen of pens) assert.deepStrictEqual(pen.map((p) => p.toString(16)), ['ffffff', 'ffffff', 'ffffff']);
});

test('a muted show in a tab the browser holds up keeps its clock, and catches up when the tab comes back', async () => {
  // Two pages run the same show at once; the browser holds the second's
  // timers up for 5 s as the show starts (hidden behind another tab, then
  // frozen: what a background tab's slowed timers do, at their worst). Both
  // end together.
  const run = async (held) => {
    const session = await openPage();
    const { page, context } = session;
    await page.click('#mute');
    await typeWaiting(session, ['x', 'c', '1', 'Enter', '9', '9', 'Enter', '1', 'n']);
    await page.evaluate(() => {
      const region = document.getElementById('screen-text');
      new MutationObserver(() => {
        if (!window.showEnded && /save this display/.test(region.textContent)) window.showEnded = performance.now();
      }).observe(region, { subtree: true, childList: true, characterData: true });
      window.showStarted = performance.now();
    });
    await page.keyboard.press('n');
    if (held) {
      await page.waitForFunction(() => /the show is running/.test(document.getElementById('screen-text').textContent),
        { timeout: 10000, polling: 20 });
      const other = await context.newPage();
      await other.bringToFront();
      const cdp = await page.createCDPSession();
      await cdp.send('Page.setWebLifecycleState', { state: 'frozen' });
      await new Promise((r) => setTimeout(r, 5000));
      await cdp.send('Page.setWebLifecycleState', { state: 'active' });
      await page.bringToFront();
      await other.close();
    }
    await page.waitForFunction(() => window.showEnded, { timeout: 60000 });
    const seconds = await page.evaluate(() => (window.showEnded - window.showStarted) / 1000);
    await page.close();
    return seconds;
  };
  const [kept, held] = await Promise.all([run(false), run(true)]);
  console.log(`# the show took ${kept.toFixed(1)} s, and ${held.toFixed(1)} s with its tab held up for 5 s`);
  assert.ok(held - kept < 1, `the show held up for 5 s ends ${(held - kept).toFixed(1)} s late`);
});

test('Open stores .fir and .sky files from disk and refuses others; Download hands back a display\'s files', async () => {
  const opened = path.join(suite.work, 'opened');
  fs.mkdirSync(opened);
  for (const [from, to] of [['display_example.fir', 'example.fir'], ['user_skyline.sky', 'example.sky']])
    fs.copyFileSync(path.join(fixtures, from), path.join(opened, to));
  fs.writeFileSync(path.join(opened, 'notes.txt'), 'not a display');
  headless(opened, 'xr{shot load}');

  const session = await openPage();
  const { page } = session;
  const input = await page.$('#open-files');
  await input.uploadFile(...['example.fir', 'example.sky', 'notes.txt'].map((n) => path.join(opened, n)));
  await page.waitForFunction(() => /Stored/.test(document.getElementById('status').textContent), { timeout: 10000 });
  const status = await page.$eval('#status', (e) => e.textContent);
  assert.match(status, /Stored example\.fir, example\.sky/);
  assert.match(status, /Not stored: notes\.txt/);
  await typeWaiting(session, ['x', 'r']);
  await expectScreen(page, dump(opened, 'load'), 'load');

  const downloads = path.join(suite.work, 'downloads');
  fs.mkdirSync(downloads);
  const cdp = await suite.chromium.browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior',
    { behavior: 'allow', downloadPath: downloads, browserContextId: session.context.id });
  await page.click('#download');
  await page.waitForSelector('#saved-list button');
  await page.click('#saved-list button');
  for (const end = Date.now() + 10000; Date.now() < end;) {
    const names = fs.readdirSync(downloads).filter((n) => !n.endsWith('.crdownload')).sort();
    if (names.length === 2) break;
    await new Promise((r) => setTimeout(r, 100));
  }
  for (const name of ['example.fir', 'example.sky']) {
    assert.ok(fs.existsSync(path.join(downloads, name)), `${name} was not downloaded`);
    assert.deepStrictEqual(fs.readFileSync(path.join(downloads, name)), fs.readFileSync(path.join(opened, name)), name);
  }
  await page.close();
});

test('leaving ends the program; the page says so and starts it again', async () => {
  for (const keys of [['x', 'q'], ['x', 'F1']]) {
    const session = await openPage();
    const { page } = session;
    await typeWaiting(session, keys.slice(0, -1));  // to the main menu
    await page.keyboard.press(keys[keys.length - 1]);
    await page.waitForSelector('#notice:not([hidden])', { timeout: 10000 });
    assert.match(await page.$eval('#notice-text', (e) => e.textContent), /STARVELLO has ended/);
    if (keys[1] === 'F1') {
      const lit = (await harness.canvasPixels(page)).pixels.filter((p) => p !== 0).length;
      assert.strictEqual(lit, 0, 'the boss key leaves the screen blank');
    }
    await Promise.all([page.waitForNavigation(), page.click('#restart')]);
    await harness.waitForKeyWait(page, 0);
    await page.close();
  }
});
