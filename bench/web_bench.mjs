// The page's frame rate: the game served by the project's server, played
// in headless Chromium (WebGL on the CPU, SwiftShader) for a while, and
// what the browser's animation-frame callbacks and the game's frames came
// to; before that, the still title: frames drawn and the CPU time of the
// whole browser. Figures only; nothing here passes or fails on speed.
//
//   node web_bench.mjs PAGE_DIR NODE_DIR [--cores LIST]... [--seconds N] [--title N] [--every-frame]
//
// Each --cores runs a browser held to those cores (taskset -c LIST); "all"
// (the default) holds it to none. The play: a round started, the ship
// swept left and right, fire tapped (which also starts the next round when
// one ends). --every-frame follows each run with one of a page told to
// draw every frame (QUB_DRAW_EVERY_FRAME=1), as the build before the lazy
// frame did.
import { readdirSync, readFileSync } from 'node:fs';
import os from 'node:os';
import { askEveryFrame, frameFigures, frameLogLength, frameLogSince, launch, loadPuppeteer, recordFrames, serve,
  sleep } from '../tests/web/harness.mjs';

const argv = process.argv.slice(2);
const [pageDir, nodeDir] = argv;
function usage() {
  console.error('usage: web_bench.mjs PAGE_DIR NODE_DIR [--cores LIST]... [--seconds N] [--title N] [--every-frame]');
  process.exit(2);
}
if (!pageDir || !nodeDir) usage();
// A plain decimal above 0 and at most `most`, or the usage line: Number()
// alone takes "Infinity", "1e9", "0x10" and " 5".
function number(text, most) {
  const v = /^[0-9]+(\.[0-9]+)?$/.test(text ?? '') ? Number(text) : NaN;
  if (!(v > 0 && v <= most)) usage();
  return v;
}
const runs = [];
let seconds = 20, titleSeconds = 5, everyFrame = false;
for (let i = 2; i < argv.length; ++i) {
  if (argv[i] === '--cores') {
    // taskset's list: "all" here, else cores and ranges of them, "0,2-3".
    const list = argv[++i] ?? '';
    if (list !== 'all' && !/^[0-9]{1,4}(-[0-9]{1,4})?(,[0-9]{1,4}(-[0-9]{1,4})?)*$/.test(list)) usage();
    runs.push(list);
  } else if (argv[i] === '--seconds') seconds = number(argv[++i], 3600);
  else if (argv[i] === '--title') titleSeconds = number(argv[++i], 3600);
  else if (argv[i] === '--every-frame') everyFrame = true;
  else usage();
}
if (!runs.length) runs.push('all');

const puppeteer = loadPuppeteer(nodeDir);
const load = () => os.loadavg().map((x) => x.toFixed(1)).join(' ');
const ms = (x) => x.toFixed(1);

// User and system CPU seconds of a process and all its descendants.
function treeCpuSeconds(root) {
  const stats = [];
  for (const pid of readdirSync('/proc').filter((d) => /^[0-9]+$/.test(d))) {
    try {
      // The command may hold spaces and brackets: the fields follow the last ")".
      const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const f = text.slice(text.lastIndexOf(')') + 2).split(' ');
      stats.push({ pid: Number(pid), ppid: Number(f[1]), ticks: Number(f[11]) + Number(f[12]) });
    } catch {
      // Gone since the listing.
    }
  }
  const tree = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const s of stats)
      if (!tree.has(s.pid) && tree.has(s.ppid)) {
        tree.add(s.pid);
        grew = true;
      }
  }
  // Linux counts in USER_HZ, 100 a second.
  return stats.filter((s) => tree.has(s.pid)).reduce((sum, s) => sum + s.ticks, 0) / 100;
}

async function run(cores, every) {
  const what = `cores ${cores}${every ? ', every frame' : ''}`;
  const browser = await launch(puppeteer, { cores: cores === 'all' ? null : cores });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 800, height: 700 });
    await page.evaluateOnNewDocument(recordFrames);
    if (every) await page.evaluateOnNewDocument(askEveryFrame);
    await page.goto(url);
    await page.waitForFunction(() => (window.Module?.framesCalled ?? 0) > 30, { timeout: 60000 });
    await sleep(1000);
    const titleFrom = await frameLogLength(page);
    const cpuFrom = treeCpuSeconds(browser.process().pid);
    await sleep(titleSeconds * 1000);
    const cpu = treeCpuSeconds(browser.process().pid) - cpuFrom;
    const t = frameFigures(await frameLogSince(page, titleFrom));
    console.error(`bench-web: ${what}: title: ${t.drawnRate.toFixed(1)} drawn frames/s of ${t.runRate.toFixed(1)}, `
      + `browser CPU ${(100 * cpu / t.seconds).toFixed(1)} % of a core over ${t.seconds.toFixed(1)} s `
      + `(load average ${load()}, ${os.cpus().length} cores)`);
    // Held across frames: a press and release within one is never seen.
    await page.keyboard.down('Space');
    await sleep(100);
    await page.keyboard.up('Space');
    await sleep(1000);
    const loadBefore = load();
    const from = await frameLogLength(page);
    const gameFrom = await page.evaluate(() => window.Module.gameSeconds);
    const end = Date.now() + seconds * 1000;
    for (let n = 0; Date.now() < end; ++n) {
      const key = n % 2 ? 'ArrowRight' : 'ArrowLeft';
      await page.keyboard.down(key);
      await sleep(400);
      await page.keyboard.up(key);
      if (n % 4 === 3) {
        await page.keyboard.down('Space');
        await sleep(100);
        await page.keyboard.up('Space');
      }
    }
    const f = frameFigures(await frameLogSince(page, from));
    const game = (await page.evaluate(() => window.Module.gameSeconds)) - gameFrom;
    console.error(`bench-web: ${what}: play: ${f.runRate.toFixed(1)} frames/s (${f.drawnRate.toFixed(1)} drawn), `
      + `${f.callbackRate.toFixed(1)} callbacks/s, ${f.run} frames in ${f.callbacks} callbacks, `
      + `over ${f.seconds.toFixed(1)} s (${game.toFixed(1)} s of game time)`);
    console.error(`bench-web: ${what}: interval between frames p50 ${ms(f.p50)} / p90 ${ms(f.p90)} / `
      + `p99 ${ms(f.p99)} / max ${ms(f.max)} ms; longest run of callbacks without a frame ${ms(f.longestSkip)} ms`);
    console.error(`bench-web: ${what}: load average ${loadBefore} before, ${load()} after (${os.cpus().length} cores)`);
  } finally {
    await browser.close();
  }
}

const { server, url } = await serve(pageDir);
try {
  for (const cores of runs) {
    await run(cores, false);
    if (everyFrame) await run(cores, true);
  }
} finally {
  server.kill();
}
