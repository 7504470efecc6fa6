// The browser check's play for the engines driven over WebDriver (WebKit, Firefox): the loading
// screen, the menu, the mode selection, the dry-ingredient stage played until the batter stage
// comes, a turned screen and a reload with the server gone; no page error, and sound waiting
// for the first touch. A runner gives a Browser; Processes stops whatever the runner started.
// Last, what the Chromium runners share (check.mjs, bench.mjs): its screens, flags and page calls.
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = join(dirname(fileURLToPath(import.meta.url)), '..');
export const site = join(root, 'build', 'web');
export const out = join(root, 'build', 'web-check');
const LOGICAL = { w: 768, h: 1024 };

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export class Failure extends Error {}
export function check(ok, what) {
  if (!ok) throw new Failure(what);
}

// The blocks of the whole-play replay, by scene name: the same moves the headless tests play.
export function replayBlocks() {
  const blocks = {};
  let cur = null;
  for (const raw of readFileSync(join(root, 'docs', 'replays', 'full_game.txt'), 'utf8').split('\n')) {
    const head = raw.match(/^## (\w+)/);
    if (head) { cur = blocks[head[1]] = []; continue; }
    const line = raw.replace(/#.*/, '').trim();
    if (cur && line) cur.push(line.split(/\s+/));
  }
  for (const b of ['Splace_Screen', 'Main_Screen', 'Level_Screen', 'Cake_Making']) {
    if (!blocks[b]) throw new Error(`docs/replays/full_game.txt has no block ${b}`);
  }
  return blocks;
}

// A free TCP port on the loopback (for servers that want one named).
export function freePort() {
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
  });
}

// The processes a runner starts, each in its own process group, and its temporary
// directories, all gone on every path: by stop(), and when node exits or is interrupted.
export class Processes {
  constructor(engine) {
    this.list = [];
    this.dirs = [];
    process.on('exit', () => this.killNow());
    for (const sig of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
      process.once(sig, () => {
        console.log(`[${engine}] ${sig}: stopping what it started`);
        this.stop().finally(() => process.exit(128 + { SIGHUP: 1, SIGINT: 2, SIGTERM: 15 }[sig]));
      });
    }
  }

  tempDir(prefix) {
    const d = mkdtempSync(join(tmpdir(), prefix));
    this.dirs.push(d);
    return d;
  }

  // Starts cmd; its output's last lines are kept (tail) for the failure message.
  start(name, cmd, args, { env = {}, fds = 0 } = {}) {
    const child = spawn(cmd, args, {
      env: { ...process.env, ...env }, detached: true, stdio: ['ignore', 'pipe', 'pipe', ...Array(fds).fill('pipe')],
    });
    const p = { name, child, tail: [], exit: null, listeners: [] };
    const keep = (d) => {
      for (const line of String(d).split('\n')) {
        if (!line.trim()) continue;
        p.tail.push(line);
        if (p.tail.length > 40) p.tail.shift();
        for (const f of p.listeners) f(line);
      }
    };
    child.stdout.on('data', keep);
    child.stderr.on('data', keep);
    p.done = new Promise((resolve) => {
      child.once('error', (e) => { p.exit ??= e.code === 'ENOENT' ? `not found (${cmd})` : e.message; resolve(); });
      child.once('exit', (code, sig) => { p.exit ??= sig ? `killed by ${sig}` : `exit code ${code}`; resolve(); });
    });
    // Its last lines of output, for a failure message ('' when it said nothing).
    p.last = (n = 3) => (p.tail.length ? `; it said: ${p.tail.slice(-n).join(' | ')}` : '');
    this.list.push(p);
    return p;
  }

  // SIGTERM to each group, newest first; SIGKILL to what is left after a few seconds.
  async stop() {
    const groupAlive = (p) => {
      try { process.kill(-p.child.pid, 0); return true; } catch { return false; }
    };
    for (const p of this.list.reverse()) {
      if (!p.child.pid) continue;
      try { process.kill(-p.child.pid, 'SIGTERM'); } catch { continue; }
      for (let i = 0; i < 50 && groupAlive(p); ++i) await sleep(100);
      if (groupAlive(p)) try { process.kill(-p.child.pid, 'SIGKILL'); } catch { /* gone */ }
    }
    this.list = [];
    this.removeDirs();
  }

