// Keeps the last visited build for play without a network. Its files carry the build's
// id (?v=...), so they never change under one name: served from the cache first. The
// page itself is asked of the network first, so a new build is taken on the next visit.
'use strict';
const BUILD = '@FW_BUILD@';
const CACHE = 'frostwick-' + BUILD;
const PAGE = './';
const FILES = [PAGE, 'index.js?v=' + BUILD, 'index.wasm?v=' + BUILD, 'index.data?v=' + BUILD,
  'manifest.webmanifest'@FW_ICONS@];
const PAGE_TIMEOUT_MS = 4000;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES))
    .then(() => self.skipWaiting()));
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

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    event.respondWith(network(request).then((r) => (r.ok ? r : caches.match(PAGE).then((c) => c || r)))
      .catch(() => caches.match(PAGE).then((c) => c || Response.error())));
    return;
  }
  event.respondWith(caches.match(request).then((hit) => hit || fetch(request)));
});
