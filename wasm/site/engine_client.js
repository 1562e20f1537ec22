// The page's side of the engine in this browser: requests go to the Web
// Worker (worker.js) that runs the engine as WebAssembly and come back as
// `quillbar serve` would answer them; the worker's events go to the game
// that follows them. While the engine's data loads the page shows how much.
import { showSixPieceTables } from './six_piece_offer.js';

// The engine searches with two threads, and "Move now" stops it at once,
// only on a cross-origin isolated page, which the service worker (sw.js)
// makes of every page it serves. On a first visit it serves none yet: once
// it has taken over, the page reloads, once, and comes back isolated, so
// that the engine starts with its threads and the module without them is
// never fetched. Without a service worker (an address that is not secure),
// or when it takes too long, the engine starts as the page is.
const RELOADED = 'quillbar-reloaded-isolated';
const TAKE_OVER_LIMIT_MS = 10000;

// Whether a later load may be isolated where this one is not.
const NEVER = 'never';
const LATER = 'later';

// Resolves true once the service worker serves this page's next load:
// when it takes over, or at once when it is active already (a forced
// reload passes it by); false if it cannot be registered.
async function servesNextLoad(registered) {
  let registration;
  try {
    registration = await registered;
  } catch {
    return false;
  }
  if (registration.active || navigator.serviceWorker.controller) return true;
  await new Promise((resolve) => navigator.serviceWorker.addEventListener('controllerchange', resolve, { once: true }));
  return true;
}

async function reloadIsolatedOnce() {
  if (!('serviceWorker' in navigator)) return NEVER;
  const registered = navigator.serviceWorker.register('sw.js');
  registered.catch(() => {});
  if (self.crossOriginIsolated) return LATER;
  // Served by it and still not isolated: this browser does not isolate.
  if (navigator.serviceWorker.controller) return NEVER;
  if (sessionStorage.getItem(RELOADED)) return LATER;
  const tooLong = new Promise((resolve) => setTimeout(() => resolve(LATER), TAKE_OVER_LIMIT_MS));
  const serves = servesNextLoad(registered).then((yes) => (yes ? 'reload' : NEVER));
  const outcome = await Promise.race([serves, tooLong]);
  if (outcome !== 'reload') return outcome;
  sessionStorage.setItem(RELOADED, '1');
  location.reload();
  return new Promise(() => {});  // the page goes
}

// "Move now" has to reach a search that holds the worker's own thread: a
// flag in shared memory, which the engine polls, where the page may share
// memory (cross-origin isolated); otherwise the engine moves when its time
// is up.
const stopFlag = self.crossOriginIsolated ? new Int32Array(new SharedArrayBuffer(4)) : null;
const waiting = new Map();
const followers = new Map();
let nextRequest = 1;
let isolation = LATER;

const worker = reloadIsolatedOnce().then((when) => {
  isolation = when;
  const w = new Worker(new URL('./worker.js', import.meta.url), { type: 'module' });
  w.onmessage = heard;
  if (stopFlag) w.postMessage({ stopFlag: stopFlag.buffer });
  return w;
});

function note() {
  let p = document.getElementById('engine-note');
  if (!p) {
    p = document.createElement('p');
    p.id = 'engine-note';
    p.className = 'note';
    document.getElementById('message').after(p);
  }
  return p;
}

const MB = 1e6;
function showLoading({ done, total, from_cache: fromCache }) {
  const where = fromCache ? 'from this browser' : 'once, then kept in this browser';
  note().textContent = `Loading the engine's data (${where}): ${(done / MB).toFixed(1)} of ${(total / MB).toFixed(1)} MB…`;
}

// What the player is told of the engine's threads (more search deeper in
// the same time), and why there is only one when it is so.
function threadWords(threads) {
  if (threads > 1) return `${threads} search threads`;
  if (stopFlag) return '1 search thread (this device has one core)';
  if (isolation === NEVER) return '1 search thread (this browser or address allows no more)';
  return '1 search thread (reload the page once to allow 2)';
}

function showReady({ total, threads }) {
  const stopping = stopFlag ? 'Move now stops it at once' : 'Move now waits for the end of its time here';
  note().textContent = `Engine: ${threadWords(threads)}. It runs in this browser (WebAssembly); ${stopping}. ` +
    `Its data, ${(total / MB).toFixed(1)} MB, is kept for playing offline.`;
}

function heard({ data }) {
  if (data.reply) {
    waiting.get(data.reply)?.(data);
    waiting.delete(data.reply);
  } else if (data.event) {
    const { game, type, json } = data.event;
    followers.get(game)?.dispatchEvent(new MessageEvent(type, { data: json }));
  } else if (data.loading) {
    showLoading(data.loading);
  } else if (data.ready) {
    showReady(data.ready);
    showSixPieceTables(data.ready.tables6, askForSixPieceTables);
  } else if (data.tables6) {
    showSixPieceTables(data.tables6, askForSixPieceTables);
  } else if (data.failed) {
    note().textContent = `The engine cannot start in this browser: ${data.failed}`;
  }
}

async function askForSixPieceTables(what) {
  (await worker).postMessage({ tables6: what });
}

export async function api(path, body) {
  if (stopFlag && path.endsWith('/stop')) Atomics.store(stopFlag, 0, 1);
  const request = nextRequest++;
  const method = body === undefined ? 'GET' : 'POST';
  (await worker).postMessage({ request, method, path, body: body === undefined ? '' : JSON.stringify(body) });
  return new Promise((resolve, reject) => {
    waiting.set(request, ({ status, answer }) => {
      if (status < 400) return resolve(answer);
      const error = new Error(answer.error || `the engine answered ${status}`);
      error.status = status;
      reject(error);
    });
  });
}

export function follow(id, events) {
  followers.set(id, events);
}
