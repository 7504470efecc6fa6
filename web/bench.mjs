// The browser build on a cheap phone, measured: Chromium's phone (390x844 at 3x, touch) over a
// 10 Mbit/s link with 50 ms of latency, the CPU slowed by CDP's throttling, plays
// docs/replays/full_game.txt from the splash to the decorated cake (the replay up to its
// back), a fresh profile each run. Printed per throttle and run, as one table: the game's own
// main-thread time per frame (window.frostwick.frames(): frames over 16.7 ms by scene, p50,
// p99, the longest), the first frame, the longest task until it, the page's weight as received
// (gzipped) and the wasm memory at the end. Figures only: it fails when the game does not play.
//   bash scripts/bench-web.sh [--runs N] [--throttle 1,4,6] [--until SCENE] [--jobs J] [--smoke]
//                             [--profile SCENE[,SCENE]] [--site DIR] [--chromium-flag FLAG]
// --until ends a run once SCENE's block has been played; --jobs plays J runs at once (sooner
// done, each run then slowed by the others); --smoke is one short run at 4x (the menu and the
// mode selection). The runs' figures also go to build/web-check/bench.json. --profile takes a
// CPU profile of the main thread (CDP's Profiler) from the first SCENE's block to the end of
// the last one's, saved as build/web-check/bench-RUN.cpuprofile, and prints the game's longest
// frames in it (web/profile.mjs): the profiler slows the page, so a profiled run's
// figures are not to be held against others. --site serves another build of the page (one
// linked with --profiling-funcs names the wasm's functions in the profile). --chromium-flag
// (again for more) starts Chromium with it: --js-flags=--no-wasm-lazy-compilation, say, shows
// what of a scene's first frames is the browser compiling code on its first call.
import { createRequire } from 'node:module';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  CHROMIUM_ARGS, Failure, VIEWPORTS, check, chromiumPath, inPage, out, play, replayBlocks, root, runEngine, site, sleep,
  until,
} from './scenario.mjs';
import { describe, slowStretches } from './profile.mjs';
import { serve } from './serve.mjs';

const require = createRequire(join(root, 'web', 'tools', 'package.json'));
const { chromium } = require('playwright-core');

const PHONE = VIEWPORTS.find((v) => v.name === 'phone');
const LINK = { offline: false, latency: 50, downloadThroughput: 10e6 / 8, uploadThroughput: 2e6 / 8 };

function options(argv) {
  const o = { runs: 3, throttles: [1, 4, 6], until: null, jobs: 1, profile: [], site, flags: [] };
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) throw new Failure(`${a} needs a value`);
      return argv[++i];
    };
    if (a === '--runs') o.runs = Number(value());
    else if (a === '--throttle') o.throttles = value().split(',').map(Number);
    else if (a === '--until') o.until = value();
    else if (a === '--jobs') o.jobs = Number(value());
    else if (a === '--profile') o.profile = value().split(',');
    else if (a === '--site') o.site = value();
    else if (a === '--chromium-flag') o.flags.push(value());
    else if (a === '--smoke') Object.assign(o, { runs: 1, throttles: [4], until: 'Level_Screen' });
    else throw new Failure(`unknown option '${a}' (--runs N, --throttle 1,4,6, --until SCENE, --jobs J, --smoke, --profile SCENE[,SCENE], --site DIR, --chromium-flag FLAG)`);
  }
  check(Number.isInteger(o.runs) && o.runs >= 1 && o.runs <= 50, '--runs takes a whole number from 1 to 50');
  check(Number.isInteger(o.jobs) && o.jobs >= 1 && o.jobs <= 9, '--jobs takes a whole number from 1 to 9');
  check(o.throttles.length > 0 && o.throttles.every((t) => t >= 1 && t <= 20), '--throttle takes rates from 1 to 20, as 1,4,6');
  return o;
}

