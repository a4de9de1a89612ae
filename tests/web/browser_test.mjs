// The page as a player meets it: served by the project's own server script
// on 127.0.0.1, opened in headless Chromium, played with real key events,
// a pad the page's Gamepad API is made to show and emulated touches, and
// read back from screenshots of its canvas (saved for a look); its still
// title held, or drawn every frame when the page asks; its layout in
// windows of several sizes; and the page opened wrong (a server without
// the isolation headers, a file, no JavaScript). Nothing here depends on
// the machine's speed: waits are in the game's own time.
//
//   node browser_test.mjs PAGE_DIR NODE_DIR FRAMES_DIR
//
// PAGE_DIR holds brevandor.html and serve-web (build/web); NODE_DIR the
// node_modules with puppeteer-core; FRAMES_DIR gets the screenshots.
import { spawn } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import test from 'node:test';
import assert from 'node:assert/strict';
import { decodePng } from './png.mjs';
import { askEveryFrame, frameFigures, frameLogLength, frameLogSince, launch, loadPuppeteer, recordFrames, serve,
  sleep } from './harness.mjs';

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

// A page that gathers what it reports: page errors, console errors and
// failed requests in `errors`, every console line in `log`, every URL it
// asked for in `requested`.
async function watchedPage(viewport = { width: 800, height: 700 }) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const errors = [], log = [], requested = [];
  page.on('pageerror', (e) => errors.push(`page error: ${e.message}`));
  page.on('console', (m) => {
    log.push(m.text());
    if (m.type() === 'error') errors.push(`console: ${m.text()}`);
  });
  page.on('request', (r) => requested.push(r.url()));
  page.on('response', (r) => {
    if (r.status() >= 400) errors.push(`HTTP ${r.status()}: ${r.url()}`);
  });
  return { page, errors, log, requested };
}

// The page, loaded and drawing; `before` runs in the page ahead of its own
// scripts.
async function openPage(before, viewport) {
  const { page, errors, log, requested } = await watchedPage(viewport);
  await page.evaluateOnNewDocument(recordFrames);
  await page.evaluateOnNewDocument(recordInput);
  if (before) await page.evaluateOnNewDocument(before);
  await page.goto(url);
  const canvas = await page.waitForSelector('#canvas');
  await page.waitForFunction(() => (window.Module?.framesCalled ?? 0) > 30, { timeout: 60000 });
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
    requested,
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
      const f0 = await page.evaluate(() => window.Module.framesCalled);
      await press();
      await gameWait(seconds);
      await page.waitForFunction((f) => window.Module.framesCalled >= f + 3, { timeout: 120000 }, f0);
      await release();
      await page.waitForFunction((i) => window.inputClock.length >= i + 2, { timeout: 120000 }, n);
      return page.evaluate((i) => window.inputClock[i + 1] - window.inputClock[i], n);
    },
    key: (name) => [() => page.keyboard.down(name), () => page.keyboard.up(name)],
    // What the frames since the first say: the game ran one in every turn
    // the browser called it (give or take the turns at both ends), so no
    // run of callbacks went by without a frame, however slow the turns.
    async assertFramesKeptComing() {
      const f = frameFigures(await frameLogSince(page));
      assert.ok(f.run > 30, `frames run (${f.run})`);
      assert.ok(f.longestSkip < 1000, `callbacks went by without a frame for ${f.longestSkip.toFixed(0)} ms`);
      assert.ok(f.run >= f.callbacks - 2, `${f.run} frames run in ${f.callbacks} callbacks`);
    },
    // The frames from turn `from` of the frame log on.
    since: async (from) => frameFigures(await frameLogSince(page, from)),
    logLength: () => frameLogLength(page),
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
  const { page, errors, log, requested, shoot, hold, key, gameWait, assertFramesKeptComing, since, logLength }
    = await openPage();
  const isolated = await page.evaluate(() => self.crossOriginIsolated);
  assert.equal(isolated, true, 'the server sends the isolation headers');

  // The title is a still picture: a frame in every callback, but only one
  // in 30 drawn; the canvas shows it all the while.
  const stillFrom = await logLength();
  await gameWait(1.5);
  const still = await since(stillFrom);
  assert.ok(still.run >= still.callbacks - 2, `at the title ${still.run} frames run in ${still.callbacks} callbacks`);
  assert.ok(still.drawn >= Math.floor(still.run / 31) && still.drawn <= still.run / 30 + 2,
    `at the title ${still.drawn} of ${still.run} frames drawn`);
  const title = await shoot('1-title');
  assert.equal(title.width, 640);
  assert.equal(title.height, 480);
  assert.ok(countIf(title, textLine(30, 9), white) > 100, 'BREVANDOR on the title screen');
  assert.ok(countIf(title, textLine(-70, 35), white) > 300, 'the one-shot hint');
  assert.equal(countIf(title, field, star), 0, 'no starfield on the title screen');

  await hold(...key('Space'), 0.1);
  await gameWait(0.6);
  // In play the starfield moves: every frame drawn.
  const moving = await since(await logLength() - 20);
  assert.ok(moving.drawn >= moving.run - 1, `in play ${moving.drawn} of ${moving.run} frames drawn`);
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
  assert.ok(requested.some((u) => u.endsWith('/favicon.png')), 'the page names its icon');
  assert.deepEqual(errors, [], `no page errors nor failed requests; the page logged:\n${log.join('\n')}`);
  await page.close();
});

