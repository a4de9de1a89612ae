// The page as a player meets it: served by the project's own server script
// on 127.0.0.1, opened in headless Chromium, played with real key events
// (and a pad the page's Gamepad API is made to show) and read back from
// screenshots of its canvas (saved for a look).
//
//   node browser_test.mjs PAGE_DIR NODE_DIR FRAMES_DIR
//
// PAGE_DIR holds brevandor.html and serve-web (build/web); NODE_DIR the
// node_modules with puppeteer-core; FRAMES_DIR gets the screenshots.
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import test from 'node:test';
import assert from 'node:assert/strict';
import { decodePng } from './png.mjs';
import { frameFigures, frameLogSince, launch, loadPuppeteer, recordFrames, serve } from './harness.mjs';

const [pageDir, nodeDir, framesDir] = process.argv.slice(2);
if (!pageDir || !nodeDir || !framesDir) {
  console.error('usage: browser_test.mjs PAGE_DIR NODE_DIR FRAMES_DIR');
  process.exit(2);
}
const puppeteer = loadPuppeteer(nodeDir);

// The game's field: world units (origin at the centre, y up, 2 pixels a
// unit) on the 640 x 480 canvas.
const px = (x) => Math.trunc((x + 160) * 2);
const py = (y) => Math.trunc((120 - y) * 2);
const textLine = (y, n) => ({ x0: px(-4 * n), y0: py(y + 8), x1: px(4 * n), y1: py(y) });
const field = { x0: 0, y0: 60, x1: 640, y1: 480 };
const shipRows = { x0: 0, y0: py(-85), x1: 640, y1: py(-107) };

const white = (c) => c === 0xffffff;
const bright = (c) => (c >> 16) > 160 || ((c >> 8) & 255) > 160 || (c & 255) > 160;
const star = (c) => c !== 0 && !bright(c);

function countIf(shot, box, f) {
  let n = 0;
  for (let y = box.y0; y < box.y1; ++y)
    for (let x = box.x0; x < box.x1; ++x) n += f(shot.at(x, y)) ? 1 : 0;
  return n;
}

// Mean x of the bright pixels in the ship's rows; -1 without any.
function shipX(shot) {
  let sum = 0, n = 0;
  for (let y = shipRows.y0; y < shipRows.y1; ++y)
    for (let x = 0; x < 640; ++x)
      if (bright(shot.at(x, y))) {
        sum += x;
        ++n;
      }
  return n > 20 ? sum / n : -1;
}

// Runs in the page ahead of its scripts: the game's clock (at the frame
// drawn last) when each input arrives, in window.inputClock. The game
// reads an input in the frames that follow, so a press and its release
// are both late by about a frame.
function recordInput() {
  window.inputClock = [];
  const note = () => window.inputClock.push(window.Module?.gameSeconds ?? 0);
  window.noteInput = note;
  window.addEventListener('keydown', (e) => { if (!e.repeat) note(); }, true);
  window.addEventListener('keyup', note, true);
}

// One browser and one server for the file's tests.
let browser, server, url;
test.before(async () => {
  mkdirSync(framesDir, { recursive: true });
  ({ server, url } = await serve(pageDir));
  browser = await launch(puppeteer);
});
test.after(async () => {
  await browser?.close();
  server?.kill();
});

