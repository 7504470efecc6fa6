// The browser build played in Debian's Chromium, as a child would on a phone, a tablet and a
// landscape screen: from the splash through the menu and the mode selection into the
// dry-ingredient stage, completed by touch until the batter stage comes; the game's state is
// read from the page (the same JSON as the headless dump). On each screen it checks the
// picture's shape (a round button drawn round), the canvas' sharpness, sound waiting for the
// first touch, no page errors, nothing fetched from elsewhere, the page weight, the hidden
// tab as the background, the debug log in the console only with ?debug, and the game
// starting again with the server gone (offline).
//   bash scripts/web.sh && (cd web/tools && npm ci) && node web/check.mjs [--only phone]
// Screenshots and the page's log go to build/web-check/. Exit 0 when every check passed.
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { replayBlocks } from './scenario.mjs';
import { serve } from './serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..');
const require = createRequire(join(here, 'tools', 'package.json'));
const { chromium } = require('playwright-core');

const site = join(root, 'build', 'web');
const out = join(root, 'build', 'web-check');
const MAX_PAGE_BYTES = 2600000;  // 2.6 MB, counted in millions
const LOGICAL = { w: 768, h: 1024 };

const VIEWPORTS = [
  { name: 'phone', width: 390, height: 844, scale: 3, touch: true },
  { name: 'tablet', width: 768, height: 1024, scale: 2, touch: true },
  { name: 'landscape', width: 1024, height: 768, scale: 1, touch: false },
];
const only = process.argv.includes('--only') ? process.argv[process.argv.indexOf('--only') + 1] : null;

const CHROMIUM_ARGS = ['--disable-gpu', '--enable-unsafe-swiftshader', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic'];

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  try {
    return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
  } catch {
    throw new Error('no chromium on PATH (bash scripts/install-web-test.sh installs it)');
  }
}

// Runs fn(arg) in the page and returns its value. Not through page.evaluate: that counts
// as a user gesture, which would let sound start without a touch.
async function inPage(page, fn, arg) {
  const cdp = page.__cdp ?? (page.__cdp = await page.context().newCDPSession(page));
  const r = await cdp.send('Runtime.evaluate', {
    expression: `(${fn.toString()})(${JSON.stringify(arg ?? null)})`,
    awaitPromise: true, returnByValue: true, userGesture: false,
  });
  if (r.exceptionDetails) throw new Error(`in the page: ${r.exceptionDetails.exception?.description ?? r.exceptionDetails.text}`);
  return r.result.value;
}

// The page as the browser draws it, in device pixels, through CDP: Playwright's page.screenshot
// gives the page user activation too, which would let sound start without a touch. Our CDP
// session is given the viewport's own metrics first: without them Chromium captures at 1x,
// and a capture with a clip drops Playwright's emulation.
async function capture(page, vp, path) {
  if (!page.__metrics) {
    const s = await inPage(page, () => ({ w: window.screen.width, h: window.screen.height,
      o: { type: window.screen.orientation.type, angle: window.screen.orientation.angle } }));
    await page.__cdp.send('Emulation.setDeviceMetricsOverride', {
      width: vp.width, height: vp.height, deviceScaleFactor: vp.scale, mobile: vp.touch, screenWidth: s.w,
      screenHeight: s.h, screenOrientation: { type: s.o.type.replace(/-(\w)/, (m, c) => c.toUpperCase()), angle: s.o.angle },
    });
    page.__metrics = true;
  }
  const png = Buffer.from((await page.__cdp.send('Page.captureScreenshot', { format: 'png' })).data, 'base64');
  if (path) writeFileSync(path, png);
  return png;
}

class Failure extends Error {}
function check(ok, what) {
  if (!ok) throw new Failure(what);
}

