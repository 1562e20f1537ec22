// The page's side of the engine in this browser: requests go to the Web
// Worker (worker.js) that runs the engine as WebAssembly and come back as
// `quillbar serve` would answer them; the worker's events go to the game
// that follows them. While the engine's data loads the page shows how much.
//
// A review searches one position after another for a minute or more. It
// gets a worker of its own, with its own engine, started for the review
// and ended after it: the board's worker stays free for the rules and the
// game meanwhile, and the second engine's memory is held only while it
// works.

// "Move now" has to reach a search that holds its worker's only thread: a
// flag in shared memory, which the engine polls, where the page may share
// memory (cross-origin isolated); otherwise the engine moves when its time
// is up.
function engineWorker(role, onMessage) {
  const worker = new Worker(new URL('./worker.js', import.meta.url), { type: 'module', name: role });
  const stopFlag = self.crossOriginIsolated ? new Int32Array(new SharedArrayBuffer(4)) : null;
  const waiting = new Map();
  let nextRequest = 1;
  if (stopFlag) worker.postMessage({ stopFlag: stopFlag.buffer });
  worker.onmessage = ({ data }) => {
    if (data.failed) {
      // No answer will come: the requests waiting fail with the reason.
      const answer = { error: `the engine cannot start in this browser: ${data.failed}` };
      for (const settle of waiting.values()) settle({ status: 503, answer });
      waiting.clear();
    }
    if (!data.reply) return onMessage(data);
    waiting.get(data.reply)?.(data);
    waiting.delete(data.reply);
  };
  return {
    stopFlag,
    stop() {
      if (stopFlag) Atomics.store(stopFlag, 0, 1);
    },
    call(path, body) {
      const request = nextRequest++;
      const method = body === undefined ? 'GET' : 'POST';
      worker.postMessage({ request, method, path, body: body === undefined ? '' : JSON.stringify(body) });
      return new Promise((resolve, reject) => {
        waiting.set(request, ({ status, answer }) => {
          if (status < 400) return resolve(answer);
          const error = new Error(answer.error || `the engine answered ${status}`);
          error.status = status;
          reject(error);
        });
      });
    },
    end: () => worker.terminate(),
  };
}

const followers = new Map();
const board = engineWorker('board', onBoardMessage);
if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch(() => {});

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

function showReady({ total }) {
  const threads = board.stopFlag ? 'Move now stops it at once' : 'Move now waits for the end of its time here';
  note().textContent = `The engine runs in this browser (WebAssembly, one search thread; ${threads}); ` +
    `its data, ${(total / MB).toFixed(1)} MB, is kept for playing offline.`;
}

function tellGame(game, { type, json }) {
  followers.get(game)?.dispatchEvent(new MessageEvent(type, { data: json }));
}

function onBoardMessage(data) {
  if (data.event) tellGame(data.event.game, data.event);
  else if (data.loading) showLoading(data.loading);
  else if (data.ready) showReady(data.ready);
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
