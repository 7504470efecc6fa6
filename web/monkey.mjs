// The browser monkey: a seeded random child on the phone (Debian's Chromium, 390x844 CSS px
// at 3x, touch) for a bounded time. It plays in bursts of random events: taps, drags, long
// holds, two fingers, quick runs of taps, the back key (Escape, and the system's back through
// history.back()), the page hidden and shown, now and then a turned screen, and at times the
// next move of the whole-play replay for the scene on screen (so the stages get their turn).
// Half of its points aim at a picture on screen. After each burst it checks what the native
// monkey (tests/monkey.cpp) checks: a known scene, a scene tree under 1000 nodes, no looped
// effect of a scene left before still playing (a sampler in the page watches the dump ten
// times a second for these), and input back within 10 s of game time once every finger is up;
// and no page error, the page still the game's, nothing opened past the grown-up check, the
// game's clock moving. The back key on the menu closes the game: the monkey taps the
// play-again picture, as a child would, and plays on.
//   bash scripts/web.sh && node web/monkey.mjs [--seed N] [--seconds S]
// The seed is new each run unless given (60 s by default). Prints the events per second and
// the scenes reached; a failure names the seed, the event's index and the events before it.
// Log and the failure's screenshot: build/web-check/monkey.log, monkey-failed.png.
import { createRequire } from 'node:module';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { hidePage } from './check.mjs';
import { CHROMIUM_ARGS, Failure, chromiumPath, inPage, out, replayBlocks, runEngine, site, sleep, throughLayer } from './scenario.mjs';
import { serve } from './serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(here, 'tools', 'package.json'));
const { chromium } = require('playwright-core');
const seedrandom = require('seedrandom');

const PHONE = { width: 390, height: 844, scale: 3 };
const LOGICAL = { w: 768, h: 1024 };
const SCENES = ['Splace_Screen', 'Main_Screen', 'Level_Screen', 'Cake_Making', 'Process_2', 'Bowl_Fill_View',
  'Oven_View', 'Cake_Arrage', 'Decoration_View'];
const MAX_NODES = 1000;     // as the native monkey: about four times the most any scene holds
const INPUT_BACK = 10;      // game seconds for touches to come back once every finger is up
const STILL_CLOCK = 30000;  // wall ms the game's clock may stand still while the page is shown
const KEPT_EVENTS = 12;     // events printed before a failure

function usage(why) {
  console.error(`monkey: ${why}\nusage: node web/monkey.mjs [--seed N] [--seconds S] [--verbose]`);
  process.exit(2);
}

function options(argv) {
  const o = { seed: Math.floor(Math.random() * 1e6), seconds: 60, verbose: false };
  for (let i = 0; i < argv.length; i += 2) {
    const v = Number(argv[i + 1]);
    if (argv[i] === '--verbose') { o.verbose = true; --i; }
    else if (argv[i] === '--seed' && Number.isInteger(v) && v >= 0) o.seed = v;
    else if (argv[i] === '--seconds' && v > 0 && v <= 86400) o.seconds = v;
    else usage(`bad option '${argv.slice(i, i + 2).join(' ')}'`);
  }
  return o;
}