// Polls fn in the page until it returns something truthy, or fails after ms.
async function until(page, what, fn, arg, ms = 20000) {
  const t0 = Date.now();
  for (;;) {
    const v = await inPage(page, fn, arg).catch(() => null);
    if (v) return v;
    if (Date.now() - t0 > ms) throw new Failure(`timed out waiting for ${what}`);
    await sleep(100);
  }
}
const dump = (page) => inPage(page, () => window.frostwick && window.frostwick.dump());
const sceneIs = (page, name, ms) => until(page, `scene ${name}`, (n) => {
  const d = window.frostwick && window.frostwick.dump();
  return d && d.scene === n && !d.transition && d;
}, name, ms);
const findNode = (node, name) => {
  if (!node) return null;
  if (node.name === name) return node;
  for (const c of node.children ?? []) {
    const f = findNode(c, name);
    if (f) return f;
  }
  return null;
};
const findInDump = (d, name) => d.nodes && findNode(Array.isArray(d.nodes) ? { children: d.nodes } : d.nodes, name);

// Touches and clicks at logical game points (origin bottom left), through the letterbox.
class Finger {
  constructor(page, cdp, touch) { this.page = page; this.cdp = cdp; this.touch = touch; }
  async rect() {
    this.r = await inPage(this.page, () => {
      const b = document.getElementById('canvas').getBoundingClientRect();
      return { x: b.left, y: b.top, w: b.width, h: b.height };
    });
    return this.r;
  }
  at(x, y) {
    return { x: this.r.x + (x / LOGICAL.w) * this.r.w, y: this.r.y + ((LOGICAL.h - y) / LOGICAL.h) * this.r.h };
  }
  async down(x, y) {
    await this.rect();
    const p = this.at(x, y);
    if (this.touch) await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [p] });
    else { await this.page.mouse.move(p.x, p.y); await this.page.mouse.down(); }
  }
  async move(x, y) {
    const p = this.at(x, y);
    if (this.touch) await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [p] });
    else await this.page.mouse.move(p.x, p.y);
  }
  async up() {
    if (this.touch) await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    else await this.page.mouse.up();
  }
  async tap(x, y) { await this.down(x, y); await sleep(40); await this.up(); }
  async drag(x1, y1, x2, y2, seconds = 0.5) {
    await this.down(x1, y1);
    const steps = Math.max(1, Math.round(seconds * 60));
    const t0 = Date.now();
    for (let i = 1; i <= steps; ++i) {
      await this.move(x1 + ((x2 - x1) * i) / steps, y1 + ((y2 - y1) * i) / steps);
      const due = t0 + (i * seconds * 1000) / steps;
      if (due > Date.now()) await sleep(due - Date.now());
    }
    await this.up();
  }
}

// Plays one block of the replay: each touch once the game takes touches again.
// Waits for the game's own clock to move on by `seconds`, as the replay's wait does: on a
// loaded machine the browser's frames come slower than the wall clock.
async function waitGame(page, seconds) {
  const t0 = (await dump(page)).time;
  await sleep(seconds * 1000);
  await until(page, `game time ${(t0 + seconds).toFixed(1)} s`, (t) => {
    const d = window.frostwick.dump();
    return d && d.time >= t;
  }, t0 + seconds, 20000 + seconds * 4000);
}

async function play(page, finger, block, log) {
  for (const [op, ...a] of block) {
    const n = a.map(Number);
    if (op === 'wait') { await waitGame(page, n[0]); continue; }
    await until(page, 'touch enabled', () => { const d = window.frostwick.dump(); return d && d.touch_enabled; });
    if (op === 'tap') await finger.tap(n[0], n[1]);
    else if (op === 'drag') await finger.drag(n[0], n[1], n[2], n[3], a.length > 4 ? n[4] : 0.5);
    else throw new Failure(`the browser check cannot play '${op}'`);
    log(`  ${op} ${a.join(' ')}`);
  }
}

// The drawn width and height of a round button, measured on a screenshot: from its middle
// outwards along the row and the column until the menu's pink shows for a few pixels.
async function measureRound(page, vp, finger, node) {
  const r = await finger.rect();
  const dpr = await inPage(page, () => window.devicePixelRatio);
  const c = finger.at(node.world[0], node.world[1]);
  const png = await capture(page, vp);
  return inPage(page, async ({ b64, cx, cy }) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const cv = document.createElement('canvas');
    cv.width = img.width; cv.height = img.height;
    const g = cv.getContext('2d');
    g.drawImage(img, 0, 0);
    const px = g.getImageData(0, 0, img.width, img.height).data;
    const pink = (x, y) => {
      const i = (y * img.width + x) * 4;
      return px[i] > 220 && px[i + 1] < px[i] - 8 && px[i + 2] < px[i] + 1;
    };
    const edge = (dx, dy) => {
      let x = Math.round(cx), y = Math.round(cy), last = 0;
      for (let d = 1; d < 2000; ++d) {
        x += dx; y += dy;
        if (x < 0 || y < 0 || x >= img.width || y >= img.height) break;
        if (pink(x, y)) { if (d - last > 3) break; } else last = d;
      }
      return last;
    };
    return { width: edge(-1, 0) + edge(1, 0) + 1, height: edge(0, -1) + edge(0, 1) + 1 };
  }, { b64: png.toString('base64'), cx: c.x * dpr, cy: c.y * dpr, r });
}

