// The engine in a Web Worker: the WebAssembly module (quillbar-web.js)
// answers the page's requests as `quillbar serve` does. Its data (weights,
// book, endgame databases; listed in data/files.json, most of it
// gzip-compressed) is fetched once, kept in the browser's cache storage and
// written into the module's file system before the engine's first search.
import QuillbarEngine from './quillbar-web.js';

const DATA_CACHE = 'quillbar-data-1';
const ENGINE_DIR = '/engines/';
// Endgame databases are read into a cache of this size: the 5-piece ones fit.
const DATABASE_CACHE_MB = 32;
// A review's engine (a second one, beside the board's) searches a fraction
// of a second a position: a small hash table serves it as well, and keeps
// the second engine's memory down.
const REVIEW_HASH_MB = 8;
const forReview = self.name === 'review';

let stopFlag = null;
const engine = QuillbarEngine({
  onEvent: (game, type, json) => postMessage({ event: { game, type, json } }),
  stopAsked: () => stopFlag !== null && Atomics.load(stopFlag, 0) !== 0,
});

// A gzip stream is recognised by its first bytes: a host that serves the
// file already decoded (Content-Encoding) hands over the plain bytes.
async function plain(bytes) {
  if (bytes[0] !== 0x1f || bytes[1] !== 0x8b) return bytes;
  const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

async function cachedFetch(cache, url) {
  const kept = await cache.match(url);
  if (kept) return { response: kept, fromCache: true };
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url} answered ${response.status}`);
  await cache.put(url, response.clone());
  return { response, fromCache: false };
}

async function loadData(module) {
  const list = await (await fetch(new URL('data/files.json', self.location))).json();
  const total = list.reduce((sum, f) => sum + f.size, 0);
  const cache = await caches.open(DATA_CACHE);
  let done = 0;
  let fromCache = true;
  postMessage({ loading: { done, total, from_cache: fromCache } });
  for (const file of list) {
    const url = new URL(`data/${file.file}`, self.location).href;
    const got = await cachedFetch(cache, url);
    fromCache &&= got.fromCache;
    const bytes = await plain(new Uint8Array(await got.response.arrayBuffer()));
    const path = ENGINE_DIR + file.name;
    module.FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
    module.FS.writeFile(path, bytes);
    done += file.size;
    postMessage({ loading: { done, total, from_cache: fromCache } });
  }
  module.ccall('web_engine_command', 'string', ['string'], [`set dbmbytes ${DATABASE_CACHE_MB}`]);
  if (forReview) module.ccall('web_engine_command', 'string', ['string'], [`set hashsize ${REVIEW_HASH_MB}`]);
  postMessage({ ready: { total } });
}

const data = engine.then(loadData).catch((e) => {
  postMessage({ failed: String(e.message || e) });
  throw e;
});

function answer(module, { method, path, body }) {
  const text = module.ccall('web_answer', 'string', ['string', 'string', 'string'], [method, path, body]);
  const space = text.indexOf(' ');
  return { status: Number(text.slice(0, space)), answer: JSON.parse(text.slice(space + 1)) };
}

// Only the games' engine needs the data; the rules (positions, PDN) answer
// at once.
async function handle(message) {
  const module = await engine;
  if (message.path.startsWith('/api/games/')) {
    try {
      await data;
    } catch (e) {
      return postMessage({ reply: message.request, status: 503, answer: { error: `the engine's data did not load: ${e.message || e}` } });
    }
  }
  if (stopFlag && /\/(think|analyse|review)$/.test(message.path)) Atomics.store(stopFlag, 0, 0);
  const reply = answer(module, message);
  postMessage({ reply: message.request, ...reply });
  // The move is searched after the answer has gone: the page hears
  // "thinking" first, then the status lines and the move as events.
  if (message.path.endsWith('/think') && reply.status === 202) module.ccall('web_run_pending', null, [], []);
  if (message.path.endsWith('/review') && reply.status === 202) reviewSoon(module);
}

let queue = Promise.resolve();

// A review goes one position at a time, each step queued behind the page's
// requests that came in during the last one: a stop reaches it between two
// positions (at once, where the page may share the stop flag).
function reviewSoon(module) {
  setTimeout(() => {
    queue = queue.then(() => {
      if (module.ccall('web_review_step', 'number', [], [])) reviewSoon(module);
      else postMessage({ reviewOver: true });
    }).catch(() => postMessage({ reviewOver: true }));
  }, 0);
}
onmessage = ({ data: message }) => {
  if (message.stopFlag) {
    stopFlag = new Int32Array(message.stopFlag);
    return;
  }
  queue = queue.then(() => handle(message)).catch(() => {});
};
