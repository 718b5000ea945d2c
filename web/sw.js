// Keeps this build's page and files, so the game opens again offline. The
// build writes its own id into the cache's name: a new build's worker
// replaces the files and drops the old copy.
'use strict';
const CACHE = 'physics-gags-@BUILD@';
const FILES = ['./', 'index.html', 'game.js', 'game.wasm', 'game.data', 'manifest.json'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('physics-gags-') && k !== CACHE)
                                    .map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// The kept copy first (it is this build's), the network for anything else.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(CACHE).then((c) =>
    c.match(event.request, { ignoreSearch: true }).then((hit) => hit || fetch(event.request))));
});