async function runViewport(browserPath, vp, blocks) {
  const lines = [];
  const log = (t) => { lines.push(t); console.log(`[${vp.name}] ${t}`); };
  const problems = [];
  const server = await serve(site, 0);
  const origin = new URL(server.url).origin;
  const profile = mkdtempSync(join(tmpdir(), 'frostwick-chromium-'));
  const args = CHROMIUM_ARGS;
  let context = null;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: browserPath, headless: true, args,
      viewport: { width: vp.width, height: vp.height }, deviceScaleFactor: vp.scale,
      hasTouch: vp.touch, isMobile: vp.touch,
    });
    const page = context.pages()[0] ?? await context.newPage();
    const errors = [];
    const elsewhere = [];
    let bytes = 0;
    page.on('console', (m) => { lines.push(`[console.${m.type()}] ${m.text()}`); if (m.type() === 'error') errors.push(m.text()); });
    page.on('pageerror', (e) => { errors.push(e.message); lines.push(`[pageerror] ${e.message}`); });
    context.on('request', (q) => { if (!q.url().startsWith(origin) && !/^(data|blob):/.test(q.url())) elsewhere.push(q.url()); });
    context.on('requestfinished', async (q) => {
      const s = await q.sizes().catch(() => null);
      if (s) bytes += s.responseBodySize + s.responseHeadersSize;
    });
    const cdp = await context.newCDPSession(page);
    const finger = new Finger(page, cdp, vp.touch);

    await page.goto(server.url);
    await until(page, 'the first frame', () => window.frostwick && window.frostwick.firstFrameMs !== null
      || window.frostwick && window.frostwick.state === 'failed', null, 60000);
    const first = await inPage(page, () => ({ ms: window.frostwick.firstFrameMs, state: window.frostwick.state, error: window.frostwick.error }));
    check(first.state === 'running', `the game did not start: ${first.error}`);
    log(`first frame after ${first.ms} ms`);

    // The shape and sharpness of the picture.
    const shape = await inPage(page, () => {
      const c = document.getElementById('canvas');
      const b = c.getBoundingClientRect();
      return { x: b.left, y: b.top, w: b.width, h: b.height, bw: c.width, bh: c.height,
        vw: document.documentElement.clientWidth, vh: document.documentElement.clientHeight,
        dpr: window.devicePixelRatio, bg: getComputedStyle(document.body).backgroundColor };
    });
    log(`canvas ${shape.w}x${shape.h} CSS px at (${shape.x}, ${shape.y}), backing ${shape.bw}x${shape.bh}, viewport ${shape.vw}x${shape.vh}`);
    check(Math.abs(shape.w / shape.h - 0.75) < 0.01, `the picture is ${shape.w}x${shape.h}, not 3:4`);
    check(Math.abs(shape.w - shape.vw) <= 1 || Math.abs(shape.h - shape.vh) <= 1, 'the picture does not fill the screen on one side');
    check(Math.abs(shape.x * 2 + shape.w - shape.vw) <= 2 && Math.abs(shape.y * 2 + shape.h - shape.vh) <= 2, 'the picture is not centred');
    const ratio = Math.min(shape.dpr, 3);
    check(Math.abs(shape.bw - shape.w * ratio) <= 2 && Math.abs(shape.bh - shape.h * ratio) <= 2,
      `the canvas backing store ${shape.bw}x${shape.bh} does not follow the pixel ratio ${shape.dpr}`);
    check(!/rgb\(0, 0, 0\)/.test(shape.bg), 'the page around the game is black');

    // Installable: the manifest, and its icons at their sizes.
    const app = await inPage(page, async () => {
      const link = document.querySelector('link[rel=manifest]');
      const m = await (await fetch(link.href)).json();
      const icons = [];
      for (const i of m.icons) {
        const img = new Image();
        img.src = new URL(i.src, link.href).href;
        await img.decode().catch(() => {});
        icons.push({ sizes: i.sizes, got: `${img.naturalWidth}x${img.naturalHeight}`, purpose: i.purpose ?? 'any' });
      }
      return { name: m.name, display: m.display, orientation: m.orientation, start: m.start_url, icons };
    });
    log(`manifest: ${app.name}, ${app.display}, ${app.orientation}, icons ${app.icons.map((i) => `${i.got} ${i.purpose}`).join(', ')}`);
    check(app.name === 'Frostwick' && app.display === 'fullscreen' && app.orientation === 'portrait', 'the manifest is wrong');
    check(app.icons.some((i) => i.got === '512x512' && i.purpose === 'maskable') && app.icons.every((i) => i.got === i.sizes),
      'the manifest\'s icons are missing or of the wrong size');

    // Sound waits for the first touch.
    const before = await inPage(page, () => window.frostwick.audioState());
    log(`audio before the first touch: ${before}`);
    check(before === 'suspended', `audio is '${before}' before any touch`);

    await sceneIs(page, 'Main_Screen');
    await sleep(blocks.Splace_Screen.reduce((s, [op, t]) => (op === 'wait' ? s + Number(t) * 1000 : s), 0) - 2000);
    // A round button, measured while it is not squashed by its pulse: the game is held
    // still (the page hidden, so the frame loop stops) for the screenshot.
    const setHidden = (hidden) => inPage(page, (h) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    let round = null;
    for (let i = 0; i < 40 && !round; ++i) {
      await setHidden(true);
      await sleep(100);  // a frame drawn after the stop
      const b = findInDump(await dump(page), 'Play_Button');
      check(b, 'no Play_Button in the dump');
      if (b.scale_x > 0.5 && Math.abs(b.scale_x - b.scale_y) < 1e-3) {
        const m = await measureRound(page, vp, finger, b);
        const after = findInDump(await dump(page), 'Play_Button');
        if (after.scale_x === b.scale_x && after.scale_y === b.scale_y) round = m;
      }
      await setHidden(false);
      if (!round) await sleep(150);
    }
    check(round, 'the play button never stood still to be measured');
    const diff = Math.abs(round.width - round.height) / Math.max(round.width, round.height);
    log(`play button drawn ${round.width}x${round.height} px (${(diff * 100).toFixed(2)}% apart)`);
    check(round.width > 20 && diff < 0.02, `the play button is drawn ${round.width}x${round.height}: not round`);
    await capture(page, vp, join(out, `${vp.name}-menu.png`));

    // Nothing so far (scripts, screenshots) gave the page user activation: only the touch may.
    const active = await inPage(page, () => navigator.userActivation.hasBeenActive);
    check(!active, 'the page had user activation before the first touch');
    await play(page, finger, blocks.Main_Screen, log);
    const after = await inPage(page, () => window.frostwick.audioState());
    log(`audio after the first touch: ${after}`);
    check(after === 'running', `audio is '${after}' after the first touch`);

    await sceneIs(page, 'Level_Screen');
    await page.screenshot({ path: join(out, `${vp.name}-modes.png`) });
    await play(page, finger, blocks.Level_Screen, log);
    await sceneIs(page, 'Cake_Making');
    await page.screenshot({ path: join(out, `${vp.name}-kitchen.png`) });

    // The hidden tab is the background: the frame loop stops (nothing in the scene moves),
    // and runs again when the page is shown.
    const tree = async () => JSON.stringify((await dump(page)).nodes);
    const moving = async () => { const a = await tree(); await sleep(400); return a !== await tree(); };
    check(await moving(), 'nothing moves in the dry-ingredient stage');
    await setHidden(true);
    const still = !(await moving());
    await setHidden(false);
    const again = await moving();
    log(`hidden: the scene ${still ? 'stands still' : 'still moves'}; shown again: it ${again ? 'moves' : 'stands still'}`);
    check(still && again, 'hiding the page does not stop the game, or showing it does not restart it');

    await play(page, finger, blocks.Cake_Making, log);
    const p2 = await sceneIs(page, 'Process_2', 30000);
    check(findInDump(p2, 'BG_Sprite') || p2.nodes, 'the batter stage has no scene tree');
    log(`batter stage reached at game time ${p2.time.toFixed(1)} s`);
    const ft = await inPage(page, () => window.frostwick.frames());
    if (ft) {
      log(`main thread per frame: ${ft.frames} frames, p50 ${ft.p50_ms} ms, p99 ${ft.p99_ms} ms, longest ${ft.max_ms} ms, ${ft.over_16ms} over 16.7 ms`);
      log(`  slowest: ${ft.slowest.map((f) => `${f.ms} ms (frame ${f.frame}, ${f.scene})`).join(', ')}`);
    }
    await page.screenshot({ path: join(out, `${vp.name}-batter.png`) });

    check(errors.length === 0, `page errors: ${errors.join(' | ')}`);
    // Every picture and sound loaded and decoded in the browser too (the game's log is in the dump).
    const record = (await dump(page)).log.map((l) => l.text);
    const broken = [...lines, ...record].filter((l) => /(Audio|Texture|Render): (cannot|missing|no )/.test(l));
    check(broken.length === 0, `the game reports broken files: ${broken.join(' | ')}`);
    // Without ?debug in the address the game's debug lines stay out of the console.
    const said = new Set(record);
    const chatter = lines.map((l) => l.match(/^\[console\.\w+\] (.*)$/)?.[1]).filter((t) => t && (said.has(t) || t.startsWith('D/')));
    check(chatter.length === 0, `the debug log in the console without ?debug: ${chatter.slice(0, 3).join(' | ')}`);
    check(elsewhere.length === 0, `requests to other places: ${elsewhere.join(' ')}`);
    await sleep(500);
    log(`page weight ${(bytes / 1024).toFixed(0)} KiB`);
    // Counted, and the play goes on: the checks below still tell.
    if (!(bytes > 100000 && bytes <= MAX_PAGE_BYTES)) {
      problems.push(`the page weighs ${bytes} bytes (at most ${MAX_PAGE_BYTES})`);
      log(`FAILED: ${problems.at(-1)}`);
    }

    // Offline: the server gone, the page reloaded, the game plays into the mode selection.
    await until(page, 'the offline copy', async () => {
      const reg = await navigator.serviceWorker.getRegistration();
      return !!(reg && reg.active && navigator.serviceWorker.controller);
    }, null, 30000);
    await server.close();
    await context.setOffline(true);
    await page.reload();
    await until(page, 'the first frame offline', () => window.frostwick && (window.frostwick.firstFrameMs !== null
      || window.frostwick.state === 'failed'), null, 60000);
    check(await inPage(page, () => window.frostwick.state) === 'running',
      `offline: ${await inPage(page, () => window.frostwick.error)}`);
    await sceneIs(page, 'Main_Screen');
    await sleep(2000);
    await play(page, finger, blocks.Main_Screen, log);
    await sceneIs(page, 'Level_Screen');
    log('offline: the game starts and plays into the mode selection');
    await page.screenshot({ path: join(out, `${vp.name}-offline.png`) });
  } catch (e) {
    problems.push(e instanceof Failure ? e.message : `${e.stack ?? e}`);
    log(`FAILED: ${problems.at(-1)}`);
    if (context) await context.pages()[0]?.screenshot({ path: join(out, `${vp.name}-failed.png`) }).catch(() => {});
  } finally {
    if (context) await context.close().catch(() => {});
    await server.close().catch(() => {});
    rmSync(profile, { recursive: true, force: true });
    writeFileSync(join(out, `${vp.name}.log`), lines.join('\n') + '\n');
  }
  return problems;
}

