// The page's service worker: it keeps the page's files so that the page
// opens and runs with no network. The build writes in the build's key, a
// hash of the files, and the list of them: a new build is a new worker,
// whose cache replaces the older build's as a whole.
const kCache = 'calcomb-@BUILD@';
const kFiles = ['@FILES@'];

self.addEventListener('install', (event) => {
  // Revalidated, so that no older build's file comes in from the HTTP
  // cache; the new worker takes over at once.
  event.waitUntil(caches.open(kCache)
    .then((cache) => cache.addAll(kFiles.map((file) => new Request(file, { cache: 'no-cache' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((key) => key.startsWith('calcomb-') && key !== kCache)
      .map((key) => caches.delete(key))))
    .then(() => self.clients.claim()));
});

// The server first, revalidated, and this build's cache only when there is
// no network: a page is never made of two builds' files, and the first visit
// after a new build gets the new one.
self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // A navigation's request cannot be copied with options of its own.
  const fromNetwork = request.mode === 'navigate' ? fetch(request.url, { cache: 'no-cache' })
                                                  : fetch(request, { cache: 'no-cache' });
  event.respondWith(fromNetwork.catch(async () => {
    const cache = await caches.open(kCache);
    const file = await cache.match(request, { ignoreSearch: true })
      ?? (request.mode === 'navigate' ? await cache.match('index.html') : undefined);
    return file ?? Response.error();
  }));
});