// In the page, from before its scripts: the dump ten times a second, noting the scene's
// changes, the rules broken and the figures. `since` is the game time of the last sample
// before the current scene (or fade) was seen: its looped effects start no earlier.
const sampler = ({ scenes, maxNodes }) => {
  const known = new Set(scenes);
  const m = window.__fwMonkey = { entered: {}, problems: [], maxNodes: 0, dialogs: 0, opened: [], since: 0, last: null, quietAt: null };
  const count = (n) => 1 + (n.children || []).reduce((k, c) => k + count(c), 0);
  const told = new Set();
  const problem = (t, what) => {
    if (told.has(what) || told.size >= 5) return;
    told.add(what);
    m.problems.push(`${what} (game time ${t.toFixed(2)} s)`);
  };
  setInterval(() => {
    const f = window.frostwick;
    if (!f || f.state !== 'running') return;
    let d;
    try { d = f.dump(); } catch (e) { problem(m.last ? m.last.time : 0, `the dump failed: ${e.message}`); return; }
    const prev = m.last;
    const changed = !prev || d.scene !== prev.scene || (d.transition && !prev.transition);
    if (changed) {
      m.since = prev ? prev.time : 0;
      m.quietAt = null;
      if (!prev || d.scene !== prev.scene) m.entered[d.scene] = (m.entered[d.scene] || 0) + 1;
    }
    if (d.transition) m.quietAt = null;
    else if (m.quietAt === null && !changed) m.quietAt = d.time;
    m.last = { scene: d.scene, time: d.time, transition: d.transition, dialog: !!d.dialog };
    if (d.dialog && !(prev && prev.dialog)) m.dialogs++;
    for (const s of d.services) if (s.op === 'url_opened' && !m.opened.includes(s.arg)) m.opened.push(s.arg);
    if (!known.has(d.scene)) problem(d.time, `unknown scene '${d.scene}'`);
    const nodes = d.nodes ? count(d.nodes) : 0;
    m.maxNodes = Math.max(m.maxNodes, nodes);
    if (nodes > maxNodes) problem(d.time, `the scene tree of ${d.scene} holds ${nodes} nodes`);
    // Two frames after the fade: the scene left has been let go by then.
    if (m.quietAt !== null && d.time >= m.quietAt + 2 / 60) {
      const here = {};
      for (const s of d.sounds) if (s.loop && s.t >= m.since - 1e-9) here[s.name] = (here[s.name] || 0) + 1;
      // (The page keeps the last 1,000 sounds: a record cut after the scene began proves nothing.)
      const whole = d.sounds.length < 1000 || d.sounds[0].t <= m.since;
      const playing = {};
      for (const l of d.looping) playing[l] = (playing[l] || 0) + 1;
      for (const [l, n] of Object.entries(playing)) {
        if (whole && n > (here[l] || 0)) problem(d.time, `the looped effect ${l} of a scene left before ${d.scene} still plays`);
      }
    }
  }, 100);
};

// The game's state for the checks after a burst, with the sampler's notes.
const state = () => {
  const f = window.frostwick;
  const d = f && f.state === 'running' ? f.dump() : null;
  const again = document.querySelector('#again img').getBoundingClientRect();
  const c = document.getElementById('canvas').getBoundingClientRect();
  return {
    state: f ? f.state : 'none', error: f && f.error, errors: f ? f.errors : [], url: location.href, turned: f && f.turned,
    again: again.width > 0 ? { x: again.left + again.width / 2, y: again.top + again.height / 2 } : null,
    canvas: { x: c.left, y: c.top, w: c.width, h: c.height, vw: innerWidth, vh: innerHeight },
    dump: d && { scene: d.scene, time: d.time, touch: d.touch_enabled, transition: d.transition, nodes: d.nodes,
      dialog: d.dialog && { buttons: d.dialog.buttons, ready: d.dialog.ready } },
    monkey: window.__fwMonkey && { ...window.__fwMonkey, last: null },
  };
};

// Where a child's finger may land: the middles of the pictures on screen (visible, inside
// the window) and the grown-up check's keys, in logical window points. A picture's middle is
// its box's, taken to the window by the scales above it (rotation left out).
function targets(d) {
  const found = [];
  const walk = (n, sx, sy) => {
    if (!n.visible || n.opacity === 0) return;
    const kx = sx * n.scale_x, ky = sy * n.scale_y;
    if (n.picture) {
      const x = n.world[0] + (n.box[0] + n.box[2] / 2 - n.x) * sx;
      const y = n.world[1] + (n.box[1] + n.box[3] / 2 - n.y) * sy;
      if (Number.isFinite(x) && Number.isFinite(y) && x >= 0 && y >= 0 && x <= LOGICAL.w && y <= LOGICAL.h) found.push([x, y]);
    }
    for (const c of n.children ?? []) walk(c, kx, ky);
  };
  if (d.nodes) walk(d.nodes, 1, 1);
  for (const b of d.dialog?.buttons ?? []) found.push([b.box[0] + b.box[2] / 2, b.box[1] + b.box[3] / 2]);
  return found;
}

// Every finger on the glass, sent through CDP as the whole list of touches after each change.
// Chromium's emulated touches take a new slot for each finger down while any is held, and
// the browser dies (SIGILL) at the 16th: a finger left down is lifted before an event
// could go past that. An event puts down at most EVENT_TOUCHES fingers.
const TOUCH_SLOTS = 15;
const EVENT_TOUCHES = 9;

