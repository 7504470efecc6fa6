// The browser build played in Debian's Chromium, as a child would on a phone, a tablet and a
// landscape screen: from the splash through the menu and the mode selection into the
// dry-ingredient stage, completed by touch until the batter stage comes; the game's state is
// read from the page (the same JSON as the headless dump). On each screen it checks the
// picture's shape (the screen it is laid out for, a round button drawn round), the canvas'
// sharpness, sound waiting for the first touch, no page errors, nothing fetched from
// elsewhere, the page weight, the hidden tab as the background, and the game starting again
// with the server gone (offline). On the phone, what a real one needs: an awake screen, the
// safe area, silence when hidden, the system's back, a phone held sideways, a closed game,
// and a new build taken at the next start with each file downloaded once. The debug log
// reaches the console only with ?debug. Downloads broken on purpose (the code, the first
// asset pack, a stage's pack in the background; missing, damaged, cut or short) each give
// their message, a stage's when it is chosen; offline with a pack not kept, what is kept
// plays; the first frame is timed over 10 Mbit/s at full and at 4x slower CPU.
//   bash scripts/web.sh && (cd web/tools && npm ci) && node web/check.mjs [--only phone]
// Screenshots and the page's log go to build/web-check/. Exit 0 when every check passed.
import { createRequire } from 'node:module';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { CHROMIUM_ARGS, VIEWPORTS, chromiumPath, inPage, replayBlocks, throughLayer } from './scenario.mjs';
import { serve } from './serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..');
const require = createRequire(join(here, 'tools', 'package.json'));
const { chromium } = require('playwright-core');

const site = join(root, 'build', 'web');
const out = join(root, 'build', 'web-check');
const MAX_PAGE_BYTES = 2350000;  // 2.35 MB, counted in millions; the weight now is in docs/performance.md
const LOGICAL = { w: 768, h: 1024 };

const only = process.argv.includes('--only') ? process.argv[process.argv.indexOf('--only') + 1] : null;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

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

// The page hidden or shown as a switch to another app would (the frame loop stops).
export const hidePage = (page, hidden) => inPage(page, (h) => {
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
  document.dispatchEvent(new Event('visibilitychange'));
}, hidden);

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

