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

// Runs in the page ahead of its scripts: every animation-frame callback of
// the game's main loop (one that moved Module.framesCalled) is logged with
// its time and whether it drew, in window.frameLog.
export function recordFrames() {
  const log = { t: [], drew: [] };
  window.frameLog = log;
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => raf((time) => {
    const m = window.Module;
    const called = m?.framesCalled ?? 0, drawn = m?.framesDrawn ?? 0;
    callback(time);
    if ((m?.framesCalled ?? 0) !== called) {
      log.t.push(performance.now());
      log.drew.push(m.framesDrawn !== drawn);
    }
  });
}

// What a stretch of the frame log says: callbacks and drawn frames a
// second, the intervals between drawn frames, and the longest time the
// game let callbacks go by without drawing (from the first such callback
// to the next drawn frame).
export function frameFigures({ t, drew }) {
  const seconds = (t[t.length - 1] - t[0]) / 1000;
  const drawnAt = t.filter((_, i) => drew[i]);
  const intervals = drawnAt.slice(1).map((x, i) => x - drawnAt[i]).sort((a, b) => a - b);
  const pct = (p) => (intervals.length ? intervals[Math.min(intervals.length - 1, Math.floor(p * intervals.length))] : NaN);
  let longestSkip = 0, skipFrom = -1;
  for (let i = 0; i < t.length; ++i) {
    if (!drew[i] && skipFrom < 0) skipFrom = t[i];
    if (drew[i] && skipFrom >= 0) {
      longestSkip = Math.max(longestSkip, t[i] - skipFrom);
      skipFrom = -1;
    }
  }
  if (skipFrom >= 0) longestSkip = Math.max(longestSkip, t[t.length - 1] - skipFrom);
  return {
    seconds,
    callbacks: t.length,
    drawn: drawnAt.length,
    callbackRate: (t.length - 1) / seconds,
    drawnRate: (drawnAt.length - 1) / seconds,
    p50: pct(0.5), p90: pct(0.9), p99: pct(0.99), max: intervals[intervals.length - 1] ?? NaN,
    longestSkip,
  };
}

// The log from callback `from` on (an index into it, as window.frameLog
// was when taken).
export async function frameLogSince(page, from = 0) {
  return page.evaluate((n) => ({ t: window.frameLog.t.slice(n), drew: window.frameLog.drew.slice(n) }), from);
}

export const frameLogLength = (page) => page.evaluate(() => window.frameLog.t.length);
