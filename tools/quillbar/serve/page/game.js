// The game as the page keeps it: the start position and the moves in
// notation (the server replays them for every answer), what is known about
// each position, and the player's choices. It is kept in the browser's own
// storage after every change, so a reload finds it again, and it can travel
// in a link as its start position and moves.
const STORE_KEY = 'quillbar.game';

export function newGame(user, fen = '', moves = []) {
  return {
    fen,                                   // start position; '' for the standard start
    moves: [...moves],                     // notation, "11-15"
    scores: moves.map(() => null).concat([null]),  // per ply: the score after it, Black's view
    notes: moves.map(() => null),          // per move: {mark, nag, comment} from a review or a PDN
    redo: [],                              // moves taken back, last taken back last
    user,                                  // 'black', 'white', 'self' or 'free' (two players)
    view: moves.length,                    // the ply shown on the board
    end: null,                             // {result, reason}: resignation, agreement, time
    newGame: true,                         // the engine's next move starts a game
    paused: false,                         // engine v engine, held
    claims: {},                            // the engine's latest claim per side ('1-0', ...)
    level: null,                           // strength level number; null: full strength
    clock: null,                           // saved GameClock, or null for seconds a move
    moveTime: null,                        // seconds a move when there is no clock
  };
}

export function saveGame(game, clock) {
  try {
    localStorage.setItem(STORE_KEY, JSON.stringify({ ...game, clock: clock ? clock.save() : null }));
  } catch { /* private mode or full: the game just is not kept */ }
}

export function savedGame() {
  try {
    const game = JSON.parse(localStorage.getItem(STORE_KEY));
    return game && Array.isArray(game.moves) && typeof game.fen === 'string' ? { ...newGame('free'), ...game } : null;
  } catch {
    return null;
  }
}

// "#fen=...&moves=11-15 23-19": the start is left out when it is the standard one.
export function gameLink(game) {
  const params = new URLSearchParams();
  if (game.fen) params.set('fen', game.fen);
  params.set('moves', game.moves.join(' '));
  return `${location.origin}/#${params}`;
}

export function gameFromLink(hash) {
  if (!hash || hash.length < 2) return null;
  const params = new URLSearchParams(hash.slice(1));
  if (!params.has('moves') && !params.has('fen')) return null;
  const moves = (params.get('moves') || '').split(/[\s,]+/).filter(Boolean);
  return { fen: params.get('fen') || '', moves };
}
