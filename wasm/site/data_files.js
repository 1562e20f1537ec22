// The engine's data in the worker: files listed in data/ (name, packed file,
// sizes), fetched once into a cache of the browser's, unpacked and written
// into the module's file system, where the engine reads them.
export const ENGINE_DIR = '/engines/';

// A gzip stream is recognised by its first bytes: a host that serves the
// file already decoded (Content-Encoding) hands over the plain bytes.
async function plain(bytes) {
  if (bytes[0] !== 0x1f || bytes[1] !== 0x8b) return bytes;
  const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

function dataUrl(file) {
  return new URL(`data/${file}`, self.location).href;
}

async function cachedFetch(cache, url) {
  const kept = await cache.match(url);
  if (kept) return { response: kept, fromCache: true };
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url} answered ${response.status}`);
  await cache.put(url, response.clone());
  return { response, fromCache: false };
}

// A list of data/ (files.json, tables6.json); offline, the service worker
// answers with its copy.
export async function dataList(name) {
  const response = await fetch(dataUrl(name));
  if (!response.ok) throw new Error(`${name} answered ${response.status}`);
  return response.json();
}

export function packedSize(list) {
  return list.reduce((sum, f) => sum + f.size, 0);
}

// Whether the cache holds every file of the list.
export async function allKept(cacheName, list) {
  if (!(await caches.has(cacheName))) return false;
  const cache = await caches.open(cacheName);
  const kept = await Promise.all(list.map((f) => cache.match(dataUrl(f.file))));
  return kept.every(Boolean);
}

// Fetches what the cache lacks and writes every file of the list into the
// module's file system; tells `progress` the packed bytes done, the total
// and whether all came from the cache.
export async function loadFiles(module, cacheName, list, progress) {
  const cache = await caches.open(cacheName);
  const total = packedSize(list);
  let done = 0;
  let fromCache = true;
  progress({ done, total, from_cache: fromCache });
  for (const file of list) {
    const got = await cachedFetch(cache, dataUrl(file.file));
    fromCache &&= got.fromCache;
    const bytes = await plain(new Uint8Array(await got.response.arrayBuffer()));
    const path = ENGINE_DIR + file.name;
    module.FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
    module.FS.writeFile(path, bytes);
    done += file.size;
    progress({ done, total, from_cache: fromCache });
  }
  return total;
}

export function removeFiles(module, list) {
  for (const file of list) {
    try {
      module.FS.unlink(ENGINE_DIR + file.name);
    } catch {
      // never written: nothing to remove
    }
  }
}
