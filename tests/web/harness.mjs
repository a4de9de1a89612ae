// What the browser test and the web benchmark share: the project's server
// on a free port, headless Chromium (optionally held to some cores), and a
// record of the page's frames as the browser calls them.
import { spawn } from 'node:child_process';
import { chmodSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export function loadPuppeteer(nodeDir) {
  return createRequire(path.join(path.resolve(nodeDir), 'package.json'))('puppeteer-core');
}

// The server script prints the page's address as its first line.
export function serve(pageDir, args = []) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', [path.join(pageDir, 'serve-web'), pageDir, '--port', '0', ...args],
      { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '', err = '';
    server.stdout.on('data', (d) => {
      out += d;
      const line = out.split('\n');
      if (line.length > 1) resolve({ server, url: line[0].trim() });
    });
    server.stderr.on('data', (d) => { err += d; });
    server.on('exit', (code) => reject(new Error(`serve-web ended (${code}): ${err}`)));
  });
}

// Chromium renders WebGL on the CPU (SwiftShader). `cores` ("0,1") runs
// the whole browser, every process of it, under taskset.
export async function launch(puppeteer, { cores, args = [] } = {}) {
  let executablePath = process.env.CHROMIUM || '/usr/bin/chromium';
  let wrapperDir;
  if (cores) {
    wrapperDir = mkdtempSync(path.join(os.tmpdir(), 'brevandor-chromium-'));
    const wrapper = path.join(wrapperDir, 'chromium');
    writeFileSync(wrapper, `#!/bin/sh\nexec taskset -c ${cores} ${executablePath} "$@"\n`);
    chmodSync(wrapper, 0o755);
    executablePath = wrapper;
  }
  const browser = await puppeteer.launch({
    executablePath,
    headless: true,
    args: ['--no-sandbox', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', ...args],
  });
  if (wrapperDir) browser.on('disconnected', () => rmSync(wrapperDir, { recursive: true, force: true }));
  return browser;
}

// Runs in the page ahead of its scripts: an animation-frame callback of
// its own, called in the same turns as the game's, logs each turn's time
// and the frames the game had run and drawn by then, in window.frameLog.
// The game runs a frame in every callback but draws only those that
// differ from the picture on screen (a still title draws one in 30).
export function recordFrames() {
  const log = { t: [], run: [], drawn: [] };
  window.frameLog = log;
  const sample = () => {
    log.t.push(performance.now());
    log.run.push(window.Module?.framesCalled ?? 0);
    log.drawn.push(window.Module?.framesDrawn ?? 0);
    requestAnimationFrame(sample);
  };
  requestAnimationFrame(sample);
}

// Runs in the page ahead of its scripts: the game told, through its
// environment (Emscripten's ENV, set before main), to draw every frame.
export function askEveryFrame() {
  let module;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get: () => module,
    set: (m) => {
      // eslint-disable-next-line no-undef
      m.preRun = [].concat(m.preRun || [], () => { ENV.QUB_DRAW_EVERY_FRAME = '1'; });
      module = m;
    },
  });
}

// What a stretch of the frame log says: the browser's callbacks and the
// game's frames run and drawn a second, the intervals between turns that
// ran a new frame, and the longest time callbacks went by without one
// (from the first such turn to the next that had a new frame).
export function frameFigures({ t, run, drawn }) {
  const seconds = (t[t.length - 1] - t[0]) / 1000;
  const frames = run[run.length - 1] - run[0];
  const newAt = t.filter((_, i) => i > 0 && run[i] > run[i - 1]);
  const intervals = newAt.slice(1).map((x, i) => x - newAt[i]).sort((a, b) => a - b);
  const pct = (p) => (intervals.length ? intervals[Math.min(intervals.length - 1, Math.floor(p * intervals.length))] : NaN);
  let longestSkip = 0, skipFrom = -1;
  for (let i = 1; i < t.length; ++i) {
    const ran = run[i] > run[i - 1];
    if (!ran && skipFrom < 0) skipFrom = t[i];
    if (ran && skipFrom >= 0) {
      longestSkip = Math.max(longestSkip, t[i] - skipFrom);
      skipFrom = -1;
    }
  }
  if (skipFrom >= 0) longestSkip = Math.max(longestSkip, t[t.length - 1] - skipFrom);
  const drew = drawn[drawn.length - 1] - drawn[0];
  return {
    seconds,
    callbacks: t.length - 1,
    run: frames,
    drawn: drew,
    callbackRate: (t.length - 1) / seconds,
    runRate: frames / seconds,
    drawnRate: drew / seconds,
    p50: pct(0.5), p90: pct(0.9), p99: pct(0.99), max: intervals[intervals.length - 1] ?? NaN,
    longestSkip,
  };
}

// The log from turn `from` on (an index into it, as window.frameLog was
// when taken), by default from the game's first frame.
export async function frameLogSince(page, from) {
  return page.evaluate((n) => {
    const log = window.frameLog;
    const i = n ?? Math.max(0, log.run.findIndex((d) => d > 0));
    return { t: log.t.slice(i), run: log.run.slice(i), drawn: log.drawn.slice(i) };
  }, from);
}

export const frameLogLength = (page) => page.evaluate(() => window.frameLog.t.length);