class Hand {
  constructor(cdp) { this.cdp = cdp; this.points = new Map(); this.next = 0; this.moving = []; this.started = 0; }
  send(type) {
    const touchPoints = [...this.points].map(([id, p]) => ({ id, x: p.x, y: p.y, radiusX: 8, radiusY: 8, force: 1 }));
    return this.cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
  }
  // A finger down and its moves are not waited for one by one: each touch waits for the
  // page's next frame, and the browser folds the moves queued meanwhile into one a frame, as a
  // phone does. A finger's lift waits for all that went before it.
  down(p) {
    const id = this.next;
    this.next = (this.next + 1) % 100;
    this.points.set(id, p);
    this.started++;
    this.queue('touchStart');
    return id;
  }
  move(id, p) {
    this.points.set(id, p);
    this.queue('touchMove');
  }
  queue(type) {
    const sent = this.send(type);
    sent.catch(() => {});  // told at settle()
    this.moving.push(sent);
  }
  async settle() {
    const m = this.moving;
    this.moving = [];
    await Promise.all(m);
  }
  async up(id) {
    await this.settle();
    this.points.delete(id);
    if (!this.points.size) this.started = 0;
    await this.send('touchEnd');
  }
  async liftAll() {
    await this.settle();
    this.started = 0;
    if (!this.points.size) return;
    this.points.clear();
    await this.send('touchEnd');
  }
  // Lifts what is left down when the next event's fingers might not find a slot.
  async roomForAnEvent() {
    if (this.points.size && this.started + EVENT_TOUCHES > TOUCH_SLOTS) await this.liftAll();
  }
}

// Polls fn in the page until it returns something truthy (true), or ms pass (false). A page
// being replaced (its scripts gone mid-call) counts as truthy: it has moved on.
async function until(page, fn, ms) {
  for (const t0 = Date.now(); Date.now() - t0 < ms; await sleep(100)) {
    if (await inPage(page, fn).catch(() => true)) return true;
  }
  return false;
}

class Monkey {
  constructor(page, cdp, opts, log) {
    this.page = page;
    this.hand = new Hand(cdp);
    this.seed = opts.seed;
    this.opts = opts;
    this.log = log;
    this.rng = seedrandom(String(opts.seed));
    this.events = [];       // the last few, for a failure
    this.count = 0;         // events played
    this.bursts = 0;
    this.guided = 0;        // of them the replay's moves
    this.t0 = Date.now();
    this.entered = {};      // scenes entered, over every page load
    this.quits = 0;
    this.againRetaps = 0;  // taps on the play-again picture that started nothing
    this.dialogs = 0;
    this.maxNodes = 0;
    this.longestOff = 0;    // game seconds waited for input after a burst
    this.pageErrors = [];
    this.opened = [];       // pages opened beside the game's
    this.elsewhere = [];    // requests to other places
    this.blocks = replayBlocks();
    this.guide = { scene: null, moves: [] };
  }

  // --- drawing lots --------------------------------------------------------------------
  uniform(lo, hi) { return lo + this.rng() * (hi - lo); }
  pick(n) { return Math.floor(this.rng() * n); }
  chance(p) { return this.rng() < p; }

  // A point in CSS px of the viewport: half the time on a picture (a few points off), else
  // anywhere on the game's picture, now and then anywhere on the page.
  point() {
    const c = this.canvas;
    const css = ([x, y]) => ({ x: c.x + (x / LOGICAL.w) * c.w, y: c.y + ((LOGICAL.h - y) / LOGICAL.h) * c.h });
    const clamp = (p) => ({ x: Math.min(c.vw - 0.5, Math.max(0.5, p.x)), y: Math.min(c.vh - 0.5, Math.max(0.5, p.y)) });
    if (this.targets.length && this.chance(0.5)) {
      const [x, y] = this.targets[this.pick(this.targets.length)];
      return clamp(css([x + this.uniform(-12, 12), y + this.uniform(-12, 12)]));
    }
    if (this.chance(0.9)) return clamp({ x: c.x + this.uniform(0, c.w), y: c.y + this.uniform(0, c.h) });
    return { x: this.uniform(0.5, c.vw - 0.5), y: this.uniform(0.5, c.vh - 0.5) };
  }

