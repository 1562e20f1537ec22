// The engine in a Web Worker: the WebAssembly module (quillbar-web.js)
// answers the page's requests as `quillbar serve` does. Its data (weights,
// book, endgame databases; listed in data/files.json, most of it
// gzip-compressed) is fetched once, kept in the browser's cache storage and
// written into the module's file system before the engine's first search.
// The 6-piece tables come when the player asks for them (six_piece_tables.js).
// Where the page is cross-origin isolated, the browser lets the module share
// its memory with workers of its own: the module built with threads then
// searches with two; elsewhere the one without threads searches with one.
import { dataList, loadFiles } from './data_files.js';
import { addSixPieceTables, removeSixPieceTables, sixPieceState, startSixPieceTables } from './six_piece_tables.js';

const MODULE = self.crossOriginIsolated ? './quillbar-web-threads.js' : './quillbar-web.js';
const DATA_CACHE = 'quillbar-data-1';
// Endgame databases are read into a cache of this size: the 5-piece ones fit.
const DATABASE_CACHE_MB = 32;
// A review's engine (a second one, beside the board's) searches a fraction
// of a second a position: a small hash table serves it as well, and keeps
// the second engine's memory down.
const REVIEW_HASH_MB = 8;
const forReview = self.name === 'review';

let stopFlag = null;
const engine = import(MODULE).then(({ default: QuillbarEngine }) => QuillbarEngine({
  onEvent: (game, type, json) => postMessage({ event: { game, type, json } }),
  stopAsked: () => stopFlag !== null && Atomics.load(stopFlag, 0) !== 0,
}));

function commandOf(module) {
  return (text) => module.ccall('web_engine_command', 'string', ['string'], [text]);
}

async function loadData(module) {
  const command = commandOf(module);
  const list = await dataList('files.json');
  const total = await loadFiles(module, DATA_CACHE, list, (loading) => postMessage({ loading }));
  command(`set dbmbytes ${DATABASE_CACHE_MB}`);
  if (forReview) command(`set hashsize ${REVIEW_HASH_MB}`);
  // The board's engine searches with as many threads as the module allows
  // on this device: one without threads, otherwise up to the cores it
  // counts. A review's, beside it, searches with one.
  if (!forReview) command(`set searchthreads ${command('get cpus')}`);
  const threads = Number(command('get searchthreads'));
  if (!forReview) await startSixPieceTables(module, command);
  postMessage({ ready: { total, threads, tables6: sixPieceState() } });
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

// The 6-piece tables, taken or dropped by the player. They download beside
// the games' requests, not after them (a search holds this thread, and the
// download goes on when it ends).
async function sixPieceTables(what) {
  const module = await engine;
  await data;
  const command = commandOf(module);
  try {
    if (what === 'add') await addSixPieceTables(module, command, (progress) => postMessage({ tables6: { progress } }));
    else await removeSixPieceTables(module, command);
    postMessage({ tables6: sixPieceState() });
  } catch (e) {
    postMessage({ tables6: { ...sixPieceState(), failed: String(e.message || e) } });
  }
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
  if (message.tables6) {
    sixPieceTables(message.tables6).catch(() => {});
    return;
  }
  queue = queue.then(() => handle(message)).catch(() => {});
};
