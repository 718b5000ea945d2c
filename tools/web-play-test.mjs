// Plays the web build's page in headless Chromium as a phone would: a
// 393x852 screen at 2.75 device pixels per CSS pixel, touch only, driven
// through the DevTools protocol (node's own WebSocket; no npm package).
//
//   node --experimental-websocket tools/web-play-test.mjs PAGE_DIR [--shots DIR]
//   node --experimental-websocket tools/web-play-test.mjs PAGE_DIR --frame-times LEVEL,LEVEL...
//
// Checks: the page is under 3 MB gzipped; it loads and draws its first
// frame within 3 s; the canvas
// is the screen's size in device pixels; a hold and release on the
// motorcycle level launches the bike (its rider's ragdoll on the timeline);
// the menu button opens the level menu and a tap on a row starts that level;
// a screenshot is not blank; every level opens, takes a touch and draws.
// Exits non-zero on the first failure.
// CHROMIUM names the browser when it is not `chromium` on PATH.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { serve } from './web-serve.mjs';

const args = process.argv.slice(2);
const pageDir = args.find((a) => !a.startsWith('--'));
const shotsAt = args.includes('--shots') ? args[args.indexOf('--shots') + 1] : null;
// Instead of the checks: each level's frame times, untouched, over 5 s.
const timed = args.includes('--frame-times') ? args[args.indexOf('--frame-times') + 1].split(',') : null;
if (!pageDir || !fs.existsSync(path.join(pageDir, 'index.html'))) {
  console.error('usage: node --experimental-websocket tools/web-play-test.mjs PAGE_DIR [--shots DIR]');
  process.exit(2);
}
if (typeof WebSocket === 'undefined') {
  console.error('web-play-test: this node has no WebSocket (node 20: pass --experimental-websocket)');
  process.exit(2);
}

const PHONE = { width: 393, height: 852, deviceScaleFactor: 2.75, mobile: true };
// --scale N: another pixel ratio (frame times at fewer pixels).
if (args.includes('--scale')) PHONE.deviceScaleFactor = Number(args[args.indexOf('--scale') + 1]);
const SCENE = { x: 540, y: 960 };  // the game's screen, in scene pixels