  note(what) {
    this.count++;
    this.events.push(`#${this.count} ${what}`);
    if (this.opts.verbose) this.log(`${((Date.now() - this.t0) / 1000).toFixed(1)} s: ${this.events.at(-1)}`);
    if (this.events.length > KEPT_EVENTS) this.events.shift();
  }

  // --- the events ----------------------------------------------------------------------
  async tap(p = this.point(), ms = this.uniform(20, 150)) {
    const id = this.hand.down(p);
    await sleep(ms);
    await this.hand.up(id);
  }

  // One finger from a to b in `seconds`, at 30 moves a second; now and then left down.
  async drag(a, b, seconds, lift = true) {
    const id = this.hand.down(a);
    const steps = Math.max(2, Math.round(seconds * 30));
    const t0 = Date.now();
    for (let i = 1; i <= steps; ++i) {
      this.hand.move(id, { x: a.x + ((b.x - a.x) * i) / steps, y: a.y + ((b.y - a.y) * i) / steps });
      const due = t0 + (i * seconds * 1000) / steps;
      if (due > Date.now()) await sleep(due - Date.now());
    }
    if (lift) await this.hand.up(id);
    else await this.hand.settle();
  }

  fmt(p) { return `(${Math.round(p.x)}, ${Math.round(p.y)})`; }

  // One random event, written down before it is played.
  async randomEvent() {
    const r = this.pick(100);
    if (r < 28) {
      const p = this.point();
      this.note(`tap ${this.fmt(p)}`);
      await this.tap(p);
    } else if (r < 44) {
      const a = this.point(), b = this.point(), s = this.uniform(0.05, 1.2), lift = this.chance(7 / 8);
      this.note(`drag ${this.fmt(a)} to ${this.fmt(b)} in ${s.toFixed(2)} s${lift ? '' : ', the finger left down'}`);
      await this.drag(a, b, s, lift);
    } else if (r < 51) {
      const p = this.point(), s = this.uniform(0.6, 2.5);
      this.note(`hold ${this.fmt(p)} for ${s.toFixed(1)} s`);
      const id = this.hand.down(p);
      for (const t0 = Date.now(); Date.now() - t0 < s * 1000;) {
        await sleep(100);
        this.hand.move(id, { x: p.x + this.uniform(-2, 2), y: p.y + this.uniform(-2, 2) });
      }
      await this.hand.up(id);
    } else if (r < 59) {
      const a = this.point(), b = this.point(), a2 = this.point(), b2 = this.point(), s = this.uniform(0.1, 1);
      this.note(`two fingers ${this.fmt(a)} and ${this.fmt(b)}, moved to ${this.fmt(a2)} and ${this.fmt(b2)} in ${s.toFixed(2)} s`);
      const i = this.hand.down(a);
      await sleep(this.uniform(0, 80));
      const j = this.hand.down(b);
      const steps = Math.max(2, Math.round(s * 30));
      for (let k = 1; k <= steps; ++k) {
        this.hand.points.set(i, { x: a.x + ((a2.x - a.x) * k) / steps, y: a.y + ((a2.y - a.y) * k) / steps });
        this.hand.move(j, { x: b.x + ((b2.x - b.x) * k) / steps, y: b.y + ((b2.y - b.y) * k) / steps });
        await sleep((s * 1000) / steps);
      }
      await this.hand.up(this.chance(0.5) ? i : j);
      await sleep(this.uniform(0, 150));
      await this.hand.liftAll();
    } else if (r < 64) {
      const n = 3 + this.pick(6);
      this.note(`${n} quick taps`);
      for (let k = 0; k < n; ++k) await this.tap(this.point(), this.uniform(15, 60));
    } else if (r < 68) {
      this.note('the back key (Escape)');
      await this.page.keyboard.press('Escape');
    } else if (r < 72) {
      this.note('the system\'s back (history.back())');
      await inPage(this.page, () => history.back());
    } else if (r < 77) {
      const s = this.uniform(0.1, 3);
      this.note(`hidden for ${s.toFixed(1)} s`);
      await this.hand.liftAll();
      await hidePage(this.page, true);
      await sleep(s * 1000);
      await hidePage(this.page, false);
    } else if (r < 79) {
      const s = this.uniform(0.3, 3), tap = this.chance(0.5);
      this.note(`turned sideways for ${s.toFixed(1)} s${tap ? ', a tap on it' : ''}`);
      await this.hand.liftAll();
      await this.page.setViewportSize({ width: PHONE.height, height: PHONE.width });
      await sleep(s * 500);
      if (tap) await this.tap({ x: this.uniform(1, PHONE.height - 1), y: this.uniform(1, PHONE.width - 1) });
      await sleep(s * 500);
      await this.page.setViewportSize({ width: PHONE.width, height: PHONE.height });
      await this.readCanvas();
    } else {
      const s = this.chance(0.85) ? this.uniform(0, 0.6) : this.uniform(0.6, 3);
      this.note(`wait ${s.toFixed(2)} s`);
      await sleep(s * 1000);
    }
  }

