// The server's JSON API: one call, one answer; a failure becomes an Error
// whose message is the server's own words.
export async function api(path, body) {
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