let passed = 0, failed = 0;
function check(ok, what, detail = '') {
  if (ok) ++passed; else ++failed;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? ' (' + detail + ')' : ''}`);
  if (!ok) throw new Error(what);
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch { /* next */ }
  }
  throw new Error('no chromium on PATH (apt-get install chromium, or set CHROMIUM)');
}

// The DevTools protocol over one WebSocket, flat sessions.
class Cdp {
  constructor(url) {
    this.ws = new WebSocket(url);
    this.next = 1;
    this.waiting = new Map();
    this.listeners = [];
    this.ws.onmessage = (m) => {
      const msg = JSON.parse(m.data);
      if (msg.id && this.waiting.has(msg.id)) {
        const { resolve, reject } = this.waiting.get(msg.id);
        this.waiting.delete(msg.id);
        if (msg.error) reject(new Error(msg.error.message)); else resolve(msg.result);
      } else if (msg.method) {
        for (const l of this.listeners) l(msg);
      }
    };
  }
  open() {
    return new Promise((resolve, reject) => {
      this.ws.onopen = resolve;
      this.ws.onerror = () => reject(new Error('cannot reach the DevTools endpoint'));
    });
  }
  send(method, params = {}, sessionId) {
    const id = this.next++;
    this.ws.send(JSON.stringify({ id, method, params, sessionId }));
    return new Promise((resolve, reject) => this.waiting.set(id, { resolve, reject }));
  }
  on(fn) { this.listeners.push(fn); }
  close() { this.ws.close(); }
}

// Decodes an 8-bit RGB or RGBA PNG, as Chromium writes them.
function decodePng(buf) {
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString('ascii', pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || data[12] !== 0) throw new Error('PNG not 8-bit or interlaced');
      channels = { 2: 3, 6: 4 }[data[9]];
      if (!channels) throw new Error('PNG colour type ' + data[9]);
    } else if (type === 'IDAT') {
      idat.push(data);
    }
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const f = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? out[y * stride + x - channels] : 0;
      const b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? out[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (f === 1) v += a;
      else if (f === 2) v += b;
      else if (f === 3) v += (a + b) >> 1;
      else if (f === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[y * stride + x] = v & 255;
    }
  }
  return { width, height, channels, pixels: out };
}

// Distinct colours (to 4 bits a channel) over a grid of the picture, and
// the share of the most common one.
function colourSpread(png) {
  const counts = new Map();
  let n = 0;
  for (let y = 0; y < png.height; y += 7)
    for (let x = 0; x < png.width; x += 7) {
      const i = (y * png.width + x) * png.channels;
      const key = (png.pixels[i] >> 4) << 8 | (png.pixels[i + 1] >> 4) << 4 | png.pixels[i + 2] >> 4;
      counts.set(key, (counts.get(key) || 0) + 1);
      ++n;
    }
  return { distinct: counts.size, top: Math.max(...counts.values()) / n };
}

// Scene pixels (origin bottom left) to the page's CSS pixels, as the game
// maps its screen into the window: scaled to the height, centred across.
function sceneToCss(p, css) {
  const scale = css.height / SCENE.y;
  const left = 0.5 * (css.width - SCENE.x * scale);
  return { x: css.left + left + p.x * scale, y: css.top + (SCENE.y - p.y) * scale };
}

async function main() {
  const server = await serve(pageDir, { host: '127.0.0.1', port: 0 });
  const base = `http://127.0.0.1:${server.address().port}/`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'web-play-test-'));
  const flags = [
    '--headless', '--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--remote-debugging-port=0',
    `--user-data-dir=${profile}`, '--no-first-run', '--no-default-browser-check',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--disable-quic',
    // A hidden headless page must still get its frames.
    '--disable-renderer-backgrounding', '--disable-background-timer-throttling',
    'about:blank',
  ];
  // Chromium refuses to start as root with its sandbox; nobody else loses it.
  if (process.getuid?.() === 0) flags.unshift('--no-sandbox');
  const browser = spawn(findChromium(), flags, { stdio: ['ignore', 'ignore', 'pipe'] });
  const exited = new Promise((resolve) => browser.on('exit', resolve));
  const cleanup = async () => {
    // Asked to close first, so that its helper processes are gone too
    // before its profile folder goes.
    browser.kill('SIGTERM');
    const hard = setTimeout(() => browser.kill('SIGKILL'), 5000);
    await exited;
    clearTimeout(hard);
    server.close();
    // Its last helpers may still be writing there for a moment.
    for (let i = 0; ; ++i) {
      try {
        fs.rmSync(profile, { recursive: true, force: true });
        break;
      } catch (e) {
        if (i === 20) { console.warn(`web-play-test: left ${profile}: ${e.message}`); break; }
        await sleep(250);
      }
    }
  };
  try {
    const endpoint = await new Promise((resolve, reject) => {
      let text = '';
      const timer = setTimeout(() => reject(new Error('chromium did not start: ' + text.slice(-500))), 30000);
      browser.stderr.on('data', (d) => {
        text += d;
        const m = /DevTools listening on (ws:\S+)/.exec(text);
        if (m) { clearTimeout(timer); resolve(m[1]); }
      });
      browser.on('exit', (c) => reject(new Error(`chromium exited (${c}): ${text.slice(-500)}`)));
    });
    const cdp = new Cdp(endpoint);
    await cdp.open();
    const { targetId } = await cdp.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await cdp.send('Target.attachToTarget', { targetId, flatten: true });
    const send = (m, p) => cdp.send(m, p, sessionId);

    const consoleLines = [];
    const seen = (re) => consoleLines.some((l) => re.test(l.text));
    const waitFor = async (re, ms, from = 0) => {
      const end = Date.now() + ms;
      while (Date.now() < end) {
        const hit = consoleLines.slice(from).find((l) => re.test(l.text));
        if (hit) return hit;
        await sleep(20);
      }
      return null;
    };
    cdp.on((msg) => {
      if (msg.sessionId !== sessionId) return;
      if (msg.method === 'Runtime.consoleAPICalled') {
        const text = msg.params.args.map((a) => a.value ?? a.description ?? '').join(' ');
        consoleLines.push({ text, at: Date.now() });
      } else if (msg.method === 'Runtime.exceptionThrown') {
        const d = msg.params.exceptionDetails;
        consoleLines.push({ text: 'exception: ' + d.text + ' ' + (d.exception?.description || ''), at: Date.now() });
      }
    });
    await send('Runtime.enable');
    await send('Page.enable');
    await send('Emulation.setDeviceMetricsOverride', PHONE);
    await send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    const evaluate = async (expr) => (await send('Runtime.evaluate', { expression: expr, returnByValue: true, awaitPromise: true })).result.value;
    const touch = (type, pts) => send('Input.dispatchTouchEvent', {
      type, touchPoints: pts.map((p, i) => ({ x: p.x, y: p.y, id: i, radiusX: 8, radiusY: 8, force: 1 })),
    });
    const tap = async (p, holdMs = 80) => {
      await touch('touchStart', [p]);
      await sleep(holdMs);
      await touch('touchEnd', []);
    };
    const shot = async (name) => {
      const { data } = await send('Page.captureScreenshot', { format: 'png' });
      const buf = Buffer.from(data, 'base64');
      if (shotsAt) {
        fs.mkdirSync(shotsAt, { recursive: true });
        fs.writeFileSync(path.join(shotsAt, name + '.png'), buf);
      }
      return decodePng(buf);
    };

    if (timed) {
      console.log('level\tfirst frame (ms)\tmean frame (ms)\t95th percentile (ms)\tframes a second');
      for (const level of timed) {
        const mark = consoleLines.length;
        const t0 = Date.now();
        await send('Page.navigate', { url: base + '?level=' + encodeURIComponent(level) });
        const first = await waitFor(/^frame 1 step/, 20000, mark);
        if (!first) throw new Error(level + ': no first frame');
        await sleep(1000);
        const times = await evaluate(`new Promise((done) => { const t = []; let last = performance.now();
          const f = (now) => { t.push(now - last); last = now;
            if (t.length < 1000 && t.reduce((a, b) => a + b, 0) < 5000) requestAnimationFrame(f); else done(t); };
          requestAnimationFrame(f); })`);
        times.sort((x, y) => x - y);
        const mean = times.reduce((x, y) => x + y, 0) / times.length;
        const p95 = times[Math.floor(0.95 * (times.length - 1))];
        console.log(`${level}\t${first.at - t0}\t${mean.toFixed(1)}\t${p95.toFixed(1)}\t${(1000 / mean).toFixed(0)}`);
      }
      cdp.close();
      return;
    }

    // What a phone downloads: every file of the page, gzipped as a server would send it.
    let gz = 0;
    for (const f of fs.readdirSync(pageDir)) gz += zlib.gzipSync(fs.readFileSync(path.join(pageDir, f)), { level: 9 }).length;
    check(gz < 3e6, 'the page is under 3 MB gzipped', `${(gz / 1e6).toFixed(2)} MB`);

    const opened = Date.now();
    await send('Page.navigate', { url: base + '?level=motorcycle' });
    const first = await waitFor(/^frame 1 step/, 20000);
    check(first !== null, 'the page loads and plays its first frame',
          consoleLines.slice(-6).map((l) => l.text).join(' | ') || 'nothing on its console');
    const firstMs = first.at - opened;
    check(firstMs < 3000, 'first frame within 3 s of opening the page', `${firstMs} ms`);
    const canvas = await evaluate(`(() => { const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
      return { w: c.width, h: c.height, left: r.left, top: r.top, width: r.width, height: r.height,
               scrollable: document.scrollingElement.scrollHeight > innerHeight,
               loading: getComputedStyle(document.getElementById('loading')).display }; })()`);
    check(canvas.w === Math.floor(PHONE.width * PHONE.deviceScaleFactor) &&
          canvas.h === Math.floor(PHONE.height * PHONE.deviceScaleFactor),
          'the canvas fills the phone screen at its pixel ratio', `${canvas.w}x${canvas.h}`);
    check(!canvas.scrollable && canvas.loading === 'none', 'nothing scrolls, the loading bar is gone');
    const css = { left: canvas.left, top: canvas.top, width: canvas.width, height: canvas.height };

    // Hold the bike back, then let go: it launches and throws its rider.
    await sleep(500);
    const before = consoleLines.length;
    const middle = { x: css.left + css.width / 2, y: css.top + css.height * 0.6 };
    await tap(middle, 900);
    const ragdoll = await waitFor(/ragdoll Banana/, 15000, before);
    check(ragdoll !== null, 'a hold and release launches the motorcycle ("ragdoll Banana")',
          consoleLines.slice(before, before + 4).map((l) => l.text).join(' | '));

    const picture = colourSpread(await shot('motorcycle'));
    check(picture.distinct > 20 && picture.top < 0.9, 'the screenshot is not blank',
          `${picture.distinct} colours, commonest ${(100 * picture.top).toFixed(0)}%`);

    // The menu button (top left), then the second row: the hammer level.
    const r = 42;
    await tap(sceneToCss({ x: 18 + r, y: SCENE.y - 18 - r }, css));
    await sleep(400);
    await shot('menu');
    const rowMiddle = SCENE.y - 120 - 14 - 1 * (200 + 14) - 100;
    const mark = consoleLines.length;
    await tap(sceneToCss({ x: SCENE.x / 2, y: rowMiddle }, css));
    const title = async () => evaluate('document.title');
    let t = '';
    for (let i = 0; i < 100 && !/hammer/.test(t); ++i) { await sleep(50); t = await title(); }
    check(/ - hammer$/.test(t), 'a tap on the menu opens it and a row starts that level', t);
    const played = await waitFor(/^frame \d+ step/, 5000, mark);
    check(played !== null, 'the new level plays');
    const hammer = colourSpread(await shot('hammer'));
    check(hammer.distinct > 20, 'the new level draws', `${hammer.distinct} colours`);

    // Every level opens in the page, plays, takes a touch and draws.
    const levelsDir = path.join(path.dirname(new URL(import.meta.url).pathname), '..', 'assets', 'levels');
    const levels = fs.readdirSync(levelsDir).filter((f) => f.endsWith('.json')).map((f) => f.slice(0, -5)).sort();
    const broken = [];
    for (const level of levels) {
      const from = consoleLines.length;
      await send('Page.navigate', { url: base + '?level=' + encodeURIComponent(level) });
      if (!await waitFor(/^frame 1 step/, 10000, from)) { broken.push(level + ': no first frame'); continue; }
      await tap(middle, 300);
      await sleep(300);
      const bad = consoleLines.slice(from).find((l) => /^exception|Aborted|^game: level/.test(l.text));
      if (bad) { broken.push(level + ': ' + bad.text); continue; }
      const look = colourSpread(await shot('level-' + level));
      if (look.distinct <= 10) broken.push(`${level}: ${look.distinct} colours`);
    }
    check(broken.length === 0, `every level (${levels.length}) opens, takes a touch and draws`, broken.join('; '));

    // Frame rate over two seconds of the level.
    const fps = await evaluate(`new Promise((done) => { let n = 0; const t0 = performance.now();
      const f = () => { ++n; if (performance.now() - t0 < 2000) requestAnimationFrame(f);
                        else done(n * 1000 / (performance.now() - t0)); }; requestAnimationFrame(f); })`)
      .catch(() => 0);
    console.log(`info: first frame ${firstMs} ms after opening; about ${Math.round(fps)} frames a second`);
    cdp.close();
  } finally {
    await cleanup();
  }
}

main().then(() => {
  if (!timed) console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}, (e) => {
  console.log(`${passed} passed, ${failed || 1} failed`);
  console.error('web-play-test: ' + e.message);
  process.exit(1);
});