  // The next move of the whole-play replay for the scene on screen: its waits in game time
  // (slower than the wall clock on a loaded machine), its touch once touches are taken.
  async guidedMove(d) {
    const game = () => inPage(this.page, () => {
      const f = window.frostwick;
      const d = f.state === 'running' && f.dump();
      return d && { time: d.time, touch: d.touch_enabled };
    }).catch(() => null);
    for (;;) {
      const [op, ...a] = this.guide.moves.shift() ?? [];
      if (!op) return;
      const n = a.map(Number);
      if (op === 'wait') {
        const t0 = (await game())?.time;
        await sleep(n[0] * 1000);
        for (const w0 = Date.now(); t0 !== undefined && Date.now() - w0 < 10000; await sleep(100)) {
          const g = await game();
          if (!g || g.time >= t0 + n[0]) break;
        }
        continue;
      }
      if (op !== 'tap' && op !== 'drag') continue;
      for (const w0 = Date.now(); Date.now() - w0 < 10000; await sleep(100)) {
        const g = await game();
        if (!g || g.touch) break;
      }
      const p = throughLayer(d, n.slice(0, 4));
      const c = this.canvas;
      const css = (x, y) => ({ x: c.x + (x / LOGICAL.w) * c.w, y: c.y + ((LOGICAL.h - y) / LOGICAL.h) * c.h });
      this.note(`the replay's ${op} ${a.join(' ')} on ${this.guide.scene}`);
      this.guided++;
      if (op === 'tap') await this.tap(css(p[0], p[1]), 40);
      else await this.drag(css(p[0], p[1]), css(p[2], p[3]), a.length > 4 ? n[4] : 0.5);
      return;
    }
  }

  async readCanvas() {
    this.canvas = await inPage(this.page, () => {
      const b = document.getElementById('canvas').getBoundingClientRect();
      return { x: b.left, y: b.top, w: b.width, h: b.height, vw: innerWidth, vh: innerHeight };
    });
  }

  // --- the checks ----------------------------------------------------------------------
  fail(what) {
    this.log(`seed ${this.seed}, after event ${this.count}: ${what}; the events before it:`);
    for (const e of this.events) this.log(`  ${e}`);
    throw new Failure(`seed ${this.seed}, event ${this.count}: ${what} (node web/monkey.mjs --seed ${this.seed} --seconds ${this.opts.seconds})`);
  }

  // The sampler's figures from a page about to go (the play-again picture reloads it).
  keep(m) {
    if (!m) return;
    for (const [s, n] of Object.entries(m.entered)) this.entered[s] = (this.entered[s] ?? 0) + n;
    this.dialogs += m.dialogs;
    this.maxNodes = Math.max(this.maxNodes, m.maxNodes);
  }

