// Keeps the last visited build for play without a network. Its files carry the build's
// id (?v=...), so they never change under one name: served from the cache first. The
// page itself is asked of the network first; a new build's worker waits while a game
// plays, until the page of that build asks it to take over at the start of a visit.
// The asset packs after the first are kept as far as they can be: a pack that could not
// be had is kept when a later visit downloads it, and until then it needs the network.
'use strict';
const BUILD = '@FW_BUILD@';
const CACHE = 'frostwick-' + BUILD;
const PAGE = './';
const PACKS = [@FW_PACK_FILES@].map((f) => f + '?v=' + BUILD);
const FILES = [PAGE, 'index.js?v=' + BUILD, 'index.wasm?v=' + BUILD, PACKS[0],
  'manifest.webmanifest'@FW_ICONS@];
const SUMS = @FW_FILES@;  // each file's size and SHA-256, as the page checks them
const PAGE_TIMEOUT_MS = 4000;

// A response whose bytes are the build's file (sized and hashed), or one of the page's.
async function whole(file, r) {
  const want = SUMS[file.split('?')[0]];
  if (!want) return true;
  const bytes = await r.clone().arrayBuffer();
  if (bytes.byteLength !== want.bytes) return false;
  const d = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(d, (x) => x.toString(16).padStart(2, '0')).join('') === want.sha256;
}

// One file kept: the copy this visit has just downloaded, from the browser's own cache
// (no second request), or the network when the browser kept none. The page must be
// this build's: an older copy in the browser's cache is asked of the network again.
async function keep(cache, file) {
  let r = await fetch(new Request(file, { cache: 'force-cache' }));
  if (file === PAGE && r.ok && !(await r.clone().text()).includes(`'${BUILD}'`)) {
    r = await fetch(new Request(file, { cache: 'no-cache' }));
  }
  if (!r.ok) throw new Error(`${file}: ${r.status}`);
  if (!(await whole(file, r))) throw new Error(`${file}: damaged`);
  await cache.put(file, r);
}

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => Promise.all([
    ...FILES.map((f) => keep(c, f)),
    ...PACKS.slice(1).map((f) => keep(c, f).catch(() => {})),
  ])));
});

// The page of a build, at its start: this worker takes over from the last one when it is
// that build's.
self.addEventListener('message', (event) => {
  if (event.data && event.data.takeOver === BUILD) self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('frostwick-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// The network, given up on after a few seconds (a connection that hangs is no better).
function network(request) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('timeout')), PAGE_TIMEOUT_MS);
    fetch(request).then((r) => { clearTimeout(timer); resolve(r); }, (e) => { clearTimeout(timer); reject(e); });
  });
}

// The page of this worker's own build when the network fails: its files are the ones kept.
const keptPage = () => caches.open(CACHE).then((c) => c.match(PAGE));

// A pack of this build the cache lacks, kept once it has come whole from the network.
function fetchPack(request, file) {
  return fetch(request).then((r) => {
    if (r.ok) {
      const copy = r.clone();
      whole(file, copy).then((ok) => ok && caches.open(CACHE).then((c) => c.put(request, copy))).catch(() => {});
    }
    return r;
  });
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    event.respondWith(network(request).then((r) => (r.ok ? r : keptPage().then((c) => c || r)))
      .catch(() => keptPage().then((c) => c || Response.error())));
    return;
  }
  const file = url.pathname.split('/').pop() + url.search;
  // Any build's cache: a new build's files are kept before its worker takes over.
  event.respondWith(caches.match(request).then((hit) => hit ||
    (PACKS.includes(file) ? fetchPack(request, file) : fetch(request))));
});