  killNow() {
    for (const p of this.list) try { process.kill(-p.child.pid, 'SIGKILL'); } catch { /* gone */ }
    this.removeDirs();
  }

  removeDirs() {
    for (const d of this.dirs) rmSync(d, { recursive: true, force: true });
    this.dirs = [];
  }
}

// A virtual screen of w x h pixels; resolves to its DISPLAY (":N").
export async function startXvfb(procs, w, h) {
  const x = procs.start('Xvfb', 'Xvfb', ['-displayfd', '3', '-screen', '0', `${w}x${h}x24`, '-nolisten', 'tcp'], { fds: 1 });
  const display = await new Promise((resolve) => {
    let got = '';
    x.child.stdio[3].on('data', (d) => { got += d; if (got.includes('\n')) resolve(`:${got.trim()}`); });
    x.done.then(() => resolve(null));
    setTimeout(() => resolve(null), 20000).unref();
  });
  if (!display) throw new Failure(`Xvfb did not start: ${x.exit ?? 'no display after 20 s'}${x.last()}`);
  return display;
}

// A Browser gives:
//   run(fn, arg)      fn(arg) in the page, its value back; never with user activation
//   perform(actions)  W3C WebDriver input sources, at CSS pixels of the viewport
//   viewport(w, h)    the page's viewport set to w x h CSS pixels (as near as the engine allows)
//   screenshot()      the browser's own picture of the viewport, PNG bytes
//   reload()          the page loaded again, back once the document is parsed
//   errors()          page errors the engine reports beside the page's own record ([] if none)
//   pointerType       'touch' or 'mouse', and note: how its taps reach the page

// Polls fn in the page until it returns something truthy, or fails after ms.
export async function until(browser, what, fn, arg, ms = 20000) {
  const t0 = Date.now();
  let last = null;
  for (;;) {
    try {
      const v = await browser.run(fn, arg);
      if (v) return v;
    } catch (e) {
      last = e;
    }
    if (Date.now() - t0 > ms) throw new Failure(`timed out waiting for ${what}${last ? ` (${last.message})` : ''}`);
    await sleep(100);
  }
}

// The game's state in brief (the whole dump is large to send back on every poll).
const brief = () => {
  const f = window.frostwick;
  const d = f && f.state === 'running' && f.dump();
  return d && { scene: d.scene, time: d.time, touch: d.touch_enabled, transition: !!d.transition };
};
const gameState = (browser) => browser.run(brief);
const sceneIs = (browser, name, ms) => until(browser, `scene ${name}`, (n) => {
  const f = window.frostwick;
  const d = f && f.state === 'running' && f.dump();
  return d && d.scene === n && !d.transition && { scene: d.scene, time: d.time };
}, name, ms);

// Waits for the game's own clock to move on by `seconds`, as the replay's wait does: on a
// loaded machine the browser's frames come slower than the wall clock.
async function waitGame(browser, seconds) {
  const t0 = (await gameState(browser)).time;
  await sleep(seconds * 1000);
  await until(browser, `game time ${(t0 + seconds).toFixed(1)} s`, (t) => {
    const d = window.frostwick.dump();
    return d && d.time >= t;
  }, t0 + seconds, 20000 + seconds * 4000);
}

// The canvas' box in CSS pixels, for turning game points into viewport points.
const canvasBox = () => {
  const c = document.getElementById('canvas');
  const b = c.getBoundingClientRect();
  return { x: b.left, y: b.top, w: b.width, h: b.height, vw: innerWidth, vh: innerHeight,
    shown: getComputedStyle(c).visibility !== 'hidden' && getComputedStyle(c).display !== 'none' && b.width > 0 };
};

// One finger's touch or drag at logical game points (origin bottom left), through the letterbox.
async function gesture(browser, points, seconds) {
  const r = await browser.run(canvasBox);
  const at = ([x, y]) => ({
    x: Math.round(r.x + (x / LOGICAL.w) * r.w), y: Math.round(r.y + ((LOGICAL.h - y) / LOGICAL.h) * r.h),
  });
  const [first, last] = points.map(at);
  const steps = [{ type: 'pointerMove', duration: 0, ...first }, { type: 'pointerDown', button: 0 }];
  if (!last) {
    steps.push({ type: 'pause', duration: 40 });
  } else {
    const n = Math.max(1, Math.round(seconds * 30));
    for (let i = 1; i <= n; ++i) {
      steps.push({ type: 'pointerMove', duration: Math.round((seconds * 1000) / n),
        x: Math.round(first.x + ((last.x - first.x) * i) / n), y: Math.round(first.y + ((last.y - first.y) * i) / n) });
    }
  }
  steps.push({ type: 'pointerUp', button: 0 });
  await browser.perform([{ type: 'pointer', id: 'finger', parameters: { pointerType: browser.pointerType }, actions: steps }]);
}

