// What the page costs while the program mostly waits, beside what the window
// costs at the same places: the page's main-thread CPU seconds per wall second
// (Chromium's TaskDuration, from the DevTools protocol's
// Performance.getMetrics) and how often the program's waits woke it, in
// headless Chromium; then build/bench/window_cpu's figures for the window.
//
//   title   the title, waiting for a key (its spark blinking)
//   menu    the main menu, waiting for a key
//   show    the demo show with music, from 3 s after its last key
//
//   node bench/web/page_cpu.js [seconds] [runs]   (default 20 s at each place, 3 runs;
//                                                 after make web, make build and npm ci in tests/web)
//
// The machine's speed drifts from minute to minute (other work on it), so the
// page and the window are measured one after the other, run after run, and
// each run's figures are ratios of the two; the verdict is on the median of the runs.
//
// Target: the page's main thread at most 1.0x the window in the show. Beside
// it, for honesty, the whole browser's processes against the window and its
// X server.
'use strict';

const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const { root, web, harness } = require('./page_setup');
const windowCpu = path.join(root, 'build', 'bench', 'window_cpu');

const seconds = Number(process.argv[2] || 20) > 0 ? Number(process.argv[2] || 20) : 20;
const runs = Math.max(1, Math.round(Number(process.argv[3] || 3)) || 3);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The CPU seconds so far of process `root` and every process below it (the
// whole browser: its GPU, renderer and utility processes too), from /proc.
function treeCpuSeconds(root) {
  const parents = new Map(), cpu = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(name), Number(fields[1]));
      cpu.set(Number(name), Number(fields[11]) + Number(fields[12]));
    } catch (e) {
      // gone meanwhile
    }
  }
  let ticks = 0;
  for (const [pid, value] of cpu) {
    for (let p = pid; p > 1; p = parents.get(p) || 0) {
      if (p === root) {
        ticks += value;
        break;
      }
    }
  }
  return ticks / 100;  // USER_HZ
}

// CPU seconds per second of the page's main thread and of the whole
// browser, and the program's wake-ups per second, over the next `seconds`.
async function measure(page, cdp, browserPid) {
  const read = async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    const value = (name) => metrics.find((m) => m.name === name).value;
    return { task: value('TaskDuration'), at: value('Timestamp'), wakes: await page.evaluate(() => Module.starvello.wakes),
      tree: browserPid ? treeCpuSeconds(browserPid) : 0 };
  };
  const a = await read();
  await sleep(seconds * 1000);
  const b = await read();
  const wall = b.at - a.at;
  return { cpu: (b.task - a.task) / wall, wakes: (b.wakes - a.wakes) / wall, browser: browserPid ? (b.tree - a.tree) / wall : -1 };
}

async function pageFigures() {
  const site = await harness.serve(web);
  const chromium = await harness.launch();
  try {
    const page = await chromium.browser.newPage();
    await page.goto(site.url);
    let waits = await harness.waitForKeyWait(page, 0);
    // Counts the program's waits that hand the browser its turn.
    await page.evaluate(() => {
      const program = Module.starvello, sleep = program.sleep;
      program.wakes = 0;
      program.sleep = (ms) => { program.wakes++; return sleep(ms); };
    });
    const cdp = await page.createCDPSession();
    await cdp.send('Performance.enable', { timeDomain: 'timeTicks' });
    const process = chromium.browser.process && chromium.browser.process();
    const browserPid = process ? process.pid : 0;
    const figures = {};
    figures.title = await measure(page, cdp, browserPid);
    const answer = async (key) => {
      await page.keyboard.press(key);
      waits = await harness.waitForKeyWait(page, waits);
    };
    await answer('x');
    figures.menu = await measure(page, cdp, browserPid);
    // The demo, music on, not continuous.
    await answer('d');
    await answer('y');
    await page.keyboard.press('n');
    await sleep(3000);
    figures.show = await measure(page, cdp, browserPid);
    return figures;
  } finally {
    await chromium.close();
    site.server.close();
  }
}

// build/bench/window_cpu's figures by place, or null where it gave none.
function windowFigures() {
  if (!fs.existsSync(windowCpu)) return null;
  let out = '';
  try {
    out = execFileSync(windowCpu, [String(seconds)], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'] });
  } catch (e) {
    out = String(e.stdout || '');
  }
  const figures = {}, withX = {};
  for (const m of out.matchAll(/^window cpu (\w+) ([0-9.]+)$/gm)) figures[m[1]] = Number(m[2]);
  for (const m of out.matchAll(/^window\+x cpu (\w+) ([0-9.]+)$/gm)) withX[m[1]] = Number(m[2]);
  if (!Object.keys(figures).length) console.log(out.trim());
  return { figures, withX };
}

const median = (values) => {
  const sorted = values.filter((v) => v !== undefined && v >= 0).sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  if (!sorted.length) return undefined;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

(async () => {
  const places = ['title', 'menu', 'show'];
  const f = (v, width) => (v === undefined || v < 0 ? '-' : v.toFixed(3)).padStart(width);
  const r = (v, width) => (v === undefined ? '-' : v.toFixed(2)).padStart(width);
  console.log(`CPU seconds per second, ${seconds} s at each place, ${runs} runs (the page: its main thread, and the`);
  console.log('whole browser\'s processes; the window: the process, and with its X server)');
  console.log('run  place    page cpu   browser   wake-ups/s   window cpu   window+X   page / window   browser / window+X   load');
  const rows = [];
  for (let run = 1; run <= runs; run++) {
    const load = os.loadavg()[0];
    const page = await pageFigures();
    const { figures: window, withX } = windowFigures() || { figures: {}, withX: {} };
    for (const place of places) {
      const p = page[place], w = window[place], x = withX[place];
      const row = { run, place, page: p.cpu, browser: p.browser, wakes: p.wakes, window: w, withX: x,
        ratio: w > 0 ? p.cpu / w : undefined, whole: x > 0 && p.browser >= 0 ? p.browser / x : undefined };
      rows.push(row);
      console.log(`${String(run).padStart(3)}  ${place.padEnd(8)} ${f(row.page, 8)}  ${f(row.browser, 8)}   ` +
        `${row.wakes.toFixed(0).padStart(10)}   ${f(w, 10)}   ${f(x, 8)}   ${r(row.ratio, 13)}   ${r(row.whole, 18)}` +
        `   ${load.toFixed(2)}`);
    }
  }
  if (runs > 1) {
    for (const place of places) {
      const of = (key) => median(rows.filter((row) => row.place === place).map((row) => row[key]));
      console.log(`med  ${place.padEnd(8)} ${f(of('page'), 8)}  ${f(of('browser'), 8)}   ` +
        `${(of('wakes') || 0).toFixed(0).padStart(10)}   ${f(of('window'), 10)}   ${f(of('withX'), 8)}   ` +
        `${r(of('ratio'), 13)}   ${r(of('whole'), 18)}`);
    }
  }
  const ratios = rows.filter((row) => row.place === 'show').map((row) => row.ratio);
  const show = median(ratios);
  const each = ratios.map((v) => (v === undefined ? '-' : v.toFixed(2) + 'x')).join(', ');
  console.log(`page in the show: ${show === undefined ? 'not measured' : show <= 1.0 ? 'ok' : 'MISSED'} ` +
    `(its main thread at most 1.0x the window${show === undefined ? '' : `: ${show.toFixed(2)}x the median of ${each}`})`);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
