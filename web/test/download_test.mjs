// The page's first download and its keyboard play in headless Chromium: web/serve.py sends the
// precompressed copies by Accept-Encoding, everything until the lobby shows stays under 1.5 MB on the wire,
// the loading screen counts over all of it, the intro clips arrive only when a level plays one, and
// level 2's walk-through is finished by the keyboard alone. Prints the sizes on the way.
//   node web/test/download_test.mjs --site build/web
import { chromium } from 'playwright-core';
import { spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { get } from 'node:http';
import { brotliDecompressSync, gunzipSync, gzipSync, brotliCompressSync, constants } from 'node:zlib';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { findChromium, option } from './harness.mjs';

const site = resolve(option('--site', 'build/web'));
const serveScript = resolve(dirname(fileURLToPath(import.meta.url)), '..', 'serve.py');
const firstDownloadLimit = 1.5e6;


const failures = [];
function check(ok, what) {
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (!ok) failures.push(what);
}
const mb = (n) => (n / 1e6).toFixed(2) + ' MB';

// web/serve.py on a free loopback port; its first line is the address.
function startServer() {
  const child = spawn('/usr/bin/python3', [serveScript, '--port', '0', '--bind', '127.0.0.1', '--directory', site],
                      { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((ok, fail) => {
    let out = '';
    child.on('exit', (code) => fail(new Error(`web/serve.py stopped (exit ${code}): ${out}`)));
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const match = /http:\/\/[\d.]+:\d+\//.exec(out);
      if (match) ok({ child, base: match[0] });
    });
  });
}

function fetchRaw(url, acceptEncoding) {
  return new Promise((ok, fail) => {
    const headers = acceptEncoding === null ? {} : { 'Accept-Encoding': acceptEncoding };
    get(url, { headers }, (res) => {
      const parts = [];
      res.on('data', (c) => parts.push(c));
      res.on('end', () => ok({ status: res.statusCode, headers: res.headers, body: Buffer.concat(parts) }));
    }).on('error', fail);
  });
}

async function until(page, test, seconds) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    if (await test()) return true;
    await page.waitForTimeout(100);
  }
  return false;
}

const sceneName = (page) => page.evaluate(() =>
  typeof Module !== 'undefined' && Module.ccall && Module.calledRun ? Module.ccall('quarro_scene_name', 'string', [], []) : '');
// Whether a game control is shown (and, as the second value, takes a press).
const control = (page, path) => page.evaluate((p) => {
  if (typeof Module === 'undefined' || !Module.ccall || !Module.calledRun) return null;
  const at = Module.ccall('quarro_control_at', 'string', ['string'], [p]);
  return at ? { ready: at.split(' ')[2] === '1' } : null;
}, path);
const shown = async (page, path) => (await control(page, path)) !== null;
// Presses `key` every two seconds until `test` holds (a level's introduction waits for a key).
async function pressUntil(page, key, test, seconds) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    if (await until(page, test, 2)) return true;
    await page.keyboard.press(key);
  }
  return false;
}
const levelButton = (n) => `Canvas/LevelSelection/LevelScroll/Levels/Level${n}`;
const hand = (name) => `Canvas/TutorialPanel/SecondTutorialLevel/${name}`;

