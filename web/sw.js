// The page's service worker: it keeps one version's files so that the game starts offline, and
// drops an older version's files once a newer one has taken over. web/stamp_page.py fills in the
// version and its files when the page is built.
const BUILD = '@BUILD@';
const FILES = ['@FILES@'];
const CACHE = 'quarro-' + BUILD;

self.addEventListener('install', (event) => {
  // Every file from the server, not from the browser's HTTP cache, which may still hold older ones.
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' })))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('quarro-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// A page that starts while this version waits asks it to take over before it loads the game.
self.addEventListener('message', (event) => {
  if (event.data === 'take over') self.skipWaiting();
});

// This version's files from its cache (the page's address whatever its ?args=), anything else from
// the network. An intro clip is kept once it has arrived whole, so a level seen online plays its clip
// offline too.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  const clip = url.pathname.includes('/clips/');
  event.respondWith(caches.open(CACHE).then((cache) =>
    cache.match(request, { ignoreSearch: request.mode === 'navigate' }).then((kept) => {
      if (kept) return kept;
      return fetch(request).then((answer) => {
        if (clip && answer.ok && answer.status === 200) cache.put(request, answer.clone());
        return answer;
      });
    })));
});