// A broken download or a browser without WebGL: a message and a way to retry, and the
// game not left half-running.
const FAULTS = [
  { name: 'data-missing', fault: (p) => (p === '/index.data' ? 'missing' : null) },
  { name: 'wasm-corrupt', fault: (p) => (p === '/index.wasm' ? 'corrupt' : null) },
  { name: 'data-cut', fault: (p) => (p === '/index.data' ? 'cut' : null) },
  { name: 'no-webgl', fault: () => null, noWebGL: true },
];

// One short visit in a fresh browser: a server (breaking files as fault says), a new
// profile, the page; body(page, context) runs the checks. Everything is cleaned up on every
// path. Returns the problems found (none or one).
async function visit(label, browserPath, { fault, touch = false, init } = {}, body) {
  const server = await serve(site, 0, fault);
  const profile = mkdtempSync(join(tmpdir(), 'frostwick-chromium-'));
  let context = null;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: browserPath, headless: true, args: CHROMIUM_ARGS, viewport: { width: 390, height: 844 },
      ...(touch ? { deviceScaleFactor: 3, hasTouch: true, isMobile: true } : {}),
    });
    if (init) await context.addInitScript(init);
    const page = context.pages()[0] ?? await context.newPage();
    await body(page, context, server);
    return [];
  } catch (e) {
    console.log(`[${label}] FAILED: ${e.message ?? e}`);
    return [e.message ?? String(e)];
  } finally {
    if (context) await context.close().catch(() => {});
    await server.close().catch(() => {});
    rmSync(profile, { recursive: true, force: true });
  }
}

