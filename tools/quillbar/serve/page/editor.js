// The position editor: a board of its own where the player sets up any
// position with a piece palette, then plays it against the engine or has it
// analysed.
//
//   const editor = openEditor(container, options)
//
// draws the editor inside `container` (replacing what is there; include
// editor.css on the page). Options, all optional:
//   fen        the position to start from, "B:W21,22,K30:B1,2,K5" (side to
//              move first, then each side's squares, K before a king; ranges
//              such as W21-32 are read too); '' or none: the start position
//   flipped    true to turn the board round as board.js's Board does when
//              flipped (square 1 at the bottom, Black's side nearest the
//              player): pass the main board's `flipped`
//   onPlay({fen, side})  "Play from here": the checked position and the
//              player's side, 'black' or 'white'
//   onAnalyse({fen})     "Analyse this position" (the button is shown only
//              when this is given)
//   onCancel()           the Cancel button
//   onError(text)        every refusal, as also shown in the editor
// It returns {fen(), close()}: the position as set up now, and a function
// that removes the editor. Element ids, all prefixed "ed-": squares
// ed-sq1..ed-sq32, palette ed-pal-b, ed-pal-B, ed-pal-w, ed-pal-W,
// ed-pal-erase, ed-side-black, ed-side-white, ed-clear, ed-start,
// ed-play-black, ed-play-white, ed-analyse, ed-cancel, the message
// ed-message and the FEN line ed-fen.
// Also exported, for the page's own use: parseFen(fen) -> {side, squares},
// writeFen({side, squares}) -> fen, positionProblem({squares}) -> the first
// reason the pieces cannot be played, or ''.

import { api } from './api.js';

const START_FEN = 'B:W21,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,11,12';
const FEN_EXAMPLE = 'B:W21,22,K30:B1,2,K5';
const MAX_PIECES = 12;
// A man standing on the row where his side crowns would have been crowned.
const CROWNING_ROW = { b: [29, 30, 31, 32], w: [1, 2, 3, 4] };
const SIDE_NAME = { black: 'Black', white: 'White' };
const TOOLS = [
  ['b', 'Black man'], ['B', 'Black king'], ['w', 'White man'], ['W', 'White king'], ['erase', 'Eraser'],
];
const PIECE_NAME = { b: 'black man', B: 'black king', w: 'white man', W: 'white king' };

// Square n lies in row (n-1)/4 counted from Black's side; rows nearest Black
// start with a light square (as on the main board).
function squareAt(row, column) {
  const playing = row % 2 === 0 ? column % 2 === 1 : column % 2 === 0;
  return playing ? row * 4 + Math.floor(column / 2) + 1 : 0;
}

// ---- FEN, both ways. A position is {side, squares}: squares is 32
// characters, square 1 first, b/w men, B/W kings, '-' empty.

export function parseFen(fen) {
  const text = (fen || START_FEN).trim().replace(/\.$/, '');
  const parts = text.split(':');
  const side = { B: 'black', W: 'white' }[parts[0].toUpperCase()];
  if (!side || parts.length > 3) throw new Error(`"${fen}" is not a FEN such as ${FEN_EXAMPLE}`);
  const squares = Array(32).fill('-');
  for (const part of parts.slice(1)) {
    const colour = { B: 'b', W: 'w' }[part[0]?.toUpperCase()];
    if (!colour) throw new Error(`"${part}" should start with W or B`);
    for (const item of part.slice(1).split(',').filter((s) => s.trim())) {
      const found = /^\s*(K?)(\d+)(?:-(\d+))?\s*$/i.exec(item);
      const first = found && Number(found[2]), last = found && Number(found[3] || found[2]);
      if (!found || first < 1 || last > 32 || first > last) throw new Error(`"${item}" is not a square or a range of squares`);
      for (let n = first; n <= last; n++) squares[n - 1] = found[1] ? colour.toUpperCase() : colour;
    }
  }
  return { side, squares: squares.join('') };
}

export function writeFen({ side, squares }) {
  const list = (colour) => [...squares].flatMap((ch, i) =>
    ch.toLowerCase() === colour ? [(ch === colour ? '' : 'K') + (i + 1)] : []).join(',');
  return `${side === 'white' ? 'W' : 'B'}:W${list('w')}:B${list('b')}`;
}

// ---- The legal-position check: the rules a position must meet before it
// can be played, each refusal in words; '' when it passes.