// The page, loaded and drawing, with what it reported gathered; `before`
// runs in the page ahead of its own scripts.
async function openPage(before) {
  const page = await browser.newPage();
  await page.setViewport({ width: 800, height: 700 });
  const errors = [];
  const log = [];
  page.on('pageerror', (e) => errors.push(`page error: ${e.message}`));
  page.on('console', (m) => {
    log.push(m.text());
    if (m.type() === 'error' && !/favicon/.test(m.location()?.url ?? '')) errors.push(`console: ${m.text()}`);
  });
  page.on('response', (r) => {
    if (r.status() >= 400 && !r.url().endsWith('/favicon.ico')) errors.push(`HTTP ${r.status()}: ${r.url()}`);
  });
  await page.evaluateOnNewDocument(recordFrames);
  await page.evaluateOnNewDocument(recordInput);
  if (before) await page.evaluateOnNewDocument(before);
  await page.goto(url);
  const canvas = await page.waitForSelector('#canvas');
  await page.waitForFunction(() => (window.Module?.framesDrawn ?? 0) > 30, { timeout: 60000 });
  const clock = () => page.evaluate(() => window.Module.gameSeconds);
  // Waits, by the game's own clock: a loaded machine draws fewer frames,
  // each a longer step of game time.
  const gameWait = async (seconds) => {
    const until = (await clock()) + seconds;
    await page.waitForFunction((t) => window.Module.gameSeconds >= t, { timeout: 120000 }, until);
  };
  return {
    page,
    errors,
    log,
    gameWait,
    async shoot(name) {
      const png = await canvas.screenshot();
      writeFileSync(path.join(framesDir, `${name}.png`), png);
      return decodePng(png);
    },
    // Holds an input (press, then release) for `seconds` of game time and
    // gives the game time from press to release, as the page saw them. At
    // least a few frames pass in between, so the frame that reads it sees
    // it held.
    async hold(press, release, seconds) {
      const n = await page.evaluate(() => window.inputClock.length);
      const f0 = await page.evaluate(() => window.Module.framesDrawn);
      await press();
      await gameWait(seconds);
      await page.waitForFunction((f) => window.Module.framesDrawn >= f + 3, { timeout: 120000 }, f0);
      await release();
      await page.waitForFunction((i) => window.inputClock.length >= i + 2, { timeout: 120000 }, n);
      return page.evaluate((i) => window.inputClock[i + 1] - window.inputClock[i], n);
    },
    key: (name) => [() => page.keyboard.down(name), () => page.keyboard.up(name)],
    // What the frames since the first say: the game drew one in every turn
    // the browser called it (give or take the turns at both ends), so no
    // run of callbacks went by without a frame, however slow the turns.
    async assertFramesKeptComing() {
      const f = frameFigures(await frameLogSince(page));
      assert.ok(f.drawn > 30, `frames drawn (${f.drawn})`);
      assert.ok(f.longestSkip < 1000, `callbacks went by without a frame for ${f.longestSkip.toFixed(0)} ms`);
      assert.ok(f.drawn >= f.callbacks - 2, `${f.drawn} frames drawn in ${f.callbacks} callbacks`);
    },
  };
}

// The ship flies 180 units (360 pixels) a second of game time, and stops
// 9 units inside the field's edge. A frame's step of game time blurs each
// end of the hold a little.
const kShipPixelsPerSecond = 360;
const kShipLimit = 151;
function assertFlew(from, to, direction, seconds, what) {
  const lo = px(-kShipLimit), hi = px(kShipLimit);
  const expected = Math.max(lo, Math.min(hi, from + direction * kShipPixelsPerSecond * seconds));
  const slack = 0.2 * Math.abs(expected - from) + 24;
  assert.ok(Math.abs(to - expected) <= slack,
    `${what}: x ${from.toFixed(0)} to ${to.toFixed(0)} in ${seconds.toFixed(3)} s of game time, `
    + `${expected.toFixed(0)} expected`);
}