// A browser that gives the page no sound: the game plays on silently and says so once.
const runSilent = (browserPath) => visit('fault no-audio', browserPath, {
  init: () => { delete window.AudioContext; delete window.webkitAudioContext; },
}, async (page, context, server) => {
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(server.url);
  await sceneIs(page, 'Main_Screen', 30000);
  await page.mouse.click(195, 300);
  const note = await until(page, 'the no-sound note', () => {
    const t = document.getElementById('toast');
    return t.offsetWidth > 0 && t.textContent;
  }, null, 10000);
  const state = await inPage(page, () => window.frostwick.state);
  console.log(`[fault no-audio] "${note}", the game ${state}`);
  check(state === 'running' && errors.length === 0, `without sound the game is ${state}: ${errors.join(' | ')}`);
  await page.screenshot({ path: join(out, 'fault-no-audio.png') });
});

const runFault = (browserPath, f) => visit(`fault ${f.name}`, browserPath, {
  fault: f.fault, init: f.noWebGL ? () => { HTMLCanvasElement.prototype.getContext = () => null; } : undefined,
}, async (page, context, server) => {
  await page.goto(server.url);
  const seen = await until(page, 'the failure message', () => {
    const p = window.frostwick;
    const retry = document.getElementById('retry');
    return p && p.state === 'failed' && retry.offsetWidth > 0 && {
      message: document.getElementById('message').textContent, running: !!(window.Module && window.Module.calledRun),
    };
  }, null, 30000);
  await page.screenshot({ path: join(out, `fault-${f.name}.png`) });
  console.log(`[fault ${f.name}] "${seen.message}"`);
  check(!seen.running, 'the game runs behind the failure message');
});

