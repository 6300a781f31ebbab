// The page's service worker: it keeps the page's files so that the page
// opens and runs with no network. The build writes in the build's key, a
// hash of the files, and the list of them: a new build is a new worker,
// whose cache replaces the older build's as a whole.
const kBuild = '@BUILD@';
const kCache = `calcomb-${kBuild}`;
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

// This build's file, or none.
async function fromCache(request) {
  const cache = await caches.open(kCache);
  return cache.match(request, { ignoreSearch: true });
}

// The server first, revalidated, and this build's cache only when there is
// no network.
function fromServer(request) {
  // A navigation's request cannot be copied with options of its own.
  const fetched = request.mode === 'navigate' ? fetch(request.url, { cache: 'no-cache' })
                                              : fetch(request, { cache: 'no-cache' });
  return fetched.catch(async () => (await fromCache(request))
    ?? (request.mode === 'navigate' ? await fromCache('index.html') : undefined)
    ?? Response.error());
}

// Whether each page open in a tab is of this build (a promise of it), by the
// page's client id: the build's key that the page itself names, as the
// server sent it (or this build's, from the cache, with no network). A page
// of this build gets the rest of its files from the cache, which costs no
// request; any other page, or one whose navigation this worker did not see
// (it was stopped and started again since), gets them from the server.
// So a page is never made of two builds' files, and the first visit after a
// new build gets the new one.
const pagesOfThisBuild = new Map();
const kPagesKept = 16;

function notePage(clientId, response) {
  if (!clientId) return;
  pagesOfThisBuild.set(clientId, response.text()
    .then((text) => text.includes(`<meta name="calcomb-build" content="${kBuild}">`), () => false));
  // The oldest forgotten first; a page forgotten only asks the server.
  for (const id of pagesOfThisBuild.keys()) {
    if (pagesOfThisBuild.size <= kPagesKept) break;
    pagesOfThisBuild.delete(id);
  }
}

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    // Read through a copy, taken before the browser reads the answer.
    event.respondWith(fromServer(request).then((response) => {
      notePage(event.resultingClientId, response.clone());
      return response;
    }));
    return;
  }
  event.respondWith((async () => ((await pagesOfThisBuild.get(event.clientId)) && await fromCache(request))
    || fromServer(request))());
});