// The replay's points are written for the plain 768x1024 screen: on a tall one the stages
// raise and squeeze their layer, so a point (x1, y1, x2, y2, ...) is taken through the
// running scene's layer in the dump `d`.
export function throughLayer(d, points) {
  const root = Array.isArray(d.nodes) ? d.nodes[0] : d.nodes;
  const l = root?.children?.find((c) => c.type === d.scene) ?? { x: 0, y: 0, scale_x: 1, scale_y: 1 };
  return points.map((v, i) => (i % 2 ? l.y + v * l.scale_y : l.x + v * l.scale_x));
}

// Plays one block of the replay: each touch once the game takes touches again.
export async function play(browser, block, log) {
  for (const [op, ...a] of block) {
    const n = a.map(Number);
    if (op === 'wait') { await waitGame(browser, n[0]); continue; }
    const d = await until(browser, 'touch enabled', () => { const d = window.frostwick.dump(); return d && d.touch_enabled && d; });
    const p = throughLayer(d, n.slice(0, 4));
    if (op === 'tap') await gesture(browser, [[p[0], p[1]]]);
    else if (op === 'drag') await gesture(browser, [[p[0], p[1]], [p[2], p[3]]], a.length > 4 ? n[4] : 0.5);
    else throw new Failure(`the browser check cannot play '${op}'`);
    log(`  ${op} ${a.join(' ')}`);
  }
}

// How much a screenshot shows: distinct colours (4 bits a channel) over a grid of the
// canvas, or of the whole page when the canvas is not shown. A blank or black picture has one.
async function colours(browser, png) {
  return browser.run(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const cv = document.createElement('canvas');
    cv.width = img.width; cv.height = img.height;
    const g = cv.getContext('2d');
    g.drawImage(img, 0, 0);
    const c = document.getElementById('canvas');
    const b = c.getBoundingClientRect();
    const onCanvas = getComputedStyle(c).visibility !== 'hidden' && b.width > 0;
    const k = img.width / innerWidth;
    const box = onCanvas ? { x: b.left * k, y: b.top * k, w: b.width * k, h: b.height * k } : { x: 0, y: 0, w: img.width, h: img.height };
    const seen = new Set();
    for (let j = 0; j < 40; ++j) {
      for (let i = 0; i < 30; ++i) {
        const x = Math.min(img.width - 1, Math.floor(box.x + ((i + 0.5) * box.w) / 30));
        const y = Math.min(img.height - 1, Math.floor(box.y + ((j + 0.5) * box.h) / 40));
        const p = g.getImageData(x, y, 1, 1).data;
        seen.add(((p[0] >> 4) << 8) | ((p[1] >> 4) << 4) | (p[2] >> 4));
      }
    }
    return { count: seen.size, where: onCanvas ? 'canvas' : 'page' };
  }, png.toString('base64'));
}

// The page's own record of errors (an engine's console may not be readable) and the engine's.
async function pageErrors(browser) {
  const p = await browser.run(() => {
    const f = window.frostwick;
    return f ? { state: f.state, error: f.error, errors: f.errors || [] } : { state: 'none', error: 'no window.frostwick', errors: [] };
  });
  const all = [...p.errors, ...(await browser.errors())];
  if (p.state === 'failed' && !all.length) all.push(p.error);
  return all;
}

const audio = (browser) => browser.run(() => ({
  state: window.frostwick.audioState(),
  activated: navigator.userActivation ? navigator.userActivation.hasBeenActive : null,
}));

// The first few input events the page sees, to say how the engine's taps arrive.
const listenInput = (browser) => browser.run(() => {
  const seen = window.__fwInput = [];
  for (const t of ['touchstart', 'touchend', 'pointerdown', 'mousedown']) {
    document.addEventListener(t, (e) => { if (seen.length < 6) seen.push(e.pointerType ? `${t}(${e.pointerType})` : t); },
      { capture: true, passive: true });
  }
  return true;
});