const { child: server, base } = await startServer();
const browser = await chromium.launch({
  executablePath: findChromium(),
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
         '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic'],
});
try {
  // ---- The server: each encoding by Accept-Encoding, with the headers that go with it ----
  const files = [['index.html', 'text/html'], ['quarro.js', 'text/javascript'], ['quarro.wasm', 'application/wasm'],
                 ['quarro.data', 'application/octet-stream']];
  const asked = [['br, gzip, deflate', 'br'], ['gzip, deflate', 'gzip'], ['br;q=0, gzip', 'gzip'],
                 ['identity', undefined], [null, undefined], ['*', 'br']];
  for (const [file, type] of files) {
    const original = readFileSync(join(site, file));
    for (const [accept, encoding] of asked) {
      const res = await fetchRaw(base + file, accept);
      const body = encoding === 'br' ? brotliDecompressSync(res.body) : encoding === 'gzip' ? gunzipSync(res.body) : res.body;
      check(res.status === 200 && res.headers['content-encoding'] === encoding && res.headers['content-type'].startsWith(type) &&
            res.headers.vary === 'Accept-Encoding' && Number(res.headers['content-length']) === res.body.length &&
            body.equals(original),
            `${file} asked ${accept === null ? 'with no Accept-Encoding' : `with Accept-Encoding "${accept}"`} comes ${encoding || 'as it is'} as ${res.headers['content-type']}`);
    }
  }
  const clipFile = 'clips/Videos/2.ogv';
  const clip = await fetchRaw(base + clipFile, 'br, gzip');
  check(clip.status === 200 && clip.headers['content-encoding'] === undefined && clip.headers['content-type'] === 'video/ogg' &&
        clip.body.equals(readFileSync(join(site, clipFile))), 'a clip is sent as it is (it does not compress)');
  for (const bad of ['nothing.js', '..%2F..%2Fetc%2Fpasswd', '%2E%2E/run.sh'])
    check((await fetchRaw(base + bad, 'br')).status === 404, `${bad} is not served`);

  // The sizes of the first download: as served before the copies existed, and each encoding.
  const first = ['index.html', 'quarro.js', 'quarro.wasm', 'quarro.data'];
  const sum = (f) => first.reduce((n, name) => n + f(readFileSync(join(site, name))), 0);
  const plain = sum((b) => b.length);
  const gzip = sum((b) => gzipSync(b, { level: 9 }).length);
  const brotli = sum((b) => brotliCompressSync(b, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length);
  console.log(`figure: first download ${mb(plain)} uncompressed, ${mb(gzip)} gzip, ${mb(brotli)} brotli (clips fetched later)`);

  // ---- The page: what crosses the wire until the lobby shows ----
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const page = await context.newPage();
  const pageErrors = [], gameLog = [];
  page.on('pageerror', (e) => pageErrors.push('exception: ' + e.message));
  page.on('console', (m) => {
    if (m.type() === 'error') pageErrors.push('console: ' + m.text());
    else gameLog.push(m.text());
    if (process.env.QUARRO_WEB_LOG) console.log('  page: ' + m.text());
  });
  page.on('crash', () => pageErrors.push('the page crashed'));
  // Every text the loading screen shows.
  await page.addInitScript(() => {
    window.quarroStatusSeen = [];
    new MutationObserver(() => {
      const status = document.getElementById('status');
      const text = status ? status.textContent : null;
      if (text !== null && window.quarroStatusSeen[window.quarroStatusSeen.length - 1] !== text) window.quarroStatusSeen.push(text);
    }).observe(document, { subtree: true, childList: true, characterData: true });
  });
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  const requests = new Map();
  cdp.on('Network.requestWillBeSent', (e) => requests.set(e.requestId, { url: e.request.url, bytes: 0, done: false }));
  cdp.on('Network.responseReceived', (e) => {
    const r = requests.get(e.requestId);
    if (r) r.encoding = Object.entries(e.response.headers).find(([k]) => k.toLowerCase() === 'content-encoding')?.[1];
  });
  cdp.on('Network.loadingFinished', (e) => {
    const r = requests.get(e.requestId);
    if (r) { r.bytes = e.encodedDataLength; r.done = true; }
  });

  await page.goto(base);
  const lobby = await until(page, async () =>
    (await page.evaluate(() => typeof Module !== 'undefined' && Module.quarroFirstFrame !== undefined)) && (await sceneName(page)) === 'lobby', 60);
  check(lobby, 'the lobby shows');
  const atLobby = [...requests.values()].filter((r) => r.done);
  const wire = atLobby.reduce((n, r) => n + r.bytes, 0);
  for (const r of atLobby) console.log(`  ${r.url.replace(base, '') || 'index.html'}: ${r.bytes} bytes on the wire${r.encoding ? ' (' + r.encoding + ')' : ''}`);
  console.log(`figure: on the wire until the lobby shows ${mb(wire)} in ${atLobby.length} requests`);
  check(wire > 0 && wire <= firstDownloadLimit, `the first download is at most ${mb(firstDownloadLimit)} on the wire (${mb(wire)})`);
  check(atLobby.filter((r) => /\.(wasm|data|js)$/.test(r.url)).every((r) => r.encoding === 'br'),
        'the code and the packed assets came brotli-compressed');
  check(!atLobby.some((r) => r.url.includes('/clips/')), 'no clip is fetched before a level needs one');

  const statuses = await page.evaluate(() => window.quarroStatusSeen);
  const percents = statuses.map((t) => /(\d+)%/.exec(t)).filter(Boolean).map((m) => Number(m[1]));
  const download = await page.evaluate(() => Module.quarroDownload);
  console.log(`figure: the loading screen counted ${percents.join(' ')} %`);
  check(download && download.fraction === 1 && download.sizes.wasm > 0 && download.sizes.data > 0 &&
        percents.length > 0 && percents.every((p, i) => i === 0 || p >= percents[i - 1]),
        'the loading screen counts up over the code and the packed assets and comes to the end');

  // ---- Keyboard only: the lobby, level 1, then level 2 and its walk-through ----
  const key = async (name, wait = 400) => { await page.keyboard.press(name); await page.waitForTimeout(wait); };
  await page.waitForTimeout(1500);
  for (let i = 0; i < 5 && (await sceneName(page)) === 'lobby'; i++) await key('Enter', 1500);
  check(await until(page, () => shown(page, levelButton(1)), 30), 'Return leaves the lobby for the level selection');
  await page.waitForTimeout(3000);
  await key('Enter', 4000); // the newest open level: 1
  await key('Enter', 1500); // past its introduction
  const clipRequests = () => [...requests.values()].filter((r) => r.url.includes('/clips/'));
  const clipsDuringLevel1 = clipRequests().length;
  for (const k of ['ArrowRight', 'ArrowRight', 'ArrowDown', 'ArrowDown', 'ArrowLeft', 'ArrowLeft']) await key(k, 1200);
  // The win fades to level 2, which brings a new piece and opens its intro clip.
  const clipArrived = await pressUntil(page, 'Enter', async () => clipRequests().some((r) => r.url.endsWith('/clips/Videos/2.ogv') && r.done), 30);
  check(clipsDuringLevel1 === 0 && clipArrived, 'level 1 is won by the keys, and level 2 fetches its intro clip when it opens');
  await page.waitForTimeout(3000);
  const complaints = () => gameLog.filter((l) => l.includes('video:'));
  check(complaints().length === 0, 'the clip was read without a complaint' + (complaints().length ? ': ' + complaints().join(' | ') : ''));
  await page.screenshot({ path: join(site, '..', 'web-download-clip.png') });
  await key('Escape', 4000); // closes the clip
  check(!(await shown(page, 'Canvas/IntroVideo/VideoPanel/CloseButton')) && !(await shown(page, 'Canvas/Menu/MainMenu/ButtonClose')),
        'Escape closes the clip (and opens no menu)');
  for (const k of ['ArrowDown', 'ArrowRight', 'ArrowUp']) await key(k, 1200);
  check(await until(page, () => shown(page, hand('MenuButtonHand')), 10), 'the walk-through points at the menu button');
  await page.screenshot({ path: join(site, '..', 'web-download-walkthrough.png') });
  await key('Escape', 1500);
  check(await until(page, () => shown(page, hand('SettingsButtonHand')), 5), 'Escape opens the menu and the hand points at the settings');
  await key('Enter', 1500);
  check(await until(page, () => shown(page, hand('JoystickButtonHand')), 5), 'Return opens the settings and the hand points at the switch');
  await key('Enter', 1500);
  check(!(await shown(page, hand('JoystickButtonHand'))), 'Return turns the joystick on');
  await key('Escape', 1500);
  check(await until(page, async () => !(await control(page, 'Canvas/TutorialPanel/SecondTutorialLevel'))?.ready, 5) &&
        await shown(page, 'Canvas/GamePanel/MenuButton'), 'Escape closes the menu and the walk-through lets go');
  for (const k of ['ArrowDown', 'ArrowRight', 'ArrowDown', 'ArrowLeft', 'ArrowLeft']) await key(k, 1200);
  await page.waitForTimeout(4000);
  await page.screenshot({ path: join(site, '..', 'web-download-level2.png') });
  // The win is kept: after a reload the level selection has level 3 open (reached by keys again).
  await page.reload();
  check(await until(page, async () => (await sceneName(page)) === 'lobby', 60), 'the lobby shows again after a reload');
  await page.waitForTimeout(1500);
  for (let i = 0; i < 5 && (await sceneName(page)) === 'lobby'; i++) await key('Enter', 1500);
  check(await until(page, async () => (await control(page, levelButton(3)))?.ready === true, 30),
        'level 2 was won by the keys: level 3 is open');

  // A clip that takes its time does not hold the game up, and one that cannot be fetched is skipped with
  // a log line. Level 2 is opened straight from the address, with its clip held back by the test.
  for (const [what, answer] of [['slow', { status: 200, wait: 3000 }], ['missing', { status: 404, wait: 0 }]]) {
    // No service worker here: the test's own answer for the clip must be the one the game gets, and a
    // worker that has taken the page over fetches past the test's route.
    const other = await browser.newContext({ viewport: { width: 1280, height: 720 }, serviceWorkers: 'block' });
    const tab = await other.newPage();
    const log = [];
    tab.on('console', (m) => log.push(m.text()));
    tab.on('pageerror', (e) => pageErrors.push(`${what} clip: exception: ${e.message}`));
    let asked = null;
    await tab.route('**/clips/**', async (route) => {
      asked = Date.now();
      await new Promise((ok) => setTimeout(ok, answer.wait));
      if (answer.status === 200) await route.continue();
      else await route.fulfill({ status: answer.status, body: 'no clip here' });
    });
    await tab.goto(base + '?args=--level%202');
    const frames = () => tab.evaluate(() => Module.ccall('quarro_frame_count', 'number', [], []));
    await until(tab, async () => (await tab.evaluate(() => typeof Module !== 'undefined' && Module.quarroFirstFrame !== undefined)), 60);
    await pressUntil(tab, 'Enter', async () => asked !== null, 30);
    const atAsk = asked !== null ? await frames() : 0;
    await tab.waitForTimeout(2000);
    const drawn = asked !== null ? (await frames()) - atAsk : 0;
    const line = await until(tab, async () => answer.status === 200 || log.some((l) => l.includes('cannot fetch clips/Videos/2.ogv')), 10);
    await tab.waitForTimeout(4000);
    const complained = log.filter((l) => l.includes('video:'));
    if (answer.status === 200) {
      check(asked !== null && drawn > 10 && complained.length === 0,
            `a slow clip: the game drew ${drawn} frames while it came, then read it without a complaint`);
    } else {
      check(asked !== null && drawn > 10 && line && complained.some((l) => l.includes('the server answered 404')),
            `a missing clip is skipped with a log line (${complained.join(' | ')}) and the game goes on`);
      await tab.screenshot({ path: join(site, '..', 'web-download-missing-clip.png') });
    }
    await other.close();
  }

  check(pageErrors.length === 0, 'nothing on the page failed' + (pageErrors.length ? ': ' + pageErrors.join(' | ') : ''));
} finally {
  await browser.close();
  server.kill();
}
if (failures.length) {
  console.log(`download test: ${failures.length} failed`);
  process.exit(1);
}
console.log('download test: passed');