// The time to the first frame over a 10 Mbit/s link with 50 ms of latency (a figure, printed).
const slowStart = (browserPath) => visit('10 Mbit/s', browserPath, {}, async (page, context, server) => {
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 50, downloadThroughput: 10e6 / 8, uploadThroughput: 2e6 / 8 });
  await page.goto(server.url);
  await until(page, 'the first frame', () => window.frostwick && window.frostwick.firstFrameMs, null, 60000);
  console.log(`[10 Mbit/s] first frame after ${await inPage(page, () => window.frostwick.firstFrameMs)} ms`);
});

// ?debug in the address: the platform's line and every line of the game's log in the console.
const runDebugConsole = (browserPath) => visit('?debug', browserPath, {}, async (page, context, server) => {
  const said = [];
  page.on('console', (m) => said.push(m.text()));
  await page.goto(server.url + '?debug');
  await sceneIs(page, 'Main_Screen', 30000);
  const record = (await dump(page)).log.map((l) => l.text);
  check(said.includes('D/main: Frostwick native entry'), `no platform line in the console: ${said.join(' | ')}`);
  const missing = record.filter((t) => !said.includes(t));
  check(record.length > 0 && missing.length === 0, `debug lines missing from the console: ${missing.join(' | ')}`);
  console.log(`[?debug] the platform's line and the log's ${record.length} lines in the console`);
});

