// The browser build played in headless Chromium: the lobby draws, level 1 is won with the keys,
// progress survives a reload, the level checker prints what the native one prints, and nothing
// on the page throws; the browser keeps its own keys, the full-screen button lies on no control at
// phone sizes, a second tab waits for the first and loses nothing, the page says so when WebGL 2 or
// the browser's storage is missing, and it installs and starts offline. Prints the page's size and
// speed figures on the way.
//   node web/test/browser_test.mjs --site build/web --native-levelcheck build/test/quarro-levelcheck --assets assets
import { chromium } from 'playwright-core';
import { createServer } from 'node:http';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { gzipSync, inflateSync } from 'node:zlib';
import { extname, join, resolve } from 'node:path';
import { findChromium, option } from './harness.mjs';

const site = resolve(option('--site', 'build/web'));
const nativeChecker = option('--native-levelcheck', '');
const assets = option('--assets', 'assets');


// A static server for the page, on a free loopback port.
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream',
                '.json': 'application/json', '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.svg': 'image/svg+xml' };
function serve() {
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = resolve(join(site, path === '/' ? 'index.html' : path));
    if (!file.startsWith(site + '/') || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
    res.end(readFileSync(file));
  });
  return new Promise((ok) => server.listen(0, '127.0.0.1', () => ok(server)));
}

// Enough of PNG to count the colours of a screenshot (8-bit RGB or RGBA, not interlaced).
function distinctColours(png) {
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < png.length) {
    const length = png.readUInt32BE(pos), type = png.toString('ascii', pos + 4, pos + 8);
    const body = png.subarray(pos + 8, pos + 8 + length);
    if (type === 'IHDR') { width = body.readUInt32BE(0); height = body.readUInt32BE(4); channels = body[9] === 6 ? 4 : 3; }
    if (type === 'IDAT') idat.push(body);
    pos += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels, rows = [];
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)], line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? line[x - channels] : 0, b = previous[x], c = x >= channels ? previous[x - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      line[x] = (line[x] + predictor) & 255;
    }
    rows.push(line);
    previous = line;
  }
  const seen = new Set();
  for (let y = 0; y < height; y += 4)
    for (let x = 0; x < width; x += 4) {
      const i = x * channels, row = rows[y];
      seen.add((row[i] << 16) | (row[i + 1] << 8) | row[i + 2]);
    }
  return seen.size;
}

const failures = [];
function check(ok, what) {
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (!ok) failures.push(what);
}

async function until(page, what, test, seconds) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    if (await test()) return true;
    await page.waitForTimeout(100);
  }
  return false;
}

// The centre of a shown game control in page pixels, or nothing.
async function control(page, path) {
  return page.evaluate((p) => {
    if (typeof Module === 'undefined' || !Module.ccall || !Module.calledRun) return null;
    const at = Module.ccall('quarro_control_at', 'string', ['string'], [p]);
    if (!at) return null;
    const [x, y, ready] = at.split(' ').map(Number);
    const canvas = Module.canvas, box = canvas.getBoundingClientRect();
    return { x: box.left + (x * box.width) / canvas.width, y: box.top + (y * box.height) / canvas.height, ready: ready === 1 };
  }, path);
}

// A control once it is shown, takes a press and has stopped moving (the level row scrolls to the
// newest level when it opens), or nothing.
async function settled(page, path, seconds = 10) {
  let at = null, previous = null;
  const ok = await until(page, path, async () => {
    previous = at;
    at = await control(page, path);
    await page.waitForTimeout(250);
    return at !== null && at.ready && previous !== null && Math.abs(at.x - previous.x) < 1 && Math.abs(at.y - previous.y) < 1;
  }, seconds);
  return ok ? at : null;
}

async function press(page, path, seconds = 10) {
  const at = await settled(page, path, seconds);
  if (!at) return false;
  // Down and up in different frames, as a finger would.
  await page.mouse.click(at.x, at.y, { delay: 150 });
  return true;
}

const levelButton = (n) => `Canvas/LevelSelection/LevelScroll/Levels/Level${n}`;
const inGame = 'Canvas/GamePanel/MenuButton';

const sceneName = (page) => page.evaluate(() =>
  typeof Module !== 'undefined' && Module.ccall && Module.calledRun ? Module.ccall('quarro_scene_name', 'string', [], []) : '');

