// What the page's main thread did in its longest stretches of work, from a CDP CPU profile
// (Profiler.stop's profile, or a saved .cpuprofile): a stretch is a run of samples with no
// idle one between them, which for the game is one frame's work with what the browser did
// beside it. For each of the longest, the functions most on the stack (inclusive time) and
// those that ran themselves (self time). Build the page with --profiling-funcs for the
// wasm's own names (otherwise they read wasm-function[N]).
//   node web/profile.mjs FILE.cpuprofile [N]
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

// Names for a sample: the function and the ones under it, root first.
function stacks(profile) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children ?? []) parent.set(c, n.id);
  const name = (n) => n.callFrame.functionName || `(anonymous ${n.callFrame.url.split('/').pop()}:${n.callFrame.lineNumber})`;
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

const IDLE = new Set(['(idle)']);

// The `count` longest stretches: start (ms from the profile's start), length (ms), and the
// top functions by inclusive and self time in each.
export function slowStretches(profile, count = 5, top = 10) {
  const stackOf = stacks(profile);
  const stretches = [];
  let cur = null;
  let t = 0;
  for (let i = 0; i < profile.samples.length; ++i) {
    const dt = (profile.timeDeltas[i + 1] ?? 0) / 1000;  // this sample's share: until the next
    t += (profile.timeDeltas[i] ?? 0) / 1000;
    const chain = stackOf(profile.samples[i]);
    if (!chain.length || IDLE.has(chain.at(-1))) { cur = null; continue; }
    if (!cur) stretches.push(cur = { start: t, ms: 0, self: new Map(), incl: new Map() });
    cur.ms += dt;
    const leaf = chain.at(-1);
    cur.self.set(leaf, (cur.self.get(leaf) ?? 0) + dt);
    for (const f of new Set(chain)) cur.incl.set(f, (cur.incl.get(f) ?? 0) + dt);
  }
  const best = (m) => [...m].sort((a, b) => b[1] - a[1]).slice(0, top).map(([f, ms]) => ({ f, ms: Math.round(ms * 10) / 10 }));
  return stretches.sort((a, b) => b.ms - a.ms).slice(0, count).map((s) => ({
    start: Math.round(s.start), ms: Math.round(s.ms * 10) / 10, inclusive: best(s.incl), self: best(s.self),
  }));
}

// The stretches as lines of text.
export function describe(stretches) {
  const list = (l) => l.map(({ f, ms }) => `${f} ${ms}`).join('; ');
  return stretches.flatMap((s) => [`${s.ms} ms at ${s.start} ms:`, `  on the stack: ${list(s.inclusive)}`, `  itself: ${list(s.self)}`]);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [file, n] = process.argv.slice(2);
  if (!file) {
    console.error('usage: node web/profile.mjs FILE.cpuprofile [N]');
    process.exit(2);
  }
  console.log(describe(slowStretches(JSON.parse(readFileSync(file, 'utf8')), Number(n ?? 5))).join('\n'));
}
