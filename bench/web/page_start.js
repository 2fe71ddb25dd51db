// The page's size and start: what a visitor's browser transfers (the
// program's script, its wasm and the sprite bank, gzip-compressed as a web
// server sends them, and the page around them), and the time from
// navigation to the title screen waiting for its key, in headless Chromium.
// Targets: under 600 KB and under 1 s.
//
// --slow: a phone on a slow network instead, as DevTools' Slow 4G with the
// CPU slowed 4x: 562.5 ms of latency, 180,000 B/s down, 84,375 B/s up, the
// cache off; the best of three fresh visits (target: the title within 2.3 s).
//
//   node bench/web/page_start.js [--slow] [runs]     (after make web, and npm ci in tests/web)
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const { web, harness } = require('./page_setup');

const slow = process.argv.includes('--slow');
const runs = Number(process.argv.slice(2).find((a) => a != '--slow') || (slow ? 3 : 10));
const program = ['starvello.js', 'starvello.wasm', 'starvello.data'];
const page = ['index.html', 'page-styles.css', 'page-scripts.js'];

function sizes(names) {
  return names.map((name) => {
    const data = fs.readFileSync(path.join(web, name));
    return { name, raw: data.length, gzip: zlib.gzipSync(data, { level: 9 }).length };
  });
}

function kb(bytes) { return (bytes / 1024).toFixed(1).padStart(8); }

(async () => {
  const rows = sizes(program);
  const around = sizes(page);
  console.log('file                  raw KB   gzip KB');
  for (const r of [...rows, ...around]) console.log(`${r.name.padEnd(18)}${kb(r.raw)}  ${kb(r.gzip)}`);
  const total = (list) => list.reduce((sum, r) => sum + r.gzip, 0);
  console.log(`script + wasm + bank      ${kb(total(rows))} KB gzip   (target < 600 KB)`);
  console.log(`with the page             ${kb(total(rows) + total(around))} KB gzip`);

  const site = await harness.serve(web);
  const chromium = await harness.launch();
  const times = [];
  let sent = 0;
  try {
    for (let i = 0; i < runs; i++) {
      const context = await chromium.browser.createBrowserContext();
      const tab = await context.newPage();
      if (slow) {
        const cdp = await tab.createCDPSession();
        await cdp.send('Network.enable');
        await cdp.send('Network.emulateNetworkConditions',
          { offline: false, latency: 562.5, downloadThroughput: 180000, uploadThroughput: 84375 });
        await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
        await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
      }
      const before = site.stats.bytesSent;
      await tab.goto(site.url);
      await harness.waitForKeyWait(tab, 0);
      // performance.now() counts from the navigation's start.
      times.push(await tab.evaluate(() => Module.starvello.firstWaitAt));
      sent = site.stats.bytesSent - before;
      await context.close();
    }
  } finally {
    await chromium.close();
    site.server.close();
  }
  times.sort((a, b) => a - b);
  const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))];
  console.log(`transferred per visit     ${kb(sent)} KB (gzip, as served)`);
  const how = slow ? 'Slow 4G and the CPU 4x slower, no cache' : 'no cache';
  const target = slow ? 2300 : 1000;
  console.log(`navigation to the title waiting for its key, ${runs} visits (${how}):`);
  console.log(`  median ${at(0.5).toFixed(0)} ms   min ${times[0].toFixed(0)} ms   max ${times[times.length - 1].toFixed(0)} ms`);
  const best = slow ? times[0] : at(0.5);
  console.log(`title: ${best < target ? 'ok' : 'MISSED'} (${slow ? 'the best visit' : 'the median'} under ${target} ms: ` +
    `${best.toFixed(0)} ms measured)`);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