// The whole play in one engine; throws at the first check that fails, after a screenshot.
// opts: url, server (closed for the offline reload), portrait and landscape ({w, h} CSS px),
// name (the screenshots' prefix), log.
// The WebGL context lost in the middle of a stage and given back (WEBGL_lose_context):
// meanwhile the game stands still with no message, then the same scene with the same
// nodes goes on, drawn again. The play after it is by touch.
async function lostPicture(browser, log, shot) {
  const shape = (n) => n && { name: n.name, type: n.type, picture: n.picture, z: n.z, tag: n.tag, children: (n.children ?? []).map(shape) };
  const before = await browser.run(() => window.frostwick.dump());
  const ext = await browser.run(() => {
    const gl = document.getElementById('canvas').getContext('webgl');
    window.__loseContext = gl && gl.getExtension('WEBGL_lose_context');
    if (window.__loseContext) window.__loseContext.loseContext();
    return !!window.__loseContext;
  });
  check(ext, 'no WEBGL_lose_context in this browser');
  await until(browser, 'the context lost', () => window.frostwick.picture === 'lost', null, 5000);
  const a = await browser.run(() => window.frostwick.dump());
  await sleep(1000);
  const b = await browser.run(() => ({ d: window.frostwick.dump(), failed: window.frostwick.state !== 'running' }));
  check(!b.failed && a.time === b.d.time, 'the game moves on or stops while its picture is lost');
  const t0 = Date.now();
  await browser.run(() => window.__loseContext.restoreContext());
  await until(browser, 'the picture back', () => window.frostwick.picture === 'shown', null, 20000);
  const ms = Date.now() - t0;
  await waitGame(browser, 0.5);
  const after = await browser.run(() => window.frostwick.dump());
  const drawn = await colours(browser, await shot('lost-after'));
  log(`context lost: the game stood still at ${a.time.toFixed(2)} s; restored: the picture back after ${ms} ms, scene ${after.scene}, ${drawn.count} colours on the ${drawn.where}`);
  check(after.scene === before.scene && JSON.stringify(shape(after.nodes)) === JSON.stringify(shape(before.nodes)),
    'the scene or its nodes changed across the lost context');
  check(drawn.where === 'canvas' && drawn.count >= 12, 'the canvas is not drawn again after the lost context');
}

export async function playScenario(browser, blocks, opts) {
  mkdirSync(out, { recursive: true });
  const shot = async (what) => {
    const png = await browser.screenshot();
    writeFileSync(join(out, `${opts.name}-${what}.png`), png);
    return png;
  };
  try {
    await steps(browser, blocks, opts, shot);
  } catch (e) {
    await shot('failed').catch(() => {});
    throw e;
  }
}