test('a page that asks for every frame gets every frame drawn, the still title too', async () => {
  const { page, errors, log, shoot, gameWait, since, logLength } = await openPage(askEveryFrame);
  const from = await logLength();
  await gameWait(0.5);
  const still = await since(from);
  assert.ok(still.run > 10 && still.drawn >= still.run - 1, `at the title ${still.drawn} of ${still.run} frames drawn`);
  const title = await shoot('every-frame-title');
  assert.ok(countIf(title, textLine(30, 9), white) > 100, 'BREVANDOR on the title screen');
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

// Where the canvas sits in the page, in CSS pixels, and whether anything
// scrolls or falls outside the window.
function layout() {
  const box = (id) => {
    const r = document.getElementById(id).getBoundingClientRect();
    return { x: r.x, y: r.y, w: r.width, h: r.height, bottom: r.bottom, right: r.right };
  };
  const e = document.scrollingElement;
  return {
    canvas: box('canvas'),
    bar: box('bar'),
    help: document.getElementById('help').innerText,
    dpr: devicePixelRatio,
    scrolls: e.scrollHeight > innerHeight || e.scrollWidth > innerWidth,
    width: innerWidth,
    height: innerHeight,
    rendering: getComputedStyle(document.getElementById('canvas')).imageRendering,
  };
}

function assertFits(l, what) {
  const c = l.canvas;
  assert.ok(Math.abs(c.w * 3 - c.h * 4) <= 4, `${what}: 4:3 (${c.w} x ${c.h})`);
  assert.ok(Math.abs(c.x - (l.width - c.right)) <= 1, `${what}: centred (${c.x} and ${l.width - c.right})`);
  assert.ok(!l.scrolls, `${what}: nothing scrolls`);
  assert.ok(c.y >= 0 && l.bar.bottom <= l.height, `${what}: the picture and the help line inside the window`);
  assert.equal(l.rendering, 'pixelated', `${what}: crisp pixels`);
}

test('the picture fits the window: 4:3, centred, whole multiples where they fit; full screen on F', async () => {
  const { page, errors, log } = await openPage();
  // With a mouse, the largest whole number of device pixels a canvas pixel
  // that fits; where none fits, the largest size that does.
  for (const [view, width] of [[{ width: 800, height: 700 }, 640], [{ width: 1920, height: 1080 }, 1280],
    [{ width: 1366, height: 768 }, 640], [{ width: 1200, height: 1000, deviceScaleFactor: 2 }, 960],
    [{ width: 500, height: 400 }, null]]) {
    await page.setViewport(view);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const l = await page.evaluate(layout);
    const what = `${view.width} x ${view.height} at ${view.deviceScaleFactor ?? 1}`;
    assertFits(l, what);
    if (width) assert.equal(l.canvas.w, width, `${what}: a whole multiple`);
    else assert.ok(l.canvas.w < 640 && l.canvas.w > 640 * 0.6, `${what}: shrunk to fit (${l.canvas.w})`);
  }
  assert.match((await page.evaluate(layout)).help, /Space.*Pad.*Full screen: F/s, 'the help names keys, pad and F');

  await page.setViewport({ width: 1024, height: 768 });
  await page.keyboard.press('KeyF');
  await page.waitForFunction(() => document.fullscreenElement?.id === 'game', { timeout: 10000 });
  const full = await page.evaluate(layout);
  const whole = Math.floor(Math.min(full.width / 640, full.height / 480));
  assert.equal(full.canvas.w, 640 * whole, `full screen ${full.width} x ${full.height}: the largest whole multiple`);
  assert.equal(full.bar.h, 0, 'full screen: the picture alone');
  await page.keyboard.press('KeyF');
  await page.waitForFunction(() => !document.fullscreenElement, { timeout: 10000 });
  await page.click('#fullscreen');
  await page.waitForFunction(() => document.fullscreenElement?.id === 'game', { timeout: 10000 });
  assert.deepEqual(errors, [], `no page errors; the page logged:\n${log.join('\n')}`);
  await page.close();
});

// A phone held upright: the canvas as wide as the window (a whole canvas
// pixel a CSS pixel here, so the screenshots read as the others).
const phone = { width: 656, height: 900, isMobile: true, hasTouch: true, deviceScaleFactor: 1 };

test('touch: controls beside the picture; FIRE starts, the stick flies, two fingers at once', async () => {
  const { page, errors, log, shoot, hold, gameWait, assertFramesKeptComing } = await openPage(null, phone);
  const l = await page.evaluate(layout);
  assertFits(l, 'a phone');
  assert.match(l.help, /stick.*FIRE/s, 'the help names the touch controls');
  const centre = (id) => page.evaluate((i) => {
    const r = document.getElementById(i).getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2, r: r.width / 2, top: r.top };
  }, id);
  const stick = await centre('stick'), fire = await centre('fire');
  assert.ok(stick.top >= l.canvas.bottom && fire.top >= l.canvas.bottom, 'the controls below the picture');

  const finger = (x, y) => {
    let h;
    return [async () => { h = await page.touchscreen.touchStart(x, y); }, () => h.end()];
  };
  const drag = (dx, dy) => {
    let h;
    return [async () => {
      h = await page.touchscreen.touchStart(stick.x, stick.y);
      await h.move(stick.x + dx, stick.y + dy);
    }, () => h.end()];
  };

  // Two fingers at once: one leans the stick right and stays, the other
  // taps FIRE, which starts a round; the ship flies right from its start.
  const [stickDown, stickUp] = drag(stick.r, 0);
  await stickDown();
  await hold(...finger(fire.x, fire.y), 0.1);
  await gameWait(0.4);
  const play = await shoot('touch-1-fire-started-stick-held');
  await stickUp();
  assert.equal(countIf(play, textLine(30, 9), white), 0, 'FIRE began a round');
  const x0 = shipX(play);
  assert.ok(x0 > px(0) + 60, `the stick held through the start flew the ship right (x ${x0})`);

  const leftFor = await hold(...drag(-stick.r, 0), 0.5);
  await gameWait(0.2);
  const left = shipX(await shoot('touch-2-dragged-left'));
  assertFlew(x0, left, -1, leftFor, 'a drag to the left flew the ship left');

  // The finger off the stick lets go of its keys: the ship stays.
  await gameWait(0.3);
  const still = shipX(await shoot('touch-3-let-go'));
  assert.ok(Math.abs(still - left) <= 2, `the ship stays once the finger is off (x ${left} to ${still})`);

  await assertFramesKeptComing();
  assert.deepEqual(errors, [], `no page errors; the page logged:\n${log.join('\n')}`);
  await page.close();
});

// A server of its own that sends no isolation headers.
function plainServe() {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', pageDir],
      { stdio: ['ignore', 'pipe', 'ignore'] });
    let out = '';
    server.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/port (\d+)/);
      if (m) resolve({ server, url: `http://127.0.0.1:${m[1]}/brevandor.html` });
    });
    server.on('exit', (code) => reject(new Error(`http.server ended (${code})`)));
  });
}

