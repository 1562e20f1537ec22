// The page's side of the engine in this browser: requests go to the Web
// Worker (worker.js) that runs the engine as WebAssembly and come back as
// `quillbar serve` would answer them; the worker's events go to the game
// that follows them. While the engine's data loads the page shows how much.
const worker = new Worker(new URL('./worker.js', import.meta.url), { type: 'module' });
// "Move now" has to reach a search that holds the worker's only thread: a
// flag in shared memory, which the engine polls, where the page may share
// memory (cross-origin isolated); otherwise the engine moves when its time
// is up.
const stopFlag = self.crossOriginIsolated ? new Int32Array(new SharedArrayBuffer(4)) : null;
const waiting = new Map();
const followers = new Map();
let nextRequest = 1;

if (stopFlag) worker.postMessage({ stopFlag: stopFlag.buffer });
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
  const threads = stopFlag ? 'Move now stops it at once' : 'Move now waits for the end of its time here';
  note().textContent = `The engine runs in this browser (WebAssembly, one search thread; ${threads}); ` +
    `its data, ${(total / MB).toFixed(1)} MB, is kept for playing offline.`;
}

worker.onmessage = ({ data }) => {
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
  } else if (data.failed) {
    note().textContent = `The engine cannot start in this browser: ${data.failed}`;
  }
};

export function api(path, body) {
  if (stopFlag && path.endsWith('/stop')) Atomics.store(stopFlag, 0, 1);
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
}

export function follow(id, events) {
  followers.set(id, events);
}