// In the page before its own scripts: the long tasks, the moment the first frame is seen
// (checked at each animation frame, so at most a frame late), the browser's frames, counted
// and the time between them (a running average), and the touch moves, for the drags below.
function watchStart() {
  const seen = window.__fwBench = { longTasks: [], firstFrameAt: null, frameMs: 16.7, frames: 0, moves: 0, newPixel: 0 };
  // The touch moves the page gets, and those on a whole pixel new to the game (SDL drops the others).
  let pixel = null;
  document.addEventListener('touchmove', (e) => {
    const t = e.touches[0];
    const c = document.getElementById('canvas');
    if (!t || !c) return;
    const b = c.getBoundingClientRect();
    const p = `${Math.trunc(t.clientX - b.left)},${Math.trunc(t.clientY - b.top)}`;
    ++seen.moves;
    if (p !== pixel) ++seen.newPixel;
    pixel = p;
  }, { capture: true, passive: true });
  try {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) if (seen.longTasks.length < 10000) seen.longTasks.push([e.startTime, e.duration]);
    }).observe({ type: 'longtask', buffered: true });
  } catch { /* no long tasks in this browser: none counted */ }
  let last = null;
  const look = (t) => {
    const f = window.frostwick;
    if (seen.firstFrameAt === null && f && f.firstFrameMs !== null) seen.firstFrameAt = performance.now();
    if (last !== null) seen.frameMs += (Math.min(t - last, 1000) - seen.frameMs) / 8;
    last = t;
    ++seen.frames;
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}

// scenario.mjs's Browser on a Playwright page: scripts through CDP without a user gesture, the
// W3C pointer actions of its gestures as CDP touches. A drag lasts half as many of the page's
// frames again as the replay gives it headless (90 a second of the drag), with moves in each:
// the browser hands the page at most one move a frame (it joins those of a frame into the
// last), and where a stage counts moves, as the pen's colouring does, a slow frame rate makes
// the drag last longer, not do less. Its moves are sent twice a frame's time, each without
// waiting for its answer; past the drag's end the finger rubs on the spot until the frames are
// done. The finger rubs as it goes, as a child's does: a whole CSS pixel along the path plus a
// sawtooth of RUB pixels to and fro. The page is told only whole pixels and SDL drops a move to
// the pixel it already has, so a finger creeping along the line (a pixel every few frames) or
// rubbing by one pixel (the frame's last move always the same) would reach the game in a few
// frames only. With an odd RUB the last moves of two frames in a row land on different pixels
// whether a frame joins one, two or three of them. The last move is on the drag's end.
const RUB = 7;
function touchBrowser(page, cdp, log) {
  const touch = (type, touchPoints) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
  // The finger along `path` ({x, y, t} from t = 0 ms) over the page's frames; where it ends.
  async function drag(path) {
    const total = path.at(-1).t;
    const n = Math.max(1, Math.round((total * 90) / 1000));
    const count = () => inPage(page, () => {
      const b = window.__fwBench;
      return { frameMs: b.frameMs, frames: b.frames, moves: b.moves, newPixel: b.newPixel };
    });
    const start = await count();
    const gap = Math.max(1000 / 60, start.frameMs) / 2;
    const along = (k) => {
      const t = k * total;
      const i = Math.max(1, path.findIndex((p) => p.t >= t));
      const [p, q] = [path[i - 1], path[i]];
      const f = q.t > p.t ? (t - p.t) / (q.t - p.t) : 1;
      return { x: p.x + (q.x - p.x) * f, y: p.y + (q.y - p.y) * f };
    };
    const moves = [];
    let passed = 0;
    let asking = null;
    let at = path[0];
    const t0 = Date.now();
    for (let i = 1; i <= 2 * n || passed < n; ++i) {
      const on = along(Math.min(i, 2 * n) / (2 * n));
      at = { x: Math.round(on.x) + (i % RUB) - (RUB >> 1), y: Math.round(on.y) };
      moves.push(touch('touchMove', [at]));
      asking ??= inPage(page, () => window.__fwBench.frames).then((f) => { passed = f - start.frames; asking = null; });
      if (Date.now() - t0 > 600000) throw new Failure(`a drag of ${n} frames did not end in 10 minutes`);
      await sleep(Math.max(0, t0 + i * gap - Date.now()));
    }
    at = { x: path.at(-1).x, y: path.at(-1).y };
    moves.push(touch('touchMove', [at]));
    await asking;
    await Promise.all(moves);
    // A long drag (the pen's) said in full: what was sent, what reached the page and the game.
    if (total >= 2000) {
      const end = await count();
      log(`: a drag of ${(total / 1000).toFixed(1)} s over ${end.frames - start.frames} frames: ${moves.length} moves sent, `
        + `${end.moves - start.moves} reached the page, ${end.newPixel - start.newPixel} of them on a new pixel`);
    }
    return at;
  }

  return {
    pointerType: 'touch',
    run: (fn, arg) => inPage(page, fn, arg),
    async perform(sources) {
      const actions = sources[0].actions;
      let at = null;
      for (let j = 0; j < actions.length; ++j) {
        const a = actions[j];
        if (a.type === 'pause') await sleep(a.duration ?? 0);
        else if (a.type === 'pointerMove') at = { x: a.x, y: a.y };
        else if (a.type === 'pointerUp') await touch('touchEnd', []);
        else if (a.type === 'pointerDown') {
          await touch('touchStart', [at]);
          // The moves up to the finger's lift, as one path.
          const path = [{ ...at, t: 0 }];
          for (; actions[j + 1]?.type === 'pointerMove'; ++j) {
            const m = actions[j + 1];
            path.push({ x: m.x, y: m.y, t: path.at(-1).t + (m.duration ?? 0) });
          }
          if (path.length > 1) at = await drag(path);
        }
      }
    },
  };

}