async function toLevelSelection(page) {
  // The lobby answers a tap anywhere once it has drawn. On a busy machine the first tap can come
  // before the lobby takes input; it is tapped again only while the lobby is still the scene, so no
  // tap reaches the level selection.
  await until(page, 'first frame', () => page.evaluate(() => typeof Module !== 'undefined' && Module.quarroFirstFrame !== undefined), 30);
  await page.waitForTimeout(1500);
  const box = await page.evaluate(() => { const b = Module.canvas.getBoundingClientRect(); return { x: b.width / 2, y: b.height / 2 }; });
  for (let tap = 0; tap < 5; tap++) {
    if (await sceneName(page) !== 'lobby') break;
    if (tap > 0) console.log(`note: the lobby is tapped again (tap ${tap + 1})`);
    await page.mouse.click(box.x, box.y, { delay: 150 });
    if (await until(page, 'the lobby left', async () => (await sceneName(page)) !== 'lobby', 6)) break;
  }
  const shown = await until(page, 'level selection', async () => (await control(page, levelButton(1))) !== null, 30);
  // The row fades in and scrolls to the newest level before it takes a choice.
  await page.waitForTimeout(3000);
  return shown;
}


// Every shown game control and the page's full-screen button, in page pixels.
const controlsAndButton = (page) => page.evaluate(() => {
  const canvas = Module.canvas, box = canvas.getBoundingClientRect();
  const sx = box.width / canvas.width, sy = box.height / canvas.height;
  const controls = Module.ccall('quarro_controls', 'string', [], []).split('\n').filter(Boolean).map((line) => {
    const [x, y, w, h, ...path] = line.split(' ');
    return { left: box.left + x * sx, top: box.top + y * sy, width: w * sx, height: h * sy, path: path.join(' ') };
  });
  const b = document.getElementById('fullscreen');
  const r = b.getBoundingClientRect();
  return { controls, button: b.hidden ? null : { left: r.left, top: r.top, width: r.width, height: r.height } };
});
const overlaps = (a, b) => a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height && b.top < a.top + a.height;

// At each phone-like size the full-screen button is shown and lies on none of the game's controls.
async function fullscreenButtonApart(page, where) {
  for (const [width, height] of [[390, 844], [844, 390], [320, 480], [1000, 300]]) {
    await page.setViewportSize({ width, height });
    await until(page, 'resized', () => page.evaluate((w) => Module.canvas.clientWidth === w, width), 10);
    await page.waitForTimeout(2500); // the game lays out again and the page moves its button
    const { controls, button } = await controlsAndButton(page);
    const under = button ? controls.filter((c) => overlaps(c, button)).map((c) => c.path) : [];
    check(button !== null && controls.length > 0 && under.length === 0,
          `${where} at ${width}x${height}: the full-screen button is shown apart from all ${controls.length} controls` +
          (button ? '' : ' (it is hidden)') + (under.length ? ' (it lies on ' + under.join(', ') + ')' : ''));
  }
  await page.setViewportSize({ width: 1280, height: 720 });
  await page.waitForTimeout(1500);
}

// The full path of the shown control whose path ends so, or nothing.
async function controlEnding(page, suffix) {
  const { controls } = await controlsAndButton(page);
  const found = controls.find((c) => c.path.endsWith(suffix));
  return found ? found.path : null;
}
const shown = (page, path) => page.evaluate((p) => Module.ccall('quarro_shown', 'number', ['string'], [p]) === 1, path);

// Opens the level selection's menu and its settings page; the music switch's path, or nothing.
async function openSettings(page) {
  const menu = await controlEnding(page, 'LevelSelection/MenuButton');
  if (!menu || !(await press(page, menu))) return null;
  await page.waitForTimeout(1500);
  const settings = await controlEnding(page, '/ButtonSettings');
  if (!settings || !(await press(page, settings))) return null;
  await page.waitForTimeout(1500);
  return controlEnding(page, '/ButtonMusic');
}

// A page of the game that waits for another tab: it says so, and its game has not started.
const waitsForOtherTab = (page) => page.evaluate(() => {
  const notice = document.getElementById('notice');
  return !notice.hidden && /another tab/.test(notice.textContent) && !(typeof Module !== 'undefined' && Module.calledRun);
});

async function newGamePage(context, url) {
  const page = await context.newPage();
  page.on('pageerror', (e) => pageErrors.push('exception: ' + e.message));
  if (process.env.QUARRO_WEB_LOG) page.on('console', (m) => console.log('  page: ' + m.text()));
  await page.goto(url);
  return page;
}
const pageErrors = [];

// Makes the page believe its tab was hidden or shown again.
const setHiddenOn = (page, hidden) => page.evaluate((h) => {
  Object.defineProperty(document, 'hidden', { value: h, configurable: true });
  Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
  document.dispatchEvent(new Event('visibilitychange'));
}, hidden);

