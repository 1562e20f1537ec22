// The 6-piece endgame tables in the worker: an offer the site makes when it
// was built with them (data/tables6.json lists them, else the list is
// empty). Once the player takes it they are kept in a cache of their own,
// loaded with the engine from then on, and used from the next search; the
// player may remove them again.
import { allKept, dataList, loadFiles, packedSize, removeFiles } from './data_files.js';

const CACHE = 'quillbar-tables6-1';
// The engine opens its tables again when this limit changes: 6 once every
// 6-piece table is in its folder, 5 while any may be missing.
const WITH_TABLES = 6;
const WITHOUT_TABLES = 5;

let offer = [];
let present = false;

function usePieces(command, pieces) {
  command(`set max_dbpieces ${pieces}`);
}

export function sixPieceState() {
  return { offered: offer.length > 0, present, size: packedSize(offer) };
}

// At the engine's start, once its own data is in: the tables, when kept.
export async function startSixPieceTables(module, command) {
  usePieces(command, WITHOUT_TABLES);
  try {
    offer = await dataList('tables6.json');
  } catch {
    offer = [];
  }
  if (offer.length && (await allKept(CACHE, offer))) await addSixPieceTables(module, command, () => {});
}

export async function addSixPieceTables(module, command, progress) {
  await loadFiles(module, CACHE, offer, progress);
  usePieces(command, WITH_TABLES);
  present = true;
}

export async function removeSixPieceTables(module, command) {
  usePieces(command, WITHOUT_TABLES);
  removeFiles(module, offer);
  await caches.delete(CACHE);
  present = false;
}