// The replay's blocks in order, each with the game time the replay has reached at its start;
// the last one played is `last` (or the whole replay), each up to the replay's first back.
function plan(blocks, last) {
  const names = Object.keys(blocks);
  check(!last || names.includes(last), `--until: the replay has no block ${last} (${names.join(', ')})`);
  const list = [];
  let time = 0;
  for (const name of names) {
    const end = blocks[name].findIndex(([op]) => op === 'back');
    list.push({ name, at: time, ops: end < 0 ? blocks[name] : blocks[name].slice(0, end) });
    for (const [op, t] of blocks[name]) if (op === 'wait') time += Number(t);
    if (end >= 0 || name === last) break;
  }
  return list;
}

// One visit in a fresh profile at CPU throttle `rate`; its figures.
async function runOnce(browserPath, steps, rate, log, o, label) {
  const server = await serve(o.site, 0);
  const profile = mkdtempSync(join(tmpdir(), 'frostwick-bench-'));
  let context = null;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: browserPath, headless: true, args: [...CHROMIUM_ARGS, ...o.flags],
      viewport: { width: PHONE.width, height: PHONE.height }, deviceScaleFactor: PHONE.scale, hasTouch: true, isMobile: true,
    });
    await context.addInitScript(watchStart);
    const page = context.pages()[0] ?? await context.newPage();
    const cdp = await context.newCDPSession(page);
    const browser = touchBrowser(page, cdp, log);
    const v = { page, browser, cdp, url: server.url, rate, log, t0: Date.now(), errors: [], received: 0,
      profile: o.profile, profileFile: join(out, `bench-${label.replace(/\W+/g, '')}.cpuprofile`) };
    page.on('pageerror', (e) => v.errors.push(e.message));
    cdp.on('Network.loadingFinished', (e) => { v.received += e.encodedDataLength; });
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', LINK);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
    try {
      return await playThrough(v, steps);
    } catch (e) {
      // Where the game was, for the failure's line, and its picture.
      const at = await browser.run(() => {
        const d = window.frostwick.state === 'running' && window.frostwick.dump();
        return d ? `in ${d.scene} at game time ${d.time.toFixed(1)} s, touch ${d.touch_enabled ? 'on' : 'off'}${d.transition ? ', in a fade' : ''}`
          : `the page ${window.frostwick.state}`;
      }).catch(() => 'the page not answering');
      await page.screenshot({ path: join(out, `bench-${rate}x-failed.png`) }).catch(() => {});
      if (e instanceof Failure) throw new Failure(`${e.message} (${at}, ${Math.round((Date.now() - v.t0) / 1000)} s in)`);
      throw e;
    }
  } finally {
    if (context) await context.close().catch(() => {});
    await server.close().catch(() => {});
    rmSync(profile, { recursive: true, force: true });
  }
}