const server = await serve();
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({
  executablePath: findChromium(),
  // Software WebGL, and none of the browser's own network traffic on a closed machine.
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
         '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic'],
});
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const page = await context.newPage();
  page.on('pageerror', (e) => pageErrors.push('exception: ' + e.message));
  page.on('console', (m) => { if (m.type() === 'error') pageErrors.push('console: ' + m.text()); });
  page.on('crash', () => pageErrors.push('the page crashed'));
  if (process.env.QUARRO_WEB_LOG) page.on('console', (m) => console.log('  page: ' + m.text()));

  // Size of what a player downloads.
  const wasm = readFileSync(join(site, 'quarro.wasm'));
  const download = ['index.html', 'quarro.js', 'quarro.wasm', 'quarro.data'].reduce((n, f) => n + statSync(join(site, f)).size, 0);
  console.log(`figure: wasm ${(wasm.length / 1e6).toFixed(2)} MB (gzip ${(gzipSync(wasm, { level: 9 }).length / 1e6).toFixed(2)} MB), download ${(download / 1e6).toFixed(2)} MB`);

  await page.goto(base);
  check(await toLevelSelection(page), 'the lobby leads to the level selection');
  const firstFrame = await page.evaluate(() => Module.quarroFirstFrame);
  console.log(`figure: navigation to the lobby's first frame ${Math.round(firstFrame)} ms`);
  const shot = await page.screenshot();
  check(distinctColours(shot) > 20, 'the level selection is drawn (not a blank canvas)');

  const before = await page.evaluate(() => Module.ccall('quarro_frame_count', 'number', [], []));
  await page.waitForTimeout(3000);
  const after = await page.evaluate(() => Module.ccall('quarro_frame_count', 'number', [], []));
  console.log(`figure: level selection ${((after - before) / 3).toFixed(1)} fps at 1280x720`);

  // A hidden tab stops the game's clock, and it runs again when the tab is back.
  const gameTime = () => page.evaluate(() => Module.ccall('quarro_game_time', 'number', [], []));
  const setHidden = (hidden) => setHiddenOn(page, hidden);
  await setHidden(true);
  await page.waitForTimeout(300);
  const hiddenAt = await gameTime();
  await page.waitForTimeout(1500);
  const stillHidden = await gameTime();
  await setHidden(false);
  await page.waitForTimeout(1500);
  const shownAgain = await gameTime();
  check(stillHidden - hiddenAt < 0.05 && shownAgain - stillHidden > 0.5,
        `the game's clock stops while the tab is hidden (${hiddenAt.toFixed(2)} → ${stillHidden.toFixed(2)} → ${shownAgain.toFixed(2)} s)`);

  // Level 2 is locked on a fresh page: its button takes no press, and a tap on it opens nothing.
  await settled(page, levelButton(1));
  const locked = await control(page, levelButton(2));
  check(locked !== null && !locked.ready, 'level 2 is shown locked on a fresh page');
  if (locked) await page.mouse.click(locked.x, locked.y, { delay: 150 });
  await page.waitForTimeout(1500);
  check((await control(page, inGame)) === null, 'a tap on the locked level opens nothing');

  // Level 1 by its button and the arrow keys.
  check(await press(page, levelButton(1)), 'the level 1 button is pressed');
  check(await until(page, 'game panel', async () => (await control(page, inGame)) !== null, 10), 'level 1 opens');
  await page.waitForTimeout(4000);
  await page.keyboard.press('Enter'); // past the level's introduction
  await page.waitForTimeout(1500);
  for (const key of ['ArrowRight', 'ArrowRight', 'ArrowDown', 'ArrowDown', 'ArrowLeft', 'ArrowLeft']) {
    await page.keyboard.press(key);
    await page.waitForTimeout(1200);
  }
  await page.screenshot({ path: join(site, '..', 'web-after-moves.png') });
  await page.waitForTimeout(4000); // the win, its store write and the copy to the browser's storage

  await page.reload();
  check(await toLevelSelection(page), 'after a reload the lobby leads to the level selection again');
  check(await press(page, levelButton(2)), 'the level 2 button is pressed after the reload');
  await page.screenshot({ path: join(site, '..', 'web-after-reload.png') });
  check(await until(page, 'game panel', async () => (await control(page, inGame)) !== null, 10),
        'level 2 opens after the reload: the win of level 1 was kept');
  await page.waitForTimeout(3000);
  await page.screenshot({ path: join(site, '..', 'web-level2.png') });


  // The browser's own keys are the browser's: the page cancels none of them, while the game's keys
  // go to the game only while its canvas has the focus. (Chromium does not run its own shortcuts for
  // keys sent by a test driver, so the test reads whether the page cancelled each one: an
  // uncancelled F5 is what lets the browser reload.)
  await page.evaluate(() => {
    window.quarroKeys = [];
    // Read once the key has gone everywhere it goes (the page stops the browser's keys on their way).
    window.addEventListener('keydown', (e) => {
      if (['Control', 'Shift', 'Alt', 'Meta'].includes(e.key)) return;
      const entry = { key: e.key, ctrl: e.ctrlKey, cancelled: null };
      window.quarroKeys.push(entry);
      setTimeout(() => { entry.cancelled = e.defaultPrevented; }, 0);
    }, true);
  });
  const browserKeys = ['F5', 'Control+r', 'Control+Equal', 'Control+Minus', 'Control+0', 'F11', 'Control+f'];
  for (const key of browserKeys) await page.keyboard.press(key);
  await page.keyboard.press('ArrowLeft');
  await page.evaluate(() => document.activeElement && document.activeElement.blur());
  await page.keyboard.press('ArrowLeft');
  await page.evaluate(() => Module.canvas.focus());
  await page.waitForTimeout(200);
  const keys = await page.evaluate(() => window.quarroKeys);
  const browserOnes = keys.slice(0, browserKeys.length);
  check(keys.length === browserKeys.length + 2 && browserOnes.every((k) => !k.cancelled),
        'F5, Ctrl+R, Ctrl+plus/minus/0, F11 and Ctrl+F are left to the browser' +
        (browserOnes.some((k) => k.cancelled) ? ': cancelled ' + browserOnes.filter((k) => k.cancelled).map((k) => (k.ctrl ? 'Ctrl+' : '') + k.key).join(', ') : ''));
  const [focused, unfocused] = keys.slice(browserKeys.length);
  check(focused && focused.cancelled && unfocused && !unfocused.cancelled,
        'an arrow key goes to the game while the canvas has the focus, and to the page when it has not');

  // The full-screen button in level 2, where the joystick may show, and in the level selection.
  await fullscreenButtonApart(page, 'level 2');

  // Two tabs. The older tab plays; a newer one says the game is open in another tab and writes
  // nothing, even when it is hidden; once the older closes, the newer starts by itself from what
  // the older kept (the win of level 1 and a switched-off music).
  await page.goto(base);
  check(await toLevelSelection(page), 'the older tab is back in the level selection');
  const second = await newGamePage(context, base);
  check(await until(second, 'waiting', () => waitsForOtherTab(second), 20), 'a second tab says the game is open in another tab, and waits');
  await setHiddenOn(second, true);
  await setHiddenOn(second, false);
  const music = await openSettings(page);
  check(music !== null, 'the older tab opens its settings');
  const musicOff = music ? await shown(page, music + '/Cross') : false;
  if (music && !musicOff) await press(page, music);
  await page.waitForTimeout(2000);
  check(music !== null && (await shown(page, music + '/Cross')), 'the older tab switches the music off');
  await page.close();
  check(await toLevelSelection(second), 'when the older tab closes, the newer one starts the game by itself');
  const unlocked = await settled(second, levelButton(2));
  check(unlocked !== null && unlocked.ready, 'the newer tab finds level 1 won by the older one');
  await fullscreenButtonApart(second, 'the level selection');
  const secondMusic = await openSettings(second);
  check(secondMusic !== null && (await shown(second, secondMusic + '/Cross')), 'the newer tab finds the music switched off by the older one');

  // The other order: the newer of two tabs closes first, and then the older one writes a setting;
  // a later page finds both the win and that setting.
  const third = await newGamePage(context, base);
  check(await until(third, 'waiting', () => waitsForOtherTab(third), 20), 'a third tab waits for the one playing');
  await setHiddenOn(third, true);
  await third.close();
  if (secondMusic) await press(second, secondMusic);
  await second.waitForTimeout(2000);
  check(secondMusic !== null && !(await shown(second, secondMusic + '/Cross')), 'the playing tab switches the music back on');
  await second.close();
  const fourth = await newGamePage(context, base);
  check(await toLevelSelection(fourth), 'a later tab starts the game');
  const stillUnlocked = await settled(fourth, levelButton(2));
  const fourthMusic = await openSettings(fourth);
  check(stillUnlocked !== null && stillUnlocked.ready && fourthMusic !== null && !(await shown(fourth, fourthMusic + '/Cross')),
        'after both orders of closing, the win of level 1 and the last music setting are kept');

  // Installable: the manifest parses and names its icons, the service worker is active after the
  // first load, and with the network cut the page reloads into the lobby.
  const manifest = await fourth.evaluate(async () => {
    const link = document.querySelector('link[rel=manifest]');
    const body = await (await fetch(link.href)).json();
    const icons = await Promise.all(body.icons.map(async (i) => ({ sizes: i.sizes, ok: (await fetch(new URL(i.src, link.href))).ok })));
    return { name: body.name, display: body.display, icons };
  });
  check(manifest.name === 'Quarro' && ['fullscreen', 'standalone'].includes(manifest.display) &&
        ['192x192', '512x512'].every((s) => manifest.icons.some((i) => i.sizes === s && i.ok)),
        'the manifest parses and its 192 and 512 px icons are there');
  const favicon = await fourth.evaluate(async () => (await fetch(document.querySelector('link[rel=icon]').href)).ok);
  check(favicon, 'the page has a favicon');
  const worker = await fourth.evaluate(async () => {
    const registration = await navigator.serviceWorker.ready;
    return registration.active ? registration.active.state : null;
  });
  check(worker === 'activated', 'the service worker is active after the first load');
  await context.setOffline(true);
  await fourth.reload();
  check(await toLevelSelection(fourth), 'with the network cut the page reloads and reaches the level selection');
  await context.setOffline(false);
  await fourth.close();


  // Without WebGL 2 the page says so in words, in the player's language when it has one.
  const noGl = await chromium.launch({ executablePath: findChromium(),
    args: ['--disable-webgl', '--disable-3d-apis', '--disable-background-networking', '--disable-component-update', '--no-first-run'] });
  try {
    const glPage = await (await noGl.newContext({ locale: 'de-DE' })).newPage();
    await glPage.goto(base);
    const said = await until(glPage, 'no WebGL notice', () => glPage.evaluate(() =>
      !document.getElementById('notice').hidden && /WebGL 2/.test(document.getElementById('notice').textContent) &&
      /Browser/.test(document.getElementById('notice').textContent) && document.documentElement.lang === 'de'), 20);
    check(said, 'without WebGL 2 the page says the game cannot draw here (in German for a German browser)');
  } finally {
    await noGl.close();
  }

  // With the browser's storage refused the game still plays, and the page says that progress will
  // not be kept.
  const refused = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  await refused.addInitScript(() => {
    IDBFactory.prototype.open = function () { throw new DOMException('The user denied permission to access the database.', 'SecurityError'); };
  });
  const refusedPage = await refused.newPage();
  await refusedPage.goto(base);
  check(await toLevelSelection(refusedPage), 'with the storage refused the game still reaches the level selection');
  const banner = await refusedPage.evaluate(() => !document.getElementById('banner').hidden && document.getElementById('banner').textContent);
  check(typeof banner === 'string' && /progress will not be kept/.test(banner), 'with the storage refused the page says progress will not be kept');
  await refused.close();

  check(pageErrors.length === 0, 'nothing on the page failed' + (pageErrors.length ? ': ' + pageErrors.join(' | ') : ''));

  // The level checker in the browser and natively print the same report.
  if (nativeChecker) {
    const lines = [];
    let exit = null;
    const checkPage = await context.newPage();
    checkPage.on('console', (m) => {
      const text = m.text();
      const match = /^levelcheck exit (\d+)$/.exec(text);
      if (match) exit = Number(match[1]);
      else lines.push(text);
    });
    await checkPage.goto(base + 'levelcheck.html');
    await until(checkPage, 'level check', async () => exit !== null, 120);
    let native = '', nativeExit = 0;
    try {
      native = execFileSync(nativeChecker, ['--assets', assets], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
    } catch (e) {
      native = e.stdout || '';
      nativeExit = e.status;
    }
    // The page reads the assets from /assets, the native checker from the folder given: a line that names
    // a level file (a warning, a failure) names it under each one's own folder.
    const nativeFolder = assets.replace(/\/+$/, '');
    const browserReport = lines.join('\n').trim().replace(/ \/assets\//g, ' ' + nativeFolder + '/');
    const nativeReport = native.trim();
    check(exit === nativeExit && browserReport === nativeReport,
          `the level checker's report in the browser equals the native one (exit ${exit} / ${nativeExit})`);
    if (browserReport !== nativeReport) console.log('--- browser\n' + browserReport + '\n--- native\n' + nativeReport);
  }
} finally {
  await browser.close();
  server.close();
}
if (failures.length) {
  console.log(`browser test: ${failures.length} failed`);
  process.exit(1);
}
console.log('browser test: passed');
