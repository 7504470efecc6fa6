// Keeps the last visited build for play without a network. Its files carry the build's
// id (?v=...), so they never change under one name: served from the cache first. The
// page itself is asked of the network first; a new build's worker waits while a game
// plays, until the page of that build asks it to take over at the start of a visit.
'use strict';
const BUILD = '@FW_BUILD@';
const CACHE = 'frostwick-' + BUILD;
const PAGE = './';
const FILES = [PAGE, 'index.js?v=' + BUILD, 'index.wasm?v=' + BUILD, 'index.data?v=' + BUILD,
  'manifest.webmanifest'@FW_ICONS@];
const PAGE_TIMEOUT_MS = 4000;

// One file kept: the copy this visit has just downloaded, from the browser's own cache
// (no second request), or the network when the browser kept none. The page must be
// this build's: an older copy in the browser's cache is asked of the network again.
async function keep(cache, file) {
  let r = await fetch(new Request(file, { cache: 'force-cache' }));
  if (file === PAGE && r.ok && !(await r.clone().text()).includes(`'${BUILD}'`)) {
    r = await fetch(new Request(file, { cache: 'no-cache' }));
  }
  if (!r.ok) throw new Error(`${file}: ${r.status}`);
  await cache.put(file, r);
}

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => Promise.all(FILES.map((f) => keep(c, f)))));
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

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    event.respondWith(network(request).then((r) => (r.ok ? r : keptPage().then((c) => c || r)))
      .catch(() => keptPage().then((c) => c || Response.error())));
    return;
  }
  // Any build's cache: a new build's files are kept before its worker takes over.
  event.respondWith(caches.match(request).then((hit) => hit || fetch(request)));
});