// Plays one block of the replay: each touch once the game takes touches again, at its
// point taken through the running scene's layer (throughLayer).
async function play(page, finger, block, log) {
  for (const [op, ...a] of block) {
    const n = a.map(Number);
    if (op === 'wait') { await waitGame(page, n[0]); continue; }
    const d = await until(page, 'touch enabled', () => { const d = window.frostwick.dump(); return d && d.touch_enabled && d; });
    const p = throughLayer(d, n.slice(0, 4));
    if (op === 'tap') await finger.tap(p[0], p[1]);
    else if (op === 'drag') await finger.drag(p[0], p[1], p[2], p[3], a.length > 4 ? n[4] : 0.5);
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
    // What the child's visit downloads: not the check's own look at the install icons.
    context.on('requestfinished', async (q) => {
      const s = await q.sizes().catch(() => null);
      if (s && !q.url().endsWith('?for=check')) bytes += s.responseBodySize + s.responseHeadersSize;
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
    const [sw, sh] = vp.screen.split('x').map(Number);
    const chosen = await inPage(page, () => window.frostwick.screen);
    log(`laid out for ${chosen}: the picture takes ${(100 * shape.h / shape.vh).toFixed(1)}% of the height, ${(100 * shape.w / shape.vw).toFixed(1)}% of the width`);
    check(chosen === vp.screen, `the game is laid out for ${chosen}, not ${vp.screen}`);
    check(Math.abs(shape.w / shape.h - sw / sh) < 0.01, `the picture is ${shape.w}x${shape.h}, not ${vp.screen}'s shape`);
    check(shape.h >= vp.fill * shape.vh, `the picture takes ${shape.h} of ${shape.vh} px of the height`);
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
        img.src = new URL(i.src, link.href).href + '?for=check';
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
    const setHidden = (hidden) => hidePage(page, hidden);
    let round = null;
    for (let i = 0; i < 40 && !round; ++i) {
      await setHidden(true);
      await sleep(100);  // a frame drawn after the stop
      const b = findInDump(await dump(page), 'Play_Button');
      check(b, 'no Play_Button in the dump');
      if (b.scale_x > 0.5) {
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
    check(round.width > 20 && diff < vp.round, `the play button is drawn ${round.width}x${round.height}: not round`);
    await capture(page, vp, join(out, `${vp.name}-menu.png`));

    if (vp.touch) await checkNothingBeforeTouch(page, log);
    // Nothing so far (scripts, screenshots) gave the page user activation: only the touch may.
    const active = await inPage(page, () => navigator.userActivation.hasBeenActive);
    check(!active, 'the page had user activation before the first touch');
    await play(page, finger, blocks.Main_Screen, log);
    const after = await inPage(page, () => window.frostwick.audioState());
    log(`audio after the first touch: ${after}`);
    check(after === 'running', `audio is '${after}' after the first touch`);

    await sceneIs(page, 'Level_Screen');
    await page.screenshot({ path: join(out, `${vp.name}-modes.png`) });
    if (vp.name === 'phone') await checkPhoneFeatures(page, cdp, finger, blocks, log);
    await play(page, finger, blocks.Level_Screen, log);
    await sceneIs(page, 'Cake_Making');
    await page.screenshot({ path: join(out, `${vp.name}-kitchen.png`) });
    if (vp.name === 'tablet') await checkLostPicture(page, vp, finger, log);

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

// The canvas as the browser shows it (a screenshot, the drawing buffer is not kept):
// how many colours it holds, and the share of its pixels within a few steps of the same
// pixels in `other` (an earlier capture), sampled every few pixels.
async function comparedCanvas(page, vp, finger, png, other) {
  const r = await finger.rect();
  const dpr = await inPage(page, () => window.devicePixelRatio);
  return inPage(page, async ({ a, b, box }) => {
    const read = async (b64) => {
      const img = new Image();
      img.src = 'data:image/png;base64,' + b64;
      await img.decode();
      const cv = document.createElement('canvas');
      cv.width = img.width; cv.height = img.height;
      const g = cv.getContext('2d');
      g.drawImage(img, 0, 0);
      return { w: img.width, px: g.getImageData(0, 0, img.width, img.height).data };
    };
    const x = await read(a), y = b ? await read(b) : null;
    const colours = new Set();
    let near = 0, n = 0;
    for (let j = Math.ceil(box.y + 2); j < box.y + box.h - 2; j += 4) {
      for (let i = Math.ceil(box.x + 2); i < box.x + box.w - 2; i += 4) {
        const k = (j * x.w + i) * 4;
        colours.add((x.px[k] >> 3) << 10 | (x.px[k + 1] >> 3) << 5 | x.px[k + 2] >> 3);
        if (y && Math.abs(x.px[k] - y.px[k]) + Math.abs(x.px[k + 1] - y.px[k + 1]) + Math.abs(x.px[k + 2] - y.px[k + 2]) <= 24) ++near;
        ++n;
      }
    }
    return { colours: colours.size, same: y ? near / n : null };
  }, { a: png.toString('base64'), b: other ? other.toString('base64') : null,
    box: { x: r.x * dpr, y: r.y * dpr, w: r.w * dpr, h: r.h * dpr } });
}

// The shape of a scene tree without what time moves (positions, scales, opacity, actions).
const treeShape = (n) => n && { name: n.name, type: n.type, picture: n.picture, z: n.z, tag: n.tag,
  children: (n.children ?? []).map(treeShape) };

// The WebGL context lost in the middle of a stage (WEBGL_lose_context, as a phone takes it
// from a page in the background or short of memory), and given back a few seconds later:
// meanwhile the game stands still and silent with no message; then the same scene with
// the same nodes goes on, drawn again, with sound. Then again with the page hidden. The
// play after it is by touch.
async function checkLostPicture(page, vp, finger, log) {
  const before = await dump(page);
  const shotBefore = await capture(page, vp, join(out, `${vp.name}-lost-before.png`));
  const lost = await inPage(page, () => {
    const gl = document.getElementById('canvas').getContext('webgl');
    window.__loseContext = gl && gl.getExtension('WEBGL_lose_context');
    if (!window.__loseContext) return null;
    window.__loseContext.loseContext();
    return true;
  });
  check(lost, 'no WEBGL_lose_context in this browser');
  await until(page, 'the context lost', () => window.frostwick.picture === 'lost', null, 5000);
  await sleep(500);
  const a = await dump(page);
  const audioLost = await inPage(page, () => window.frostwick.audioState());
  await sleep(1500);
  const b = await dump(page);
  const during = await inPage(page, () => ({ state: window.frostwick.state, picture: window.frostwick.picture,
    message: document.getElementById('cover').classList.contains('failed') }));
  const shotLost = await capture(page, vp, join(out, `${vp.name}-lost.png`));
  const seenLost = await comparedCanvas(page, vp, finger, shotLost, shotBefore);
  log(`context lost: the game ${during.state}, ${a.time === b.time ? 'standing still' : 'moving'} at ${b.time.toFixed(2)} s, sound ${audioLost}, ${during.message ? 'a message shown' : 'no message'}; the canvas ${(100 * seenLost.same).toFixed(0)}% as before`);
  check(during.state === 'running' && during.picture === 'lost' && !during.message, 'a lost context ends the game or shows a message at once');
  check(a.time === b.time && JSON.stringify(a.nodes) === JSON.stringify(b.nodes), 'the game moves on while its picture is lost');
  check(audioLost !== 'running', `the sound is '${audioLost}' while the picture is lost`);

  const t0 = Date.now();
  await inPage(page, () => window.__loseContext.restoreContext());
  await until(page, 'the picture back', () => window.frostwick.picture === 'shown', null, 20000);
  log(`context restored: the picture back after ${Date.now() - t0} ms`);
  await waitGame(page, 0.5);
  const after = await dump(page);
  check(after.scene === before.scene, `the scene is ${after.scene} after the lost context, not ${before.scene}`);
  check(JSON.stringify(treeShape(after.nodes)) === JSON.stringify(treeShape(before.nodes)), 'the scene\'s nodes changed across the lost context');
  const sound = await until(page, 'the sound again', () => window.frostwick.audioState() === 'running' && 'running', null, 5000)
    .catch(() => inPage(page, () => window.frostwick.audioState()));
  check(sound === 'running', `the sound is '${sound}' after the picture came back`);
  const shotAfter = await capture(page, vp, join(out, `${vp.name}-lost-after.png`));
  const seen = await comparedCanvas(page, vp, finger, shotAfter, shotBefore);
  log(`after: scene ${after.scene} at ${after.time.toFixed(2)} s, the same nodes; the canvas drawn in ${seen.colours} colours, ${(100 * seen.same).toFixed(1)}% as before; sound ${sound}`);
  check(seen.colours > 50 && seen.same > 0.9, 'the canvas is not drawn again after the lost context');
  const record = after.log.map((l) => l.text).filter((t) => /^Render: /.test(t));
  log(`the game's log: ${record.join(' | ')}`);
  check(record.some((t) => t.includes('the picture is back')), `no line of the picture coming back: ${record.join(' | ')}`);

  // As a phone does it: lost while the page is in the background, given back once it is
  // shown again (the game stays still and silent until its picture is back).
  await hidePage(page, true);
  await inPage(page, () => window.__loseContext.loseContext());
  await until(page, 'the context lost while hidden', () => window.frostwick.picture === 'lost', null, 5000);
  await hidePage(page, false);
  await sleep(500);
  const shownLost = await inPage(page, () => ({ time: window.frostwick.dump().time, audio: window.frostwick.audioState() }));
  await sleep(500);
  const stillLost = await dump(page);
  check(stillLost.time === shownLost.time && shownLost.audio !== 'running', 'shown again without its picture, the game moves or sounds');
  await inPage(page, () => window.__loseContext.restoreContext());
  await until(page, 'the picture back after the background', () => window.frostwick.picture === 'shown', null, 20000);
  await waitGame(page, 0.5);
  const again = await dump(page);
  const seenAgain = await comparedCanvas(page, vp, finger, await capture(page, vp), shotBefore);
  log(`lost while hidden, given back once shown: scene ${again.scene}, the canvas ${(100 * seenAgain.same).toFixed(1)}% as before; lost ${await inPage(page, () => window.frostwick.picturesLost)} times`);
  check(again.scene === before.scene && JSON.stringify(treeShape(again.nodes)) === JSON.stringify(treeShape(before.nodes)),
    'the scene\'s nodes changed across a context lost in the background');
  check(seenAgain.colours > 50 && seenAgain.same > 0.9, 'the canvas is not drawn again after a context lost in the background');
}

// Before the first touch the page asks for nothing: no awake screen, no entry of its own
// in the history. The loader's logo went at the first frame (not faded over the splash),
// and a long press opens no menu anywhere on the page.
async function checkNothingBeforeTouch(page, log) {
  const before = await inPage(page, () => {
    const press = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    document.body.dispatchEvent(press);
    return { wake: window.frostwick.wakeLock, entry: history.state, menu: !press.defaultPrevented,
      logo: getComputedStyle(document.getElementById('logo')).visibility };
  });
  log(`before the first touch: wake lock ${before.wake}, history entry ${JSON.stringify(before.entry)}; the logo ${before.logo}, long-press menu ${before.menu ? 'open' : 'blocked'}`);
  check(before.wake === 'none' && before.entry === null, 'the page asked for something before the first touch');
  check(before.logo === 'hidden' && !before.menu, 'the loader\'s logo stays over the game, or a long press opens a menu');
}

// What a phone needs of the page, on the mode selection after the first touch: an awake
// screen, the picture inside the safe area, no kept drawing buffer, silence while hidden,
// and the system's back as the game's back (the mode selection goes back to the menu).
async function checkPhoneFeatures(page, cdp, finger, blocks, log) {
  const wake = await until(page, 'the wake lock', () => {
    const w = window.frostwick.wakeLock;
    return w !== 'asked' && w;
  }, null, 5000);
  log(`wake lock after the first touch: ${wake}`);
  check(wake === 'held', `the wake lock is '${wake}' after the first touch`);

  const kept = await inPage(page, () => {
    const c = document.getElementById('canvas');
    const gl = c.getContext('webgl2') || c.getContext('webgl');
    return gl ? gl.getContextAttributes().preserveDrawingBuffer : null;
  });
  log(`preserveDrawingBuffer: ${kept}`);
  check(kept === false, `the game's WebGL context has preserveDrawingBuffer ${kept}`);

  // A notch above and a home bar below: the picture and the loading screen keep clear.
  const inset = { top: 47, bottom: 34, left: 0, right: 0 };
  await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: inset });
  try {
    const fitted = await until(page, 'the picture inside the safe area', (i) => {
      const b = document.getElementById('canvas').getBoundingClientRect();
      const vh = document.documentElement.clientHeight;
      const pad = getComputedStyle(document.getElementById('cover'));
      return b.top >= i.top && b.bottom <= vh - i.bottom && Math.abs(b.top - i.top - (vh - i.bottom - b.bottom)) <= 1 && {
        top: b.top, bottom: b.bottom, h: b.height, vh, cover: [pad.paddingTop, pad.paddingBottom],
      };
    }, inset, 5000);
    log(`with insets ${inset.top}/${inset.bottom}: the picture spans ${fitted.top}..${fitted.bottom} of ${fitted.vh} px (${(100 * fitted.h / fitted.vh).toFixed(1)}%), the loading screen's padding ${fitted.cover.join('/')}`);
    check(fitted.cover[0] === `${inset.top}px` && fitted.cover[1] === `${inset.bottom}px`, 'the loading screen ignores the safe area');
    await page.screenshot({ path: join(out, 'phone-insets.png') });
  } finally {
    await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: {} });
  }

  // Hidden, the sound stops; shown again, it plays.
  await hidePage(page, true);
  const hidden = await until(page, 'the sound suspended', () => window.frostwick.audioState() === 'suspended' && 'suspended', null, 5000)
    .catch(() => inPage(page, () => window.frostwick.audioState()));
  await hidePage(page, false);
  const shown = await until(page, 'the sound running', () => window.frostwick.audioState() === 'running' && 'running', null, 5000)
    .catch(() => inPage(page, () => window.frostwick.audioState()));
  log(`audio hidden: ${hidden}; shown again: ${shown}`);
  check(hidden === 'suspended' && shown === 'running', `the sound is '${hidden}' hidden and '${shown}' shown again`);

  // The back gesture, once the mode selection takes keys: the menu, on the same page.
  const url = page.url();
  await waitGame(page, 2.2);
  await inPage(page, () => history.back());
  await sceneIs(page, 'Main_Screen');
  const after = await inPage(page, () => ({ url: location.href, entry: history.state, state: window.frostwick.state }));
  log(`history.back() on the mode selection: the menu, at ${after.url}, entry ${JSON.stringify(after.entry)}`);
  check(after.url === url && after.state === 'running' && after.entry && after.entry.fw === 'game',
    'the back gesture left the page or did not put its entry back');
  await play(page, finger, blocks.Main_Screen, log);
  await sceneIs(page, 'Level_Screen');
}

// The menu shown with its back key armed (2 s after its build).
const menuTakesBack = async (page) => {
  await sceneIs(page, 'Main_Screen', 60000);
  await waitGame(page, 2.2);
};

// A touch phone started sideways, as from the home screen (no page before), in a
// browser without a wake lock or a service worker (the page plays on without them and
// says nothing alarming): a picture without words asks to turn it back and the game
// waits; on a touch screen too large for a phone it plays on sideways; upright, it
// plays. The back key on the menu closes the game: a picture to play again (never a
// frozen page), which starts it afresh; with a page before, back to it.
const runPhonePage = (browserPath) => visit('phone page', browserPath, {
  touch: true, init: () => { delete Navigator.prototype.wakeLock; delete Navigator.prototype.serviceWorker; },
}, async (page, context, server) => {
  const alarms = [];
  // (An image opened as a page asks for the site's favicon.ico, which it has none of.)
  page.on('console', (m) => {
    if ((m.type() === 'error' && !/favicon\.ico$/.test(m.location().url ?? '')) || /^frostwick page/.test(m.text())) alarms.push(m.text());
  });
  page.on('pageerror', (e) => alarms.push(e.message));
  const cdp = await context.newCDPSession(page);
  const size = (w, h) => page.setViewportSize({ width: w, height: h });
  const seen = () => inPage(page, () => ({ screen: window.frostwick.screen, turned: window.frostwick.turned,
    scene: window.frostwick.dump().scene, picture: document.querySelector('#turn img').getBoundingClientRect().width }));
  await size(844, 390);
  await page.goto(server.url);
  await cdp.send('Page.resetNavigationHistory');
  await page.reload();
  await until(page, 'the first frame', () => window.frostwick && window.frostwick.firstFrameMs, null, 60000);
  await sleep(3000);  // the splash's 2 s, and more
  const sideways = await seen();
  await page.screenshot({ path: join(out, 'phone-sideways.png') });
  console.log(`[phone page] sideways: laid out for ${sideways.screen}, turn picture ${sideways.picture ? 'shown' : 'not shown'}, the game on ${sideways.scene}`);
  check(sideways.screen === '640x1136', `a phone started sideways is laid out for ${sideways.screen}`);
  check(sideways.turned && sideways.picture > 0 && sideways.scene === 'Splace_Screen',
    'a phone held sideways does not ask to be turned back, or the game plays on');
  await size(1024, 768);
  await sceneIs(page, 'Main_Screen', 10000);
  const large = await seen();
  console.log(`[phone page] a tablet's size sideways: turn picture ${large.picture ? 'shown' : 'not shown'}, the game goes on to the menu`);
  check(!large.turned && large.picture === 0, 'a large touch screen held sideways is asked to be turned');
  await size(390, 844);
  check(!(await seen()).turned, 'an upright phone is asked to be turned');

  await menuTakesBack(page);
  await page.keyboard.press('Escape');
  const closed = await until(page, 'the play-again picture', () => {
    const a = document.querySelector('#again img').getBoundingClientRect();
    return window.frostwick.state === 'ended' && a.width > 0 && {
      audio: window.frostwick.audioState(), wake: window.frostwick.wakeLock, url: location.href,
      x: a.left + a.width / 2, y: a.top + a.height / 2,
    };
  }, null, 10000);
  await page.screenshot({ path: join(out, 'play-again.png') });
  console.log(`[phone page] closed with no page before: the play-again picture, sound ${closed.audio}, wake lock ${closed.wake}`);
  check(closed.url === server.url && closed.audio !== 'running' && closed.wake !== 'held', 'the closed game left sound or the wake lock on');
  // Held as a small child holds it: a phone's long press ends with no click (headless
  // Chromium's touches always click, so the press is the page's own pointer events).
  await cdp.send('Runtime.evaluate', { userGesture: false, expression: `(() => {
    const a = document.querySelector('#again');
    a.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
    a.dispatchEvent(new PointerEvent('pointerup', { bubbles: true }));
  })()` });
  await menuTakesBack(page);
  console.log('[phone page] the picture held: the game starts again');

  await page.goto(`${server.url}icons/logo.png`);
  await page.goto(server.url);
  await menuTakesBack(page);
  await page.keyboard.press('Escape');
  await page.waitForURL(`${server.url}icons/logo.png`, { timeout: 10000 });
  console.log('[phone page] closed with a page before: back to it');
  check(alarms.length === 0, `without a wake lock or a service worker the page says: ${alarms.join(' | ')}`);
});

// A new build on the server: found on the visit after it went up (its worker installs
// from what that visit downloaded, and waits while the game plays), taking over at the
// next start. Each visit asks the server for each file at most once.
const runUpdate = async (browserPath) => {
  const dir = mkdtempSync(join(tmpdir(), 'frostwick-site-'));
  cpSync(site, dir, { recursive: true });
  const asked = new Map();
  const count = (path) => { asked.set(path, (asked.get(path) ?? 0) + 1); return null; };
  try {
    return await visit('update', browserPath, { fault: count, dir }, async (first, context, server) => {
      let page = first;
      const running = () => until(page, 'the game running', () => window.frostwick && window.frostwick.firstFrameMs !== null
        && window.frostwick.state === 'running' && window.frostwick.build, null, 60000);
      const workers = () => inPage(page, async () => {
        const reg = await navigator.serviceWorker.getRegistration();
        return { caches: (await caches.keys()).sort(), waiting: !!(reg && reg.waiting),
          installing: !!(reg && reg.installing), controlled: !!navigator.serviceWorker.controller };
      });
      const settled = async (what, ok, ms = 30000) => {
        for (const t0 = Date.now(); ; await sleep(200)) {
          const w = await workers();
          if (ok(w)) return w;
          if (Date.now() - t0 > ms) throw new Failure(`timed out waiting for ${what}: ${JSON.stringify(w)}`);
        }
      };
      // What this visit asked the server for, checked: nothing twice, `files` as many times as said.
      const visited = async (what, files) => {
        await sleep(500);
        const c = Object.fromEntries(asked);
        asked.clear();
        console.log(`[update] ${what}: ${Object.entries(c).map(([f, n]) => `${f} ${n}`).join(', ')}`);
        // The browser's own icons (the tab's, the installed app's) are its business.
        const twice = Object.entries(c).filter(([f, n]) => n > 1 && !/^\/icons\/(icon-|apple-)/.test(f));
        check(twice.length === 0, `${what}: asked more than once for ${twice.map(([f, n]) => `${f} (${n})`).join(', ')}`);
        for (const [f, n] of Object.entries(files)) check((c[f] ?? 0) === n, `${what}: ${f} asked ${c[f] ?? 0} times, not ${n}`);
      };
      const game = { '/index.html': 1, '/index.js': 1, '/index.wasm': 1, ...Object.fromEntries(PACKS.map((f) => [`/${f}`, 1])) };

      await page.goto(server.url);
      const a = await running();
      await settled('the offline copy', (w) => w.controlled && w.caches.length === 1 && !w.installing);
      await visited('first visit', { ...game, '/sw.js': 1 });

      // The next build goes up: the same files under a new id.
      const b = (parseInt(a[0], 16) ^ 1).toString(16) + a.slice(1);
      for (const f of ['index.html', 'sw.js']) writeFileSync(join(dir, f), readFileSync(join(dir, f), 'utf8').replaceAll(a, b));
      await page.reload();
      check(await running() === b, 'the new build\'s page was not served');
      // Headless Chromium without a GPU copies the canvas back at every frame: while the
      // game draws, the page's process has no time to start a service worker (an update
      // waits a minute). The page is hidden (no frames drawn) while the new build is
      // fetched, then shown for play again.
      await hidePage(page, true);
      const found = await settled('the new build kept, waiting', (w) => w.waiting && w.caches.length === 2);
      await hidePage(page, false);
      await sleep(1000);
      const later = await workers();
      console.log(`[update] second visit: build ${b} found and kept (${found.caches.join(', ')}); ${later.waiting ? 'waiting' : 'NOT waiting'} while the game plays`);
      check(later.waiting && later.caches.length === 2, 'the new build took over in the middle of play');
      await visited('second visit', { ...game, '/sw.js': 1 });

      // The child leaves the game and starts it again: the new build's worker is in
      // charge from the start, and nothing of the game is downloaded. (A reload, the page
      // never left, keeps the old worker in charge: the page asks the new one to take over
      // then, which it does once the old one lets go.)
      await page.goto('about:blank');
      await page.goto(server.url);
      check(await running() === b, 'the new build does not start');
      const took = await settled('the new build in charge', (w) => !w.waiting && w.controlled && w.caches.length === 1);
      console.log(`[update] third visit: the new build in charge from the start (${took.caches.join(', ')})`);
      check(took.caches[0] === `frostwick-${b}`, `the cache kept is ${took.caches[0]}`);
      await visited('third visit', { '/index.html': 1, '/index.js': 0, '/index.wasm': 0, ...Object.fromEntries(PACKS.map((f) => [`/${f}`, 0])), '/sw.js': 1 });
    });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
};

// The build's asset packs in download order (the first one is needed for the first frame).
const PACKS = existsSync(join(site, 'packs.json')) ? JSON.parse(readFileSync(join(site, 'packs.json'), 'utf8')).map((p) => p.file) : [];
const MESSAGES = { missing: 'missing on its web site', broken: 'arrived damaged', network: 'could not be downloaded',
  offline: 'needs the network' };

// A broken download or a browser without WebGL: a message and a way to retry, and the
// game not left half-running. A file that arrives whole but shorter than the build says
// is damaged, not the connection's fault.
const FAULTS = [
  { name: 'first-pack-missing', fault: (p) => (p === `/${PACKS[0]}` ? 'missing' : null), says: 'missing' },
  { name: 'wasm-corrupt', fault: (p) => (p === '/index.wasm' ? 'corrupt' : null), says: 'broken' },
  { name: 'first-pack-cut', fault: (p) => (p === `/${PACKS[0]}` ? 'cut' : null), says: 'network' },
  { name: 'wasm-short', fault: (p) => (p === '/index.wasm' ? 'short' : null), says: 'broken' },
  { name: 'first-pack-short', fault: (p) => (p === `/${PACKS[0]}` ? 'short' : null), says: 'broken' },
  { name: 'no-webgl', fault: () => null, noWebGL: true },
];
// A pack fetched in the background that fails: the game plays on, and the message comes
// when the child asks for what it holds (the first stage, from the mode selection).
const LATE_FAULTS = ['missing', 'corrupt', 'cut', 'short'].map((how) => ({
  name: `stage-pack-${how}`, says: { missing: 'missing', corrupt: 'broken', cut: 'network', short: 'broken' }[how],
  fault: (p) => (p === `/${PACKS.find((f) => f.startsWith('Cake_Making'))}` ? how : null),
}));

// One short visit in a fresh browser: a server (breaking files as fault says), a new
// profile, the page; body(page, context) runs the checks. Everything is cleaned up on every
// path. Returns the problems found (none or one).
async function visit(label, browserPath, { fault, touch = false, init, dir = site } = {}, body) {
  const server = await serve(dir, 0, fault);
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

// The failure message shown with its retry button: { message, running }.
const failureShown = (page) => until(page, 'the failure message', () => {
  const p = window.frostwick;
  const retry = document.getElementById('retry');
  return p && p.state === 'failed' && retry.offsetWidth > 0 && {
    message: document.getElementById('message').textContent, running: !!(window.Module && window.Module.calledRun),
    covered: !document.getElementById('cover').classList.contains('gone'),
  };
}, null, 30000);

const runFault = (browserPath, f) => visit(`fault ${f.name}`, browserPath, {
  fault: f.fault, init: f.noWebGL ? () => { HTMLCanvasElement.prototype.getContext = () => null; } : undefined,
}, async (page, context, server) => {
  await page.goto(server.url);
  const seen = await failureShown(page);
  await page.screenshot({ path: join(out, `fault-${f.name}.png`) });
  console.log(`[fault ${f.name}] "${seen.message}"`);
  check(!seen.running, 'the game runs behind the failure message');
  if (f.says) check(seen.message.includes(MESSAGES[f.says]), `the message is not the ${f.says} one`);
});

// A WebGL context lost for good: the game waits a few seconds for it, then says so with
// a way to start again, and nothing runs behind the message.
const runLostForGood = (browserPath) => visit('fault context-lost', browserPath, {}, async (page, context, server) => {
  await page.goto(server.url);
  await sceneIs(page, 'Main_Screen', 60000);
  await inPage(page, () => document.getElementById('canvas').getContext('webgl').getExtension('WEBGL_lose_context').loseContext());
  const t0 = Date.now();
  const seen = await until(page, 'the failure message', () => {
    const retry = document.getElementById('retry');
    return window.frostwick.state === 'failed' && retry.offsetWidth > 0 && document.getElementById('message').textContent;
  }, null, 20000);
  const waited = Date.now() - t0;
  await page.screenshot({ path: join(out, 'fault-context-lost.png') });
  console.log(`[fault context-lost] "${seen}" after ${waited} ms`);
  check(waited >= 4000, `the message came ${waited} ms after the context was lost: the game did not wait for it`);
  const a = await inPage(page, () => window.frostwick.dump());
  await sleep(500);
  check(a === null && /lost its picture/.test(seen), 'the game runs behind the message, or the message is not about the picture');
});

// The splash, the menu and the mode selection played from the replay in a 3:4 page (the
// replay's own points), ending on the tap of a mode icon: `icon` 0 the kitchen, 1 decorating.
async function toMode(page, icon) {
  const finger = new Finger(page, null, false);
  const blocks = replayBlocks();
  await until(page, 'the first frame', () => window.frostwick && window.frostwick.firstFrameMs, null, 60000);
  await play(page, finger, blocks.Splace_Screen, () => {});
  await play(page, finger, blocks.Main_Screen.filter(([op]) => op !== 'wait'), () => {});
  await sceneIs(page, 'Level_Screen', 20000);
  await play(page, finger, [['tap', ...(icon ? ['234', '340'] : ['567', '768'])]], () => {});
}

// A stage's pack broken in the background: the game runs until the kitchen is chosen, then
// the pack's message covers it (nothing of the stage drawn).
const runLateFault = (browserPath, f) => visit(`fault ${f.name}`, browserPath, { fault: f.fault }, async (page, context, server) => {
  await page.setViewportSize({ width: 600, height: 800 });
  await page.goto(server.url);
  await toMode(page, 0);
  const seen = await failureShown(page);
  await page.screenshot({ path: join(out, `fault-${f.name}.png`) });
  console.log(`[fault ${f.name}] after the kitchen's tap: "${seen.message}"`);
  check(seen.covered, 'the game is not covered by the message');
  check(seen.message.includes(MESSAGES[f.says]), `the message is not the ${f.says} one`);
  const scene = await inPage(page, () => JSON.parse(window.Module.ccall('frostwick_dump', 'string', [], [])).scene);
  check(scene === 'Level_Screen', `the stage was built without its pack (${scene})`);
});

// Offline with only some packs kept: the kitchen, whose packs are kept, plays; decorating,
// whose pack is not, says it needs the network. Never a black screen.
const runOfflinePart = (browserPath) => visit('offline, some packs', browserPath, {}, async (page, context, server) => {
  await page.setViewportSize({ width: 600, height: 800 });
  await page.goto(server.url);
  const lost = PACKS[PACKS.length - 1];
  await until(page, 'every pack kept for offline play', async (f) => {
    const names = [];
    for (const k of await caches.keys()) for (const r of await (await caches.open(k)).keys()) names.push(new URL(r.url).pathname);
    return navigator.serviceWorker.controller && f.every((p) => names.includes(`/${p}`));
  }, PACKS, 60000);
  await inPage(page, async (f) => {
    for (const k of await caches.keys()) {
      const c = await caches.open(k);
      for (const r of await c.keys()) if (new URL(r.url).pathname === `/${f}`) await c.delete(r);
    }
  }, lost);
  await context.setOffline(true);
  for (const [icon, want] of [[0, 'Cake_Making'], [1, null]]) {
    await page.reload();
    await toMode(page, icon);
    if (want) {
      await sceneIs(page, want, 20000);
      console.log(`[offline, some packs] ${lost} not kept: the kitchen plays offline`);
    } else {
      const seen = await failureShown(page);
      await page.screenshot({ path: join(out, 'offline-some-packs.png') });
      console.log(`[offline, some packs] decorating: "${seen.message}"`);
      check(seen.message.includes(MESSAGES.offline), 'the message does not say the rest needs the network');
    }
  }
});

// The first frame over a 10 Mbit/s link with 50 ms of latency, at full CPU speed and at a
// quarter of it (a cheap phone), each in a fresh browser, with the code and the first pack
// before it (figures, printed); then the kitchen chosen as soon as it can be: its stage
// comes (the figure says how long after the tap, and whether the mode waited for it).
const slowStartAt = (browserPath, rate) => visit(`10 Mbit/s, CPU ${rate}x`, browserPath, {}, async (page, context, server) => {
  await page.setViewportSize({ width: 600, height: 800 });
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 50, downloadThroughput: 10e6 / 8, uploadThroughput: 2e6 / 8 });
  await cdp.send('Emulation.setCPUThrottlingRate', { rate });
  const sizes = {}, names = {};
  let shown = false;
  cdp.on('Network.responseReceived', (e) => { names[e.requestId] = new URL(e.response.url).pathname.slice(1); });
  cdp.on('Network.loadingFinished', (e) => { if (!shown && names[e.requestId]) sizes[names[e.requestId]] = e.encodedDataLength; });
  await page.goto(server.url);
  const ms = await until(page, 'the first frame', () => window.frostwick && window.frostwick.firstFrameMs, null, 60000);
  shown = true;
  const first = ['index.wasm', 'index.js', PACKS[0]];
  const kb = first.map((f) => sizes[f] ?? 0).reduce((a, b) => a + b, 0) / 1024;
  console.log(`[10 Mbit/s] CPU ${rate}x: first frame after ${ms} ms; before it ${first.map((f) => `${f} ${Math.round((sizes[f] ?? 0) / 1024)} KB`).join(', ')} (${Math.round(kb)} KB)`);
  await inPage(page, () => {
    window.__sawSign = false;
    setInterval(() => {
      const d = window.frostwick.dump();
      if (d && JSON.stringify(d.nodes).includes('Wait_Sign')) window.__sawSign = true;
    }, 100);
  });
  await toMode(page, 0);
  const t0 = Date.now();
  await sceneIs(page, 'Cake_Making', 20000);
  const sign = await inPage(page, () => window.__sawSign);
  console.log(`[10 Mbit/s] CPU ${rate}x: the kitchen at once: its stage ${Date.now() - t0} ms after the tap, ${sign ? 'after a waiting sign' : 'no wait'}`);
});
const slowStart = async (browserPath) => [...await slowStartAt(browserPath, 1), ...await slowStartAt(browserPath, 4)];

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
  if (!only || only === 'phone') {
    failed += (await runStoreLink(browserPath)).length;
    failed += (await runPhonePage(browserPath)).length;
  }
  // A new build found on the next visit, taking over at the next start.
  if (!only || only === 'update') failed += (await runUpdate(browserPath)).length;
  if (!only || only === 'faults') {
    for (const f of FAULTS) failed += (await runFault(browserPath, f)).length;
    for (const f of LATE_FAULTS) failed += (await runLateFault(browserPath, f)).length;
    failed += (await runOfflinePart(browserPath)).length;
    failed += (await runSilent(browserPath)).length;
    failed += (await runLostForGood(browserPath)).length;
  }
  console.log(failed ? `check: ${failed} problem(s); see ${out}` : `check: all passed; screenshots in ${out}`);
  return failed ? 1 : 0;
}

// Stopped from outside (scripts/test-web.sh, interrupted): Playwright closes its browsers on
// SIGTERM and SIGHUP but lets the check go on; it ends here, and Playwright's exit handler
// kills whatever browser is left.
// (Imported for its helpers, as by web/monkey.mjs, it runs nothing.)
if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  for (const [sig, code] of [['SIGTERM', 143], ['SIGHUP', 129]]) {
    process.once(sig, () => { console.log(`check: ${sig}: stopping`); process.exit(code); });
  }
  process.exitCode = await main().catch((e) => { console.error(e); return 1; });
}