  // Everything a burst may have broken; on a closed game, the play-again picture tapped.
  // Resolves to the game's state once it takes touches again.
  async check() {
    await this.hand.liftAll();
    for (const t0 = Date.now(); ;) {
      const s = await inPage(this.page, state).catch((e) => ({ state: 'unreadable', error: e.message }));
      const errors = [...this.pageErrors, ...(s.errors ?? [])];
      if (errors.length) this.fail(`page errors: ${errors.join(' | ')}`);
      if (this.opened.length) this.fail(`a page opened beside the game: ${this.opened.join(' ')}`);
      if (this.elsewhere.length) this.fail(`requests to other places: ${this.elsewhere.join(' ')}`);
      if (s.url && !s.url.startsWith(this.origin)) this.fail(`the game's page was left for ${s.url}`);
      if (s.state === 'failed') this.fail(`the page shows "${s.error}"`);
      if (s.monkey?.problems.length) this.fail(s.monkey.problems.join('; '));
      if (s.monkey?.opened.length) this.fail(`the grown-up check let through ${s.monkey.opened.join(' ')}`);
      if (s.state === 'ended') {
        if (!s.again) {
          if (Date.now() - t0 > 10000) this.fail('the game closed without the play-again picture');
          await sleep(100);
          continue;
        }
        // Tapped again while it stays: on a loaded machine a tap's end may come after the
        // browser has taken it for a long press, which clicks nothing.
        this.keep(s.monkey);
        this.quits++;
        for (let k = 1; ; ++k) {
          this.note(`the play-again picture tapped ${this.fmt(s.again)}${k > 1 ? ` (tap ${k})` : ''}`);
          await this.tap(s.again, 60);
          const left = await until(this.page, () => window.frostwick.state !== 'ended', 5000);
          if (left) break;
          this.againRetaps++;
          if (k === 5) this.fail('five taps on the play-again picture do not start the game again');
        }
        await this.started();
        continue;
      }
      if (s.state !== 'running') {
        if (Date.now() - t0 > 90000) this.fail(`the page is '${s.state}'${s.error ? `: ${s.error}` : ''}`);
        await sleep(200);
        continue;
      }
      return this.inputBack(s);
    }
  }

  // Touches taken again within INPUT_BACK game seconds (or the grown-up check shown, which
  // takes them itself), and the game's clock moving meanwhile.
  async inputBack(s) {
    const from = s.dump.time;
    let moved = { time: from, at: Date.now() };
    for (;;) {
      const d = s.dump;
      if (d.touch || d.dialog) {
        this.longestOff = Math.max(this.longestOff, d.time - from);
        this.canvas = s.canvas;
        this.targets = targets(d);
        this.monkeyState = s.monkey;
        return d;
      }
      if (d.time - from > INPUT_BACK) this.fail(`input off for ${(d.time - from).toFixed(1)} s of game time on ${d.scene} with every finger up`);
      if (d.time > moved.time) moved = { time: d.time, at: Date.now() };
      else if (Date.now() - moved.at > STILL_CLOCK) this.fail(`the game's clock stands still at ${d.time.toFixed(2)} s on ${d.scene}`);
      await sleep(100);
      s = await inPage(this.page, state);
      if (s.state !== 'running') return this.check();
    }
  }

  // The page (re)loaded: its first frame.
  async started() {
    for (const t0 = Date.now(); ; await sleep(200)) {
      const s = await inPage(this.page, () => window.frostwick && { state: window.frostwick.state, ms: window.frostwick.firstFrameMs })
        .catch(() => null);
      if (s && s.state === 'running' && s.ms !== null) return;
      if (s && s.state === 'failed') return;  // check() says why
      if (Date.now() - t0 > 90000) this.fail('the game did not start again within 90 s');
    }
  }

  // Bursts until `seconds` have passed; figures printed at the end. Any error on the way
  // (the page crashed, the browser gone) is a failure with the seed and the events before it.
  async run(seconds) {
    try {
      await this.play(seconds);
    } catch (e) {
      if (e instanceof Failure) throw e;
      this.fail(this.gone ?? `${e.message.split('\n')[0]}`);
    }
  }