test('opened wrong, the page says what to do: a plain server, a file, no JavaScript', async () => {
  const plain = await plainServe();
  try {
    const cases = [
      ['a server without the headers', plain.url, true,
        [/make play-web/, /Cross-Origin-Opener-Policy: same-origin/, /Cross-Origin-Embedder-Policy: require-corp/]],
      ['a file', `file://${path.resolve(pageDir)}/brevandor.html`, true, [/from a file/, /make play-web/]],
      ['JavaScript off', plain.url, false, [/JavaScript: allow it for this page and reload/]],
    ];
    for (const [what, where, js, says] of cases) {
      const { page, errors, requested } = await watchedPage();
      await page.setJavaScriptEnabled(js);
      await page.goto(where);
      await sleep(500);
      const text = await page.evaluate(() => document.body.innerText);
      for (const want of says) assert.match(text, want, `${what}: the page says so`);
      assert.doesNotMatch(text, /Loading|Downloading/, `${what}: no loading for ever`);
      const shown = await page.evaluate(() => document.getElementById('screen').offsetHeight);
      assert.equal(shown, 0, `${what}: no blank canvas`);
      assert.ok(!requested.some((u) => /brevandor\.(js|wasm|data)$/.test(u)), `${what}: the game is not loaded`);
      assert.deepEqual(errors, [], `${what}: no errors`);
      await page.screenshot({ path: path.join(framesDir, `wrong-${what.replace(/ /g, '-')}.png`) });
      await page.close();
    }
  } finally {
    plain.server.kill();
  }
});
