// Scores as players read them. The engine counts in hundredths of a man;
// draws are small odd values no evaluation takes; beyond DECIDED the game is
// decided (the endgame databases' wins start there), and beyond DISTANCE a
// score also tells in how many plies: MATE minus the plies.
export const DECIDED = 2000;
const DISTANCE = 3901, MATE = 4000;

const isDraw = (s) => Math.abs(s) < 4 && Math.abs(s) % 2 === 1;

// Words for a decided or drawn score, else null: "wins in 3", "loses", "draw".
export function scoreWords(s) {
  if (isDraw(s)) return 'draw';
  if (Math.abs(s) < DECIDED) return null;
  const verb = s > 0 ? 'wins' : 'loses';
  if (Math.abs(s) <= DISTANCE) return verb;
  const moves = Math.ceil((MATE - Math.abs(s)) / 2);
  return `${verb} in ${moves}`;
}

// "+1.20 men", "−0.40 men", "0.00", or the words.
export function describe(s) {
  const words = scoreWords(s);
  if (words) return words;
  if (s === 0) return '0.00 men';
  return (s > 0 ? '+' : '−') + (Math.abs(s) / 100).toFixed(2) + ' men';
}

// How far the evaluation bar leans to Black, 0..1, for a Black's-view score.
export function blackShare(s) {
  if (Math.abs(s) >= DECIDED) return s > 0 ? 1 : 0;
  const CLIP = 400;  // four men up looks like a won game
  return 0.5 + Math.max(-CLIP, Math.min(CLIP, s)) / (2 * CLIP);
}