export function positionProblem({ squares }) {
  for (const [colour, name] of [['b', 'Black'], ['w', 'White']]) {
    const count = [...squares].filter((ch) => ch.toLowerCase() === colour).length;
    if (count === 0) return `${name} has no pieces: put at least one ${name.toLowerCase()} piece on the board.`;
    if (count > MAX_PIECES) return `${name} has ${count} pieces, but a side has at most ${MAX_PIECES}.`;
    const crowned = CROWNING_ROW[colour].filter((n) => squares[n - 1] === colour);
    if (crowned.length) {
      const where = crowned.length === 1 ? `square ${crowned[0]}` : `squares ${crowned.join(', ')}`;
      return `A ${name.toLowerCase()} man cannot stand on ${where}: ${name}'s men are crowned on ` +
        `${CROWNING_ROW[colour][0]} to ${CROWNING_ROW[colour][3]}. Make it a king or move it.`;
    }
  }
  return '';
}

// The server knows the rules of movement: it refuses an unreadable position
// and lists the legal moves of one it reads.
async function serverProblem(fen, side) {
  let answer;
  try {
    answer = await api('/api/state', { fen, moves: [] });
  } catch (e) {
    if (!e.status) return `The position could not be checked: ${e.message}.`;
    return `This position cannot be played: ${e.message}.`;
  }
  if (!answer.legal.length)
    return `${SIDE_NAME[side]} is to move but has no legal move, so the game would already be over. ` +
      'Change the side to move or the pieces.';
  return '';
}

// ---- The editor.

function button(id, text, className = '') {
  const b = document.createElement('button');
  b.type = 'button';
  b.id = id;
  b.textContent = text;
  if (className) b.className = className;
  return b;
}

function pieceElement(ch) {
  const piece = document.createElement('span');
  piece.className = `ed-piece ed-${ch.toLowerCase()}` + (ch === 'B' || ch === 'W' ? ' ed-king' : '');
  piece.dataset.piece = ch;
  return piece;
}

