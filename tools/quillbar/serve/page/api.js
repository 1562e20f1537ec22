// The engine's JSON API: one call, one answer; a failure becomes an Error
// whose message is the engine's own words. From `quillbar serve` over HTTP,
// or, on the static site (<html data-engine="worker">), from the engine
// running in this browser (engine_client.js, a Web Worker behind it).
const inBrowser = document.documentElement.dataset.engine === 'worker';
const browserEngine = inBrowser ? import('./engine_client.js') : null;

export async function api(path, body) {
  if (browserEngine) return (await browserEngine).api(path, body);
  const options = body === undefined ? {} : { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) };
  let res;
  try {
    res = await fetch(path, options);
  } catch {
    throw new Error('the Quillbar server does not answer: is `quillbar serve` still running?');
  }
  let data = {};
  try { data = await res.json(); } catch { data = { error: `the server answered ${res.status}` }; }
  if (!res.ok) {
    const error = new Error(data.error || `the server answered ${res.status}`);
    error.status = res.status;
    throw error;
  }
  return data;
}

// A game's events (status, move, failure, review, reviewed), each with its
// JSON as `data`, as an EventSource gives them.
export function gameEvents(id) {
  if (!browserEngine) return new EventSource(`/api/games/${id}/events`);
  const events = new EventTarget();
  browserEngine.then((engine) => engine.follow(id, events));
  return events;
}

// The page is going: the server may end the game's engine now. The
// browser's engine ends with the page.
export function leaveGame(id) {
  if (!browserEngine) navigator.sendBeacon(`/api/games/${id}/close`, '{}');
}