async function steps(browser, blocks, opts, shot) {
  const { log } = opts;
  const splash = blocks.Splace_Screen.reduce((s, [op, t]) => (op === 'wait' ? s + Number(t) : s), 0);
  const menuReady = () => until(browser, `the menu at game time ${splash} s`, (t) => {
    const f = window.frostwick;
    const d = f && f.state === 'running' && f.dump();
    return d && d.scene === 'Main_Screen' && !d.transition && d.time >= t;
  }, splash, 60000);

  // The loading screen: the cover with its bar while the game downloads, gone at the first frame.
  await browser.viewport(opts.portrait.w, opts.portrait.h);
  const t0 = Date.now();
  await browser.navigate(opts.url);
  const loading = await browser.run(() => {
    const c = document.getElementById('cover');
    const bar = document.getElementById('bar');
    return { state: window.frostwick && window.frostwick.state, cover: !!c && !c.classList.contains('gone') && c.offsetWidth > 0,
      bar: !!bar && bar.offsetWidth > 0, message: document.getElementById('message').textContent };
  });
  log(`loading screen: game ${loading.state}, cover ${loading.cover ? 'shown' : 'not shown'}, bar ${loading.bar ? 'shown' : 'not shown'}, "${loading.message}"`);
  check(loading.state === 'loading' && loading.cover && loading.bar, 'no loading screen while the game downloads');
  await shot('loading');
  const first = await until(browser, 'the first frame', () => {
    const f = window.frostwick;
    return f && (f.firstFrameMs !== null || f.state === 'failed') && { ms: f.firstFrameMs, state: f.state, error: f.error,
      cover: document.getElementById('cover').classList.contains('gone') };
  }, null, 90000);
  check(first.state === 'running', `the game did not start: ${first.error}`);
  check(first.cover, 'the loading screen stays over the game');
  const view = await browser.run(() => ({ w: innerWidth, h: innerHeight, dpr: devicePixelRatio,
    bw: document.getElementById('canvas').width, bh: document.getElementById('canvas').height }));
  log(`first frame after ${first.ms} ms (${Date.now() - t0} ms from the start of the load); viewport ${view.w}x${view.h} CSS px at ${view.dpr}x, canvas backing ${view.bw}x${view.bh}`);

  // Sound waits for the first touch; nothing before it (scripts, screenshots) gave the page user activation.
  const before = await audio(browser);
  log(`audio before the first touch: ${before.state}`);
  check(before.state === 'suspended', `audio is '${before.state}' before any touch`);

  // The menu, with its buttons settled.
  await menuReady();
  await shot('menu');
  await listenInput(browser);
  const still = await audio(browser);
  log(`just before the first touch: audio ${still.state}, user activation ${still.activated ? 'given' : still.activated === null ? 'unknown' : 'none yet'}`);
  check(still.state === 'suspended' && still.activated !== true,
    `just before the first touch audio is '${still.state}' and the page ${still.activated ? 'has' : 'has not'} had user activation`);
  await play(browser, blocks.Main_Screen, log);
  const input = await browser.run(() => window.__fwInput);
  log(`the first touch (${browser.pointerType}) reached the page as ${input.join(' ')}${browser.note ? `: ${browser.note}` : ''}`);
  const after = await until(browser, 'audio running after the first touch', () => {
    const s = window.frostwick.audioState();
    return s === 'running' && s;
  }, null, 10000).catch(() => null) ?? (await audio(browser)).state;
  log(`audio after the first touch: ${after}`);
  check(after === 'running', `audio is '${after}' after the first touch`);

  // The mode selection, the kitchen, the dry ingredients until the batter stage.
  await sceneIs(browser, 'Level_Screen');
  await shot('modes');
  await play(browser, blocks.Level_Screen, log);
  await sceneIs(browser, 'Cake_Making');
  await shot('kitchen');
  if (opts.lostPicture) await lostPicture(browser, log, shot);
  await play(browser, blocks.Cake_Making, log);
  const p2 = await sceneIs(browser, 'Process_2', 30000);
  log(`batter stage reached at game time ${p2.time.toFixed(1)} s`);
  await shot('batter');

  // A turned screen: the page lays itself out again and the game goes on drawing, whether it
  // letterboxes the picture or asks for the phone to be turned back.
  await browser.viewport(opts.landscape.w, opts.landscape.h);
  await until(browser, 'the landscape layout', () => innerWidth > innerHeight, null, 10000);
  await sleep(1000);
  const wide = await colours(browser, await shot('landscape'));
  const wideBox = await browser.run(canvasBox);
  log(`turned: viewport ${wideBox.vw}x${wideBox.vh}, canvas ${wideBox.shown ? `${Math.round(wideBox.w)}x${Math.round(wideBox.h)} at (${Math.round(wideBox.x)}, ${Math.round(wideBox.y)})` : 'hidden'}, ${wide.count} colours on the ${wide.where}`);
  check(!wideBox.shown || (wideBox.x >= -1 && wideBox.y >= -1 && wideBox.x + wideBox.w <= wideBox.vw + 1 && wideBox.y + wideBox.h <= wideBox.vh + 1),
    'turned: the game\'s picture does not fit the screen');
  check(wide.count >= 3, `turned: the screen is blank (${wide.count} colours)`);
  check((await pageErrors(browser)).length === 0, `turned: page errors: ${(await pageErrors(browser)).join(' | ')}`);
  await browser.viewport(opts.portrait.w, opts.portrait.h);
  await until(browser, 'the portrait layout again', () => innerWidth < innerHeight, null, 10000);
  await waitGame(browser, 1);
  const back = await colours(browser, await shot('turned-back'));
  const backBox = await browser.run(canvasBox);
  log(`turned back: viewport ${backBox.vw}x${backBox.vh}, canvas ${Math.round(backBox.w)}x${Math.round(backBox.h)}, ${back.count} colours on the ${back.where}; the game's clock moves`);
  check(backBox.shown && back.where === 'canvas' && back.count >= 12, 'turned back: the game is not drawn');
  check(Math.abs(backBox.w - backBox.vw) <= 1 || Math.abs(backBox.h - backBox.vh) <= 1, 'turned back: the picture does not fill the screen on one side');

  const errors = await pageErrors(browser);
  check(errors.length === 0, `page errors: ${errors.join(' | ')}`);

  // Offline: the server gone, the page reloaded, the game plays into the mode selection.
  await until(browser, 'the offline copy', async () => {
    const reg = await navigator.serviceWorker.getRegistration();
    return !!(reg && reg.active && navigator.serviceWorker.controller);
  }, null, 30000);
  await opts.server.close();
  await browser.reload();
  const again = await until(browser, 'the first frame offline', () => {
    const f = window.frostwick;
    return f && (f.firstFrameMs !== null || f.state === 'failed') && { state: f.state, error: f.error };
  }, null, 90000);
  check(again.state === 'running', `offline: ${again.error}`);
  await menuReady();
  await play(browser, blocks.Main_Screen, log);
  await sceneIs(browser, 'Level_Screen');
  await shot('offline');
  const late = await pageErrors(browser);
  check(late.length === 0, `offline: page errors: ${late.join(' | ')}`);
  log('offline: the game starts and plays into the mode selection');
}