test('the page plays: title, Space starts, arrows fly the ship at its speed', async () => {
  assert.match(url, /^http:\/\/127\.0\.0\.1:\d+\/brevandor\.html$/);
  const { page, errors, log, shoot, hold, key, gameWait, assertFramesKeptComing } = await openPage();
  const isolated = await page.evaluate(() => self.crossOriginIsolated);
  assert.equal(isolated, true, 'the server sends the isolation headers');

  const title = await shoot('1-title');
  assert.equal(title.width, 640);
  assert.equal(title.height, 480);
  assert.ok(countIf(title, textLine(30, 9), white) > 100, 'BREVANDOR on the title screen');
  assert.ok(countIf(title, textLine(-70, 35), white) > 300, 'the one-shot hint');
  assert.equal(countIf(title, field, star), 0, 'no starfield on the title screen');

  await hold(...key('Space'), 0.1);
  await gameWait(0.6);
  const play = await shoot('2-play');
  assert.equal(countIf(play, textLine(30, 9), white), 0, 'title lines cleared');
  assert.ok(countIf(play, field, star) > 200, 'the starfield scrolls behind the play');
  const x0 = shipX(play);
  assert.ok(Math.abs(x0 - px(0)) <= 12, `the ship starts at the bottom centre (x ${x0})`);

  const leftFor = await hold(...key('ArrowLeft'), 0.5);
  await gameWait(0.2);
  const left = shipX(await shoot('3-moved-left'));
  assertFlew(x0, left, -1, leftFor, 'the ship flew left');

  const rightFor = await hold(...key('ArrowRight'), 0.5);
  await gameWait(0.2);
  const right = shipX(await shoot('4-moved-right'));
  assertFlew(left, right, 1, rightFor, 'the ship flew right');

  await assertFramesKeptComing();
  assert.deepEqual(errors, [], `no page errors; the page logged:\n${log.join('\n')}`);
  await page.close();
});

// A pad in the standard layout, as the Gamepad API shows one; the test
// moves its sticks and presses its buttons through window.testPad.
function fakeGamepad() {
  const pad = {
    id: 'Test Pad (STANDARD GAMEPAD)',
    index: 0,
    connected: true,
    mapping: 'standard',
    timestamp: 0,
    axes: [0, 0, 0, 0],
    buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
  };
  window.testPad = {
    press(b, down) {
      pad.buttons[b] = { pressed: down, touched: down, value: down ? 1 : 0 };
      pad.timestamp = performance.now();
      window.noteInput();
    },
    axis(a, v) {
      pad.axes[a] = v;
      pad.timestamp = performance.now();
      window.noteInput();
    },
  };
  navigator.getGamepads = () => [pad, null, null, null];
}

test('a pad through the Gamepad API starts the game and flies the ship', async () => {
  const { page, errors, log, shoot, hold, gameWait, assertFramesKeptComing } = await openPage(fakeGamepad);
  const button = (b) => [() => page.evaluate((n) => window.testPad.press(n, true), b),
    () => page.evaluate((n) => window.testPad.press(n, false), b)];
  const stick = (a, v) => [() => page.evaluate((n, x) => window.testPad.axis(n, x), a, v),
    () => page.evaluate((n) => window.testPad.axis(n, 0), a)];

  const title = await shoot('pad-1-title');
  assert.ok(countIf(title, textLine(30, 9), white) > 100, 'BREVANDOR on the title screen');

  await hold(...button(9), 0.2); // Start
  await gameWait(0.6);
  const play = await shoot('pad-2-play');
  assert.equal(countIf(play, textLine(30, 9), white), 0, 'Start began a round');
  const x0 = shipX(play);
  assert.ok(Math.abs(x0 - px(0)) <= 12, `the ship starts at the bottom centre (x ${x0})`);

  const leftFor = await hold(...stick(0, -1), 0.5); // the left stick, full left
  await gameWait(0.2);
  const left = shipX(await shoot('pad-3-stick-left'));
  assertFlew(x0, left, -1, leftFor, 'the stick flew the ship left');

  const rightFor = await hold(...button(15), 0.5); // d-pad right
  await gameWait(0.2);
  const right = shipX(await shoot('pad-4-dpad-right'));
  assertFlew(left, right, 1, rightFor, 'the d-pad flew the ship right');

  await assertFramesKeptComing();
  assert.deepEqual(errors, [], `no page errors; the page logged:\n${log.join('\n')}`);
  await page.close();
});
