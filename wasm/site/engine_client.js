// The page's side of the engine in this browser: requests go to the Web
// Worker (worker.js) that runs the engine as WebAssembly and come back as
// `quillbar serve` would answer them; the worker's events go to the game
// that follows them. While the engine's data loads the page shows how much.
import { showSixPieceTables } from './six_piece_offer.js';
//
// A review searches one position after another for a minute or more. It
// gets a worker of its own, with its own engine, started for the review
// and ended after it: the board's worker stays free for the rules and the
// game meanwhile, and the second engine's memory is held only while it
// works.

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

let isolation = LATER;
const engineCanStart = reloadIsolatedOnce().then((when) => {
  isolation = when;
});

// "Move now" has to reach a search that holds its worker's own thread: a
// flag in shared memory, which the engine polls, where the page may share
// memory (cross-origin isolated); otherwise the engine moves when its time
// is up.
function engineWorker(role, onMessage) {
  const started = engineCanStart.then(() => {
    const worker = new Worker(new URL('./worker.js', import.meta.url), { type: 'module', name: role });
    worker.onmessage = heard;
    return worker;
  });
  const post = (message) => started.then((worker) => worker.postMessage(message));
  const stopFlag = self.crossOriginIsolated ? new Int32Array(new SharedArrayBuffer(4)) : null;
  const waiting = new Map();
  let nextRequest = 1;
  if (stopFlag) post({ stopFlag: stopFlag.buffer });
  function heard({ data }) {
    if (data.failed) {
      // No answer will come: the requests waiting fail with the reason.
      const answer = { error: `the engine cannot start in this browser: ${data.failed}` };
      for (const settle of waiting.values()) settle({ status: 503, answer });
      waiting.clear();
    }
    if (!data.reply) return onMessage(data);
    waiting.get(data.reply)?.(data);
    waiting.delete(data.reply);
  }
  return {
    stopFlag,
    post,
    stop() {
      if (stopFlag) Atomics.store(stopFlag, 0, 1);
    },
    call(path, body) {
      const request = nextRequest++;
      const method = body === undefined ? 'GET' : 'POST';
      post({ request, method, path, body: body === undefined ? '' : JSON.stringify(body) });
      return new Promise((resolve, reject) => {
        waiting.set(request, ({ status, answer }) => {
          if (status < 400) return resolve(answer);
          const error = new Error(answer.error || `the engine answered ${status}`);
          error.status = status;
          reject(error);
        });
      });
    },
    end: () => started.then((worker) => worker.terminate()),
  };
}

const followers = new Map();
const board = engineWorker('board', onBoardMessage);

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
  if (board.stopFlag) return '1 search thread (this device has one core)';
  if (isolation === NEVER) return '1 search thread (this browser or address allows no more)';
  return '1 search thread (reload the page once to allow 2)';
}

function showReady({ total, threads }) {
  const stopping = board.stopFlag ? 'Move now stops it at once' : 'Move now waits for the end of its time here';
  note().textContent = `Engine: ${threadWords(threads)}. It runs in this browser (WebAssembly); ${stopping}. ` +
    `Its data, ${(total / MB).toFixed(1)} MB, is kept for playing offline.`;
}

function askForSixPieceTables(what) {
  board.post({ tables6: what });
}

function tellGame(game, { type, json }) {
  followers.get(game)?.dispatchEvent(new MessageEvent(type, { data: json }));
}

function onBoardMessage(data) {
  if (data.event) tellGame(data.event.game, data.event);
  else if (data.loading) showLoading(data.loading);
  else if (data.ready) {
    showReady(data.ready);
    showSixPieceTables(data.ready.tables6, askForSixPieceTables);
  } else if (data.tables6) showSixPieceTables(data.tables6, askForSixPieceTables);
  else if (data.failed) note().textContent = `The engine cannot start in this browser: ${data.failed}`;
}

// The review's worker while a review runs, with its engine's game and the
// page's game it reviews.
let reviewer = null;

function endReview() {
  reviewer?.engine.end();
  reviewer = null;
}

// The worker says when its review is over, after the review's last events.
function onReviewerMessage(data) {
  if (data.reviewOver) endReview();
  else if (data.event && reviewer && data.event.game === reviewer.game) tellGame(reviewer.forGame, data.event);
}

async function review(game, body) {
  // A review told to stop may still be finishing its position: the page
  // has let go of it, and a new one takes its place.
  if (reviewer?.stopping) endReview();
  if (reviewer) {
    const error = new Error('a review is under way; stop it first');
    error.status = 409;
    throw error;
  }
  const engine = engineWorker('review', onReviewerMessage);
  reviewer = { engine, forGame: game, game: null };
  try {
    reviewer.game = (await engine.call('/api/games', {})).id;
    return await engine.call(`/api/games/${reviewer.game}/review`, body);
  } catch (e) {
    if (reviewer?.engine === engine) endReview();
    throw e;
  }
}

function stopReview(game, verb) {
  if (reviewer?.forGame !== game) return;
  reviewer.stopping = true;
  reviewer.engine.stop();
  if (reviewer.game) reviewer.engine.call(`/api/games/${reviewer.game}/stop`, {}).catch(() => {});
  if (verb === 'close') endReview();
}

const GAME_REQUEST = /^\/api\/games\/([0-9a-f]+)\/([a-z]+)$/;

export function api(path, body) {
  const [, game, verb] = path.match(GAME_REQUEST) || [];
  if (verb === 'review') return review(game, body);
  if (verb === 'stop' || verb === 'close') {
    board.stop();
    stopReview(game, verb);
  }
  return board.call(path, body);
}

export function follow(id, events) {
  followers.set(id, events);
}