// The more-apps button on a phone: the grown-up check answered from the dump, as a grown-up
// would (the keys its `solution` names, in order, at their boxes), opens the store address
// in a new tab that cannot reach back into the game.
const runStoreLink = (browserPath) => visit('store link', browserPath, { touch: true }, async (page, context, server) => {
  const finger = new Finger(page, await context.newCDPSession(page), true);
  await page.goto(server.url);
  await until(page, 'the menu with all its buttons', () => {
    const d = window.frostwick && window.frostwick.dump();
    return d && d.scene === 'Main_Screen' && d.touch_enabled && d.time > 5.5;
  }, null, 60000);
  await finger.tap(687, 496);
  const dialog = await until(page, 'the grown-up check', () => {
    const d = window.frostwick.dump();
    return d.dialog && d.dialog.ready && d;
  }, null, 10000);
  const url = dialog.services.findLast((c) => c.op === 'open_url').arg;
  const solution = dialog.dialog.solution;
  check(Array.isArray(solution) && solution.length === 5, `the solution is ${JSON.stringify(solution)}`);
  const keys = solution.map((label) => dialog.dialog.buttons.find((b) => b.label === label));
  check(keys.every(Boolean), `no key for each of ${solution.join(', ')} among ${dialog.dialog.buttons.map((b) => b.label).join(', ')}`);
  check(context.pages().length === 1, 'a page opened before the answer');
  await page.screenshot({ path: join(out, 'store-link.png') });
  // The store itself stays offline: its address answers with a stand-in page.
  await context.route((u) => u.href === url, (r) => r.fulfill({ contentType: 'text/html', body: '<title>store</title>' }));
  const popup = context.waitForEvent('page', { timeout: 10000 });
  for (const [i, key] of keys.entries()) {
    await finger.tap(key.box[0] + key.box[2] / 2, key.box[1] + key.box[3] / 2);
    const left = keys.length - 1 - i;
    if (left > 0) {
      await until(page, `key ${i + 1} of the code`, (n) => {
        const d = window.frostwick.dump();
        return d.dialog && d.dialog.solution.length === n;
      }, left, 10000);
      check(context.pages().length === 1, `a page opened after key ${i + 1} of ${keys.length}`);
    }
  }
  const tab = await popup;
  await tab.waitForURL(url, { timeout: 10000 });
  const after = await dump(page);
  check(after.dialog === null, 'the grown-up check is still shown after the code');
  check(after.services.some((c) => c.op === 'url_opened' && c.arg === url), 'no url_opened in the dump');
  check(await tab.evaluate(() => window.opener === null), 'the store tab can reach back into the game');
  console.log(`[store link] ${dialog.dialog.question}: ${solution.join('')}; a new tab opened at ${tab.url()}`);
});

async function main() {
  if (!existsSync(join(site, 'index.html'))) {
    console.error('check: no build/web/index.html; run bash scripts/web.sh first');
    return 2;
  }
  mkdirSync(out, { recursive: true });
  const browserPath = chromiumPath();
  const blocks = replayBlocks();
  let failed = 0;
  for (const vp of VIEWPORTS.filter((v) => !only || v.name === only)) {
    const problems = await runViewport(browserPath, vp, blocks);
    failed += problems.length;
  }
  if (!only) failed += (await slowStart(browserPath)).length;
  if (!only || only === 'debug') failed += (await runDebugConsole(browserPath)).length;
  if (!only || only === 'phone') failed += (await runStoreLink(browserPath)).length;
  if (!only || only === 'faults') {
    for (const f of FAULTS) failed += (await runFault(browserPath, f)).length;
    failed += (await runSilent(browserPath)).length;
  }
  console.log(failed ? `check: ${failed} problem(s); see ${out}` : `check: all passed; screenshots in ${out}`);
  return failed ? 1 : 0;
}

// Stopped from outside (scripts/test-web.sh, interrupted): Playwright closes its browsers on
// SIGTERM and SIGHUP but lets the check go on; it ends here, and Playwright's exit handler
// kills whatever browser is left.
for (const [sig, code] of [['SIGTERM', 143], ['SIGHUP', 129]]) {
  process.once(sig, () => { console.log(`check: ${sig}: stopping`); process.exit(code); });
}
process.exitCode = await main().catch((e) => { console.error(e); return 1; });