// Runs a runner's body with its log, a time limit and its processes stopped on every path;
// prints the engine's verdict. Returns the exit code: 0 when every check passed.
export async function runEngine(engine, limitSeconds, body) {
  const lines = [];
  const log = (t) => { lines.push(t); console.log(`[${engine}] ${t}`); };
  const procs = new Processes(engine);
  const t0 = Date.now();
  let problem = null;
  let timer = null;
  try {
    await Promise.race([
      body({ log, procs }),
      new Promise((resolve, reject) => { timer = setTimeout(() => reject(new Failure(`gave up after ${limitSeconds} s`)), limitSeconds * 1000); }),
    ]);
  } catch (e) {
    problem = e instanceof Failure ? e.message : `${e.stack ?? e}`;
  } finally {
    clearTimeout(timer);
    await procs.stop();
  }
  const secs = ((Date.now() - t0) / 1000).toFixed(0);
  if (problem) log(`FAILED: ${problem}`);
  log(problem ? `failed after ${secs} s` : `all passed in ${secs} s`);
  mkdirSync(out, { recursive: true });
  writeFileSync(join(out, `${engine}.log`), lines.join('\n') + '\n');
  return problem ? 1 : 0;
}

// --- Chromium, through Playwright and CDP ----------------------------------------------

// screen: the shape the page must lay the game out for; round: how far apart a round
// button's width and height may be drawn (the tall screen's buttons are 0.8 as high on a
// picture stretched 1.33 high: 6.5 % taller than wide, as the game lays them out);
// fill: the least share of the page's height the picture takes.
export const VIEWPORTS = [
  { name: 'phone', width: 390, height: 844, scale: 3, touch: true, screen: '640x1136', round: 0.08, fill: 0.8 },
  { name: 'tablet', width: 768, height: 1024, scale: 2, touch: true, screen: '768x1024', round: 0.02, fill: 0.99 },
  { name: 'landscape', width: 1024, height: 768, scale: 1, touch: false, screen: '768x1024', round: 0.02, fill: 0.99 },
];
export const CHROMIUM_ARGS = ['--disable-gpu', '--enable-unsafe-swiftshader', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic'];

export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  try {
    return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
  } catch {
    throw new Error('no chromium on PATH (bash scripts/test-web.sh installs it)');
  }
}

// Runs fn(arg) in the page and returns its value. Not through page.evaluate: that counts
// as a user gesture, which would let sound start without a touch.
export async function inPage(page, fn, arg) {
  const cdp = page.__cdp ?? (page.__cdp = await page.context().newCDPSession(page));
  const r = await cdp.send('Runtime.evaluate', {
    expression: `(${fn.toString()})(${JSON.stringify(arg ?? null)})`,
    awaitPromise: true, returnByValue: true, userGesture: false,
  });
  if (r.exceptionDetails) throw new Error(`in the page: ${r.exceptionDetails.exception?.description ?? r.exceptionDetails.text}`);
  return r.result.value;
}