// The play itself, from the navigation to the last step; the run's figures.
async function playThrough(v, steps) {
  const { browser } = v;
  await v.page.goto(v.url);
  const first = await until(browser, 'the first frame', () => {
    const f = window.frostwick;
    return f && (f.firstFrameMs !== null || f.state === 'failed') && { ms: f.firstFrameMs, state: f.state, error: f.error };
  }, null, 180000);
  check(first.state === 'running', `the game did not start: ${first.error}`);
  for (const step of steps) {
    // From the scene's build on: the profile starts while the scene before still runs.
    const profiled = v.profile.includes(step.name);
    if (profiled && step.name === v.profile[0]) {
      await v.cdp.send('Profiler.enable');
      await v.cdp.send('Profiler.setSamplingInterval', { interval: 250 });
      await v.cdp.send('Profiler.start');
    }
    await until(browser, `${step.name} at game time ${step.at} s`, ({ name, at }) => {
      const d = window.frostwick.state === 'running' && window.frostwick.dump();
      return d && d.scene === name && !d.transition && d.time >= at;
    }, step, 90000);
    await play(browser, step.ops, () => {});
    v.log(`: ${step.name} played by ${Math.round((Date.now() - v.t0) / 1000)} s`);
    if (profiled && step.name === v.profile.at(-1)) {
      const { profile } = await v.cdp.send('Profiler.stop');
      mkdirSync(out, { recursive: true });
      writeFileSync(v.profileFile, JSON.stringify(profile));
      v.log(`: profile of ${v.profile.join(' to ')} in ${v.profileFile}; its longest frames:`);
      for (const line of describe(slowStretches(profile, 6))) v.log(`:   ${line}`);
    }
  }
  const end = await browser.run(() => {
    const f = window.frostwick;
    const b = window.__fwBench;
    const upTo = b.firstFrameAt ?? Infinity;
    return { state: f.state, error: f.error, frames: f.frames(), scene: f.state === 'running' && f.dump().scene,
      startTask: b.longTasks.filter(([t]) => t <= upTo).reduce((m, [, d]) => Math.max(m, d), 0) };
  });
  check(end.state === 'running', `the game stopped: ${end.error}`);
  if (v.errors.length) v.log(`: page errors: ${v.errors.join(' | ')}`);
  const f = end.frames;
  return {
    throttle: v.rate, seconds: Math.round((Date.now() - v.t0) / 1000), end: end.scene, firstFrameMs: first.ms,
    startTaskMs: Math.round(end.startTask), pageBytes: v.received, heapBytes: f.heap_bytes, frames: f.frames,
    over: f.over_16ms, p50: f.p50_ms, p99: f.p99_ms, max: f.max_ms, slowest: f.slowest, scenes: f.scenes, pageErrors: v.errors,
    sounds: f.sounds,
  };
}

const group = (n) => String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
const span = (values, show = String) => {
  const lo = Math.min(...values);
  const hi = Math.max(...values);
  return lo === hi ? show(lo) : `${show(lo)}–${show(hi)}`;
};

// The table: a row per figure, a column per run, and each throttle's range.
function table(runs) {
  const scenes = [];
  for (const r of runs) for (const s of r.scenes) if (!scenes.includes(s.scene)) scenes.push(s.scene);
  const overIn = (r, name) => r.scenes.find((s) => s.scene === name)?.over_16ms ?? 0;
  const rows = [
    ['frames', (r) => r.frames, group],
    ['frames over 16.7 ms', (r) => r.over],
    ...scenes.map((name) => [`  in ${name === '-' ? 'no scene yet' : name}`, (r) => overIn(r, name)]),
    ['time per frame, p50 (ms)', (r) => r.p50],
    ['time per frame, p99 (ms)', (r) => r.p99],
    ['longest frame (ms)', (r) => r.max],
    ['first frame (ms)', (r) => r.firstFrameMs, group],
    ['longest task until it (ms)', (r) => r.startTaskMs],
    ['page as received (KiB)', (r) => Math.round(r.pageBytes / 1024), group],
    ['wasm memory at the end (MiB)', (r) => r.heapBytes / 1048576, (v) => v.toFixed(1)],
  ];
  const throttles = [...new Set(runs.map((r) => r.throttle))];
  const head = ['', ...throttles.flatMap((t) => [...runs.filter((r) => r.throttle === t).map((r, i) => `${t}x #${i + 1}`), `${t}x`])];
  const body = rows.map(([label, get, show = String]) => [label, ...throttles.flatMap((t) => {
    const mine = runs.filter((r) => r.throttle === t);
    return [...mine.map((r) => show(get(r))), span(mine.map(get), show)];
  })]);
  const widths = head.map((_, c) => Math.max(...[head, ...body].map((row) => row[c].length)));
  const line = (row) => row.map((v, c) => (c ? v.padStart(widths[c]) : v.padEnd(widths[c]))).join('  ');
  return [line(head), ...body.map(line)].join('\n');
}

