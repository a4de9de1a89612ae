// The page as a player meets it: served by the project's own server script
// on 127.0.0.1, opened in headless Chromium, played with real key events
// (and a pad the page's Gamepad API is made to show) and read back from
// screenshots of its canvas (saved for a look).
//
//   node browser_test.mjs PAGE_DIR NODE_DIR FRAMES_DIR
//
// PAGE_DIR holds brevandor.html and serve-web (build/web); NODE_DIR the
// node_modules with puppeteer-core; FRAMES_DIR gets the screenshots.
import { spawn } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import test from 'node:test';
import assert from 'node:assert/strict';
import { decodePng } from './png.mjs';

const [pageDir, nodeDir, framesDir] = process.argv.slice(2);
if (!pageDir || !nodeDir || !framesDir) {
  console.error('usage: browser_test.mjs PAGE_DIR NODE_DIR FRAMES_DIR');
  process.exit(2);
}
const puppeteer = createRequire(path.join(path.resolve(nodeDir), 'package.json'))('puppeteer-core');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';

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

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The server script prints the page's address as its first line.
function serve() {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', [path.join(pageDir, 'serve-web'), pageDir, '--port', '0'],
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

// One browser and one server for the file's tests.
let browser, server, url;
test.before(async () => {
  mkdirSync(framesDir, { recursive: true });
  ({ server, url } = await serve());
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ['--no-sandbox', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
  });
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
  if (before) await page.evaluateOnNewDocument(before);
  await page.goto(url);
  const canvas = await page.waitForSelector('#canvas');
  await page.waitForFunction(() => (window.Module?.framesDrawn ?? 0) > 30, { timeout: 30000 });
  return {
    page,
    errors,
    log,
    async shoot(name) {
      const png = await canvas.screenshot();
      writeFileSync(path.join(framesDir, `${name}.png`), png);
      return decodePng(png);
    },
    // Held across several frames: the engine reads key state once a
    // frame, and a press and release within one frame would be missed.
    async hold(key, ms) {
      await page.keyboard.down(key);
      await sleep(ms);
      await page.keyboard.up(key);
    },
  };
}

test('the page plays: title, Space starts, arrows fly the ship, 50 frames a second', async () => {
  assert.match(url, /^http:\/\/127\.0\.0\.1:\d+\/brevandor\.html$/);
  const { page, errors, log, shoot, hold } = await openPage();
  const isolated = await page.evaluate(() => self.crossOriginIsolated);
  assert.equal(isolated, true, 'the server sends the isolation headers');

  const title = await shoot('1-title');
  assert.equal(title.width, 640);
  assert.equal(title.height, 480);
  assert.ok(countIf(title, textLine(30, 9), white) > 100, 'BREVANDOR on the title screen');
  assert.ok(countIf(title, textLine(-70, 35), white) > 300, 'the one-shot hint');
  assert.equal(countIf(title, field, star), 0, 'no starfield on the title screen');

  await hold('Space', 150);
  await sleep(700);
  const play = await shoot('2-play');
  assert.equal(countIf(play, textLine(30, 9), white), 0, 'title lines cleared');
  assert.ok(countIf(play, field, star) > 200, 'the starfield scrolls behind the play');
  const x0 = shipX(play);
  assert.ok(Math.abs(x0 - px(0)) <= 12, `the ship starts at the bottom centre (x ${x0})`);

  // 180 units a second: half a second is about 180 pixels.
  await hold('ArrowLeft', 500);
  await sleep(200);
  const left = shipX(await shoot('3-moved-left'));
  assert.ok(left > 0 && left < x0 - 100, `the ship flew left (x ${x0} to ${left})`);

  await hold('ArrowRight', 500);
  await sleep(200);
  const right = shipX(await shoot('4-moved-right'));
  assert.ok(right > left + 100, `the ship flew right (x ${left} to ${right})`);

  // Frames the game drew over a few seconds of play.
  const rate = await page.evaluate(async () => {
    const f0 = Module.framesDrawn, t0 = performance.now();
    await new Promise((r) => setTimeout(r, 3000));
    return ((Module.framesDrawn - f0) * 1000) / (performance.now() - t0);
  });
  console.error(`browser test: ${rate.toFixed(1)} frames a second`);
  assert.ok(rate >= 50, `at least 50 frames a second (${rate.toFixed(1)})`);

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
    },
    axis(a, v) {
      pad.axes[a] = v;
      pad.timestamp = performance.now();
    },
  };
  navigator.getGamepads = () => [pad, null, null, null];
}

test('a pad through the Gamepad API starts the game and flies the ship', async () => {
  const { page, errors, log, shoot } = await openPage(fakeGamepad);
  const press = async (b, ms) => {
    await page.evaluate((n) => window.testPad.press(n, true), b);
    await sleep(ms);
    await page.evaluate((n) => window.testPad.press(n, false), b);
  };
  const tilt = async (a, v, ms) => {
    await page.evaluate((n, x) => window.testPad.axis(n, x), a, v);
    await sleep(ms);
    await page.evaluate((n) => window.testPad.axis(n, 0), a);
  };

  const title = await shoot('pad-1-title');
  assert.ok(countIf(title, textLine(30, 9), white) > 100, 'BREVANDOR on the title screen');

  await press(9, 200); // Start
  await sleep(700);
  const play = await shoot('pad-2-play');
  assert.equal(countIf(play, textLine(30, 9), white), 0, 'Start began a round');
  const x0 = shipX(play);
  assert.ok(Math.abs(x0 - px(0)) <= 12, `the ship starts at the bottom centre (x ${x0})`);

  await tilt(0, -1, 500); // the left stick, full left
  await sleep(200);
  const left = shipX(await shoot('pad-3-stick-left'));
  assert.ok(left > 0 && left < x0 - 100, `the stick flew the ship left (x ${x0} to ${left})`);

  await press(15, 500); // d-pad right
  await sleep(200);
  const right = shipX(await shoot('pad-4-dpad-right'));
  assert.ok(right > left + 100, `the d-pad flew the ship right (x ${left} to ${right})`);

  const rate = await page.evaluate(async () => {
    const f0 = Module.framesDrawn, t0 = performance.now();
    await new Promise((r) => setTimeout(r, 2000));
    return ((Module.framesDrawn - f0) * 1000) / (performance.now() - t0);
  });
  console.error(`browser test with a pad: ${rate.toFixed(1)} frames a second`);
  assert.ok(rate >= 50, `at least 50 frames a second with a pad (${rate.toFixed(1)})`);

  assert.deepEqual(errors, [], `no page errors; the page logged:\n${log.join('\n')}`);
  await page.close();
});