export function openEditor(container, { fen = '', flipped = false, onPlay, onAnalyse, onCancel, onError } = {}) {
  const root = document.createElement('div');
  root.className = 'ed';
  container.replaceChildren(root);
  const cells = new Map();  // square number -> its button
  const toolButtons = new Map(), sideButtons = new Map();
  let position;
  let tool = 'b';
  let stroke = null;  // while the pointer is down: {erase, visited}
  let checking = false;

  const message = document.createElement('p');
  message.id = 'ed-message';
  message.setAttribute('role', 'status');
  const say = (text, error = false) => {
    message.textContent = text;
    message.classList.toggle('ed-error', error);
    if (error && onError) onError(text);
  };

  try {
    position = parseFen(fen);
  } catch (e) {
    position = { side: 'black', squares: '-'.repeat(32) };
    say(`The position could not be read (${e.message}); the board is empty.`, true);
  }

  // The palette: the piece that clicks place.
  const palette = document.createElement('div');
  palette.className = 'ed-palette';
  palette.setAttribute('role', 'group');
  palette.setAttribute('aria-label', 'piece to place');
  palette.append(Object.assign(document.createElement('span'), { textContent: 'Place:', className: 'ed-label' }));
  for (const [kind, name] of TOOLS) {
    const b = button(`ed-pal-${kind}`, '', 'ed-tool');
    b.title = name;
    b.setAttribute('aria-label', name);
    b.append(kind === 'erase' ? Object.assign(document.createElement('span'), { className: 'ed-eraser' }) : pieceElement(kind));
    b.onclick = () => { tool = kind; draw(); };
    toolButtons.set(kind, b);
    palette.append(b);
  }

  const grid = document.createElement('div');
  grid.className = 'ed-board';
  grid.setAttribute('aria-label', 'board being set up');
  for (let r = 0; r < 8; r++) {
    for (let c = 0; c < 8; c++) {
      const n = flipped ? squareAt(7 - r, 7 - c) : squareAt(r, c);
      const cell = document.createElement(n ? 'button' : 'div');
      cell.className = n ? 'ed-sq ed-dark' : 'ed-sq';
      if (n) {
        cell.type = 'button';
        cell.id = `ed-sq${n}`;
        cell.dataset.square = n;
        cells.set(n, cell);
      }
      grid.append(cell);
    }
  }

  const sides = document.createElement('div');
  sides.className = 'ed-row';
  sides.setAttribute('role', 'group');
  sides.setAttribute('aria-label', 'side to move');
  sides.append(Object.assign(document.createElement('span'), { textContent: 'To move:', className: 'ed-label' }));
  for (const side of ['black', 'white']) {
    const b = button(`ed-side-${side}`, SIDE_NAME[side], 'ed-choice');
    b.onclick = () => { position.side = side; draw(); };
    sideButtons.set(side, b);
    sides.append(b);
  }

  const fenLine = document.createElement('p');
  fenLine.id = 'ed-fen';
  fenLine.className = 'ed-fen';

  const edits = document.createElement('div');
  edits.className = 'ed-row';
  const clear = button('ed-clear', 'Clear');
  clear.onclick = () => { position.squares = '-'.repeat(32); say('The board is clear.'); draw(); };
  const start = button('ed-start', 'Start position');
  start.onclick = () => { position = parseFen(START_FEN); say('The start position, Black to move.'); draw(); };
  edits.append(clear, start);

  const plays = document.createElement('div');
  plays.className = 'ed-row';
  for (const side of ['black', 'white']) {
    const b = button(`ed-play-${side}`, `Play from here as ${SIDE_NAME[side]}`, 'ed-go');
    b.onclick = () => checked((fen) => onPlay && onPlay({ fen, side }));
    plays.append(b);
  }
  const actions = document.createElement('div');
  actions.className = 'ed-row';
  if (onAnalyse) {
    const b = button('ed-analyse', 'Analyse this position');
    b.onclick = () => checked((fen) => onAnalyse({ fen }));
    actions.append(b);
  }
  const cancel = button('ed-cancel', 'Cancel', 'ed-cancel');
  cancel.onclick = () => onCancel && onCancel();
  actions.append(cancel);

  root.append(palette, grid, sides, edits, message, fenLine, plays, actions);

  function draw() {
    for (const [n, cell] of cells) {
      const ch = position.squares[n - 1];
      cell.replaceChildren(Object.assign(document.createElement('span'), { className: 'ed-num', textContent: n }));
      if (ch !== '-') cell.append(pieceElement(ch));
      cell.setAttribute('aria-label', `square ${n}` + (ch === '-' ? '' : `, ${PIECE_NAME[ch]}`));
    }
    for (const [kind, b] of toolButtons) b.setAttribute('aria-pressed', tool === kind);
    for (const [side, b] of sideButtons) b.setAttribute('aria-pressed', position.side === side);
    fenLine.textContent = writeFen(position);
  }

  function put(n, ch) {
    const squares = [...position.squares];
    squares[n - 1] = ch;
    position.squares = squares.join('');
    cells.get(n).classList.remove('ed-bad');
  }

  // A stroke's first square decides what the whole stroke does: clicking a
  // square that already holds the chosen piece takes it off, and dragging on
  // from there clears the squares passed over.
  function strokeAt(n) {
    if (!n || stroke.visited.has(n)) return;
    stroke.visited.add(n);
    put(n, stroke.erase ? '-' : tool);
    draw();
  }

  function squareUnder(event) {
    const target = document.elementFromPoint(event.clientX, event.clientY);
    const cell = target && target.closest('.ed-dark');
    return cell && grid.contains(cell) ? Number(cell.dataset.square) : 0;
  }

  grid.addEventListener('pointerdown', (e) => {
    const n = squareUnder(e);
    if (!n) return;
    e.preventDefault();
    stroke = { erase: tool === 'erase' || position.squares[n - 1] === tool, visited: new Set() };
    strokeAt(n);
  });
  grid.addEventListener('pointermove', (e) => { if (stroke) strokeAt(squareUnder(e)); });
  const endStroke = () => { stroke = null; };
  window.addEventListener('pointerup', endStroke);
  window.addEventListener('pointercancel', endStroke);
  // Keyboard presses (Enter or Space on a square) come as clicks alone.
  grid.addEventListener('click', (e) => {
    const cell = e.target.closest('.ed-dark');
    if (e.detail !== 0 || !cell) return;
    stroke = { erase: tool === 'erase' || position.squares[cell.dataset.square - 1] === tool, visited: new Set() };
    strokeAt(Number(cell.dataset.square));
    stroke = null;
  });

  // Runs `then` with the FEN once the position passes the checks here and
  // the server's; otherwise says why not.
  async function checked(then) {
    if (checking) return;
    const problem = positionProblem(position);
    if (problem) {
      markCrownedMen();
      return say(problem, true);
    }
    const fen = writeFen(position);
    checking = true;
    say('Checking the position…');
    const refusal = await serverProblem(fen, position.side);
    checking = false;
    if (refusal) return say(refusal, true);
    say('');
    then(fen);
  }

  function markCrownedMen() {
    for (const colour of ['b', 'w'])
      for (const n of CROWNING_ROW[colour]) cells.get(n).classList.toggle('ed-bad', position.squares[n - 1] === colour);
  }

  draw();
  return {
    fen: () => writeFen(position),
    close() {
      window.removeEventListener('pointerup', endStroke);
      window.removeEventListener('pointercancel', endStroke);
      root.remove();
    },
  };
}