async function main() {
  const o = options(process.argv.slice(2));
  if (!existsSync(join(o.site, 'index.html'))) throw new Failure('no build/web/index.html; run bash scripts/web.sh first');
  const browserPath = chromiumPath();
  const steps = plan(replayBlocks(), o.until);
  for (const name of o.profile) check(steps.some((s) => s.name === name), `--profile: no block ${name} in this run`);
  // Run by run, a throttle each: players at once take different throttles.
  const todo = Array.from({ length: o.runs }, (_, i) => o.throttles.map((rate) => ({ rate, label: `${rate}x #${i + 1}` }))).flat();
  const done = [];
  const code = await runEngine('bench', 1800 * Math.ceil(todo.length / o.jobs), async ({ log }) => {
    log(`the phone (${PHONE.width}x${PHONE.height} at ${PHONE.scale}x, touch) over 10 Mbit/s and 50 ms, `
      + `${steps[0].name} to ${steps.at(-1).name}; ${o.runs} run(s) at ${o.throttles.map((t) => `${t}x`).join(', ')}`
      + `${o.jobs > 1 ? `, ${o.jobs} at once` : ''}`);
    // Runs taken in turn by `jobs` players; one that fails is said and the others go on.
    let next = 0;
    const failures = [];
    const player = async () => {
      while (next < todo.length) {
        const k = next++;
        const { rate, label } = todo[k];
        let r;
        try {
          r = await runOnce(browserPath, steps, rate, (t) => log(`${label}${t}`), o, label);
        } catch (e) {
          failures.push(`${label}: ${e instanceof Failure ? e.message : e.stack ?? e}`);
          log(`${label} did not play through: ${failures.at(-1)}`);
          continue;
        }
        done[k] = r;
        log(`${label}: ${group(r.frames)} frames in ${r.seconds} s, ${r.over} over 16.7 ms, p50 ${r.p50} / p99 ${r.p99} / `
          + `longest ${r.max} ms; first frame ${r.firstFrameMs} ms, longest task until it ${r.startTaskMs} ms; `
          + `${group(Math.round(r.pageBytes / 1024))} KiB received, ${(r.heapBytes / 1048576).toFixed(1)} MiB of wasm memory; ended in ${r.end}`);
        log(`${label} over 16.7 ms by scene: ${r.scenes.map((f) => `${f.scene} ${f.over_16ms} (longest ${f.max_ms} ms)`).join(', ')}`);
        log(`${label} slowest: ${r.slowest.map((f) => `${f.ms} ms (frame ${f.frame}, ${f.scene})`).join(', ')}`);
      }
    };
    await Promise.all(Array.from({ length: o.jobs }, player));
    check(failures.length === 0, `${failures.length} of ${todo.length} run(s) did not play through: ${failures.join('; ')}`);
  });
  const runs = done.filter(Boolean);
  if (runs.length) console.log(`\nmain-thread time per frame (window.frostwick.frames()), CPU throttled by CDP:\n${table(runs)}`);
  mkdirSync(out, { recursive: true });
  writeFileSync(join(out, 'bench.json'), JSON.stringify({ phone: PHONE, link: LINK, steps: steps.map((s) => s.name), runs }, null, 1) + '\n');
  return code;
}

// Out at once (Playwright's exit handler closes any browser left).
process.exit(await main().catch((e) => {
  console.error(`bench: ${e instanceof Failure ? e.message : e.stack ?? e}`);
  return e instanceof Failure ? 2 : 1;
}));
