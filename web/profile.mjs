// What the page's main thread did in the game's longest frames, from a CDP CPU profile
// (Profiler.stop's profile, or a saved .cpuprofile): a frame is a run of samples inside the
// main loop's animation-frame callback (Emscripten's Browser_mainLoop_runner). For each of the
// longest, the functions most on the stack (inclusive time) and those that ran themselves
// (self time); and what else the main thread did in the whole profile, outside the frames.
// Build the page with --profiling-funcs for the wasm's own names (else wasm-function[N]).
//   node web/profile.mjs FILE.cpuprofile [N]
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

// A C++ name without its template arguments and parameters, std's inline namespace left out.
function short(name) {
  if (name.startsWith('(')) return name;  // (idle), (program), (garbage collector)
  let s = name.replace(/std::__2::/g, 'std::');
  for (let before = ''; before !== s;) { before = s; s = s.replace(/<[^<>]*>/g, ''); }
  return s.replace(/\((?!anonymous)[^()]*\)(?=$| const)/, '');
}

// Names for a sample: the function and the ones under it, root first.
function stacks(profile) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children ?? []) parent.set(c, n.id);
  const name = (n) => short(n.callFrame.functionName) || `(anonymous ${n.callFrame.url.split('/').pop()}:${n.callFrame.lineNumber})`;
  const cache = new Map();
  return (id) => {
    if (!cache.has(id)) {
      const chain = [];
      for (let k = id; k !== undefined; k = parent.get(k)) chain.push(name(byId.get(k)));
      cache.set(id, chain.reverse().slice(1));  // without (root)
    }
    return cache.get(id);
  };
}

export const FRAME = 'Browser_mainLoop_runner';
// Above the game's own work in every frame: said once, not in each frame's list.
const ROOTS = new Set([FRAME, 'callUserCallback', 'browserIterationFunc', 'js-to-wasm:i:', 'Browser_mainLoop_scheduler_rAF']);

const add = (m, k, ms) => m.set(k, (m.get(k) ?? 0) + ms);
const tally = () => ({ ms: 0, samples: 0, longest: 0, self: new Map(), incl: new Map() });
function count(t, chain, ms) {
  t.ms += ms;
  ++t.samples;
  t.longest = Math.max(t.longest, ms);
  add(t.self, chain.at(-1), ms);
  for (const f of new Set(chain)) if (!ROOTS.has(f)) add(t.incl, f, ms);
}

// The `n` longest frames: start (ms from the profile's start), length (ms), samples and the
// longest of them (a frame mostly in one long sample is the thread held up, by the throttle or
// the machine, not work seen), the top functions
// by inclusive and by self time in each; and `outside`, the same over all samples of the
// profile outside the frames (idle left out).
export function slowStretches(profile, n = 5, top = 10) {
  const stackOf = stacks(profile);
  const frames = [];
  const outside = tally();
  let cur = null;
  let t = 0;
  for (let i = 0; i < profile.samples.length; ++i) {
    const ms = (profile.timeDeltas[i + 1] ?? 0) / 1000;  // this sample's share: until the next
    t += (profile.timeDeltas[i] ?? 0) / 1000;
    const chain = stackOf(profile.samples[i]);
    if (!chain.includes(FRAME)) {
      cur = null;
      if (chain.length && chain.at(-1) !== '(idle)') count(outside, chain, ms);
      continue;
    }
    if (!cur) frames.push(cur = { start: t, ...tally() });
    count(cur, chain, ms);
  }
  const round = (ms) => Math.round(ms * 10) / 10;
  const best = (m) => [...m].sort((a, b) => b[1] - a[1]).slice(0, top).map(([f, ms]) => ({ f, ms: round(ms) }));
  const shown = (s) => ({ ms: round(s.ms), samples: s.samples, longest: round(s.longest), inclusive: best(s.incl), self: best(s.self) });
  return {
    frames: frames.sort((a, b) => b.ms - a.ms).slice(0, n).map((s) => ({ start: Math.round(s.start), ...shown(s) })),
    outside: shown(outside),
  };
}

// The frames and the rest as lines of text.
export function describe({ frames, outside }) {
  const list = (l) => l.map(({ f, ms }) => `${f} ${ms}`).join('; ');
  return [
    ...frames.flatMap((s) => [`a frame of ${s.ms} ms (${s.samples} samples, the longest ${s.longest} ms) at ${s.start} ms:`, `  on the stack: ${list(s.inclusive)}`, `  itself: ${list(s.self)}`]),
    `outside the frames, ${outside.ms} ms in all:`, `  on the stack: ${list(outside.inclusive)}`, `  itself: ${list(outside.self)}`,
  ];
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [file, n] = process.argv.slice(2);
  if (!file) {
    console.error('usage: node web/profile.mjs FILE.cpuprofile [N]');
    process.exit(2);
  }
  console.log(describe(slowStretches(JSON.parse(readFileSync(file, 'utf8')), Number(n ?? 5))).join('\n'));
}