  async play(seconds) {
    await this.started();
    await this.readCanvas();
    const t0 = this.t0 = Date.now();
    let d = await this.check();
    while (Date.now() - t0 < seconds * 1000) {
      this.bursts++;
      if (d.scene !== this.guide.scene) {
        // A new scene: two times in five the child follows the hand through it (its waits
        // are long: a short run would play few events of its own).
        this.guide = { scene: d.scene, moves: this.chance(0.4) ? [...(this.blocks[d.scene] ?? [])] : [] };
      }
      const n = 3 + this.pick(8);
      for (let i = 0; i < n; ++i) {
        await this.hand.roomForAnEvent();
        if (this.guide.moves.length && this.chance(0.7)) await this.guidedMove(d);
        else await this.randomEvent();
        const live = await inPage(this.page, () => {
          const f = window.frostwick;
          return f && f.state === 'running' && f.dump().scene;
        }).catch(() => null);
        if (!live) break;  // closed, failed or reloading: check() tells
        if (live !== this.guide.scene) this.guide.moves = [];  // the hand's moves were for the scene left

      }
      d = await this.check();
    }
    const secs = (Date.now() - t0) / 1000;
    const last = await inPage(this.page, state);
    this.keep(last.monkey);
    const frames = await inPage(this.page, () => window.frostwick.frames()).catch(() => null);
    this.log(`seed ${this.seed}: ${this.count} events (${this.guided} of them the replay's moves) in ${this.bursts} bursts over ${secs.toFixed(0)} s (${(this.count / secs).toFixed(1)} events/s)`);
    this.log(`  scenes entered: ${SCENES.filter((x) => this.entered[x]).map((x) => `${x} ${this.entered[x]}`).join(', ')}`);
    this.log(`  quit to the play-again picture ${this.quits} times (${this.againRetaps} taps on it started nothing); the grown-up check opened ${this.dialogs} times, nothing let through`);
    this.log(`  largest scene tree ${this.maxNodes} nodes (limit ${MAX_NODES}); longest wait for input after a burst ${this.longestOff.toFixed(1)} s of game time (limit ${INPUT_BACK})`);
    if (frames) this.log(`  main thread per frame since the last start: p50 ${frames.p50_ms} ms, p99 ${frames.p99_ms} ms, longest ${frames.max_ms} ms, ${frames.over_16ms} of ${frames.frames} over 16.7 ms`);
  }
}

const opts = options(process.argv.slice(2));
if (!existsSync(join(site, 'index.html'))) {
  console.error('monkey: no build/web/index.html; run bash scripts/web.sh first');
  process.exit(2);
}
process.exitCode = await runEngine('monkey', opts.seconds + 240, async ({ log }) => {
  log(`seed ${opts.seed}, ${opts.seconds} s on a phone of ${PHONE.width}x${PHONE.height} at ${PHONE.scale}x`);
  const server = await serve(site, 0);
  const profile = mkdtempSync(join(tmpdir(), 'frostwick-monkey-'));
  let context = null;
  let page = null;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: chromiumPath(), headless: true, args: CHROMIUM_ARGS,
      viewport: { width: PHONE.width, height: PHONE.height }, deviceScaleFactor: PHONE.scale, hasTouch: true, isMobile: true,
    });
    await context.addInitScript(sampler, { scenes: SCENES, maxNodes: MAX_NODES });
    page = context.pages()[0] ?? await context.newPage();
    const cdp = await context.newCDPSession(page);
    const monkey = new Monkey(page, cdp, opts, log);
    monkey.origin = new URL(server.url).origin;
    page.on('pageerror', (e) => monkey.pageErrors.push(e.message));
    page.on('crash', () => { monkey.gone ??= 'the page crashed'; });
    page.on('close', () => { monkey.gone ??= 'the page closed'; });
    context.on('close', () => { monkey.gone ??= 'the browser closed'; });
    page.on('console', (m) => { if (m.type() === 'error') monkey.pageErrors.push(m.text()); });
    context.on('page', (p) => monkey.opened.push(p.url() || 'a new tab'));
    // Nothing leaves the machine: a store page asked for is answered by nothing, and counted.
    await context.route((u) => !u.href.startsWith(monkey.origin), (r) => {
      monkey.elsewhere.push(r.request().url());
      return r.abort();
    });
    // No page before the game's: the back key on the menu ends at the play-again picture.
    await page.goto(server.url);
    await cdp.send('Page.resetNavigationHistory');
    await page.reload();
    await monkey.run(opts.seconds);
  } catch (e) {
    if (page) await page.screenshot({ path: join(out, 'monkey-failed.png') }).catch(() => {});
    throw e;
  } finally {
    if (context) await context.close().catch(() => {});
    await server.close().catch(() => {});
    rmSync(profile, { recursive: true, force: true });
  }
});
