// The page's logic. The server replays the game from its start position and
// moves on every change and answers with the positions and legal moves; the
// page keeps the game (game.js), its scores and the player's choices.
//
// The engine's result claim is only its opinion: a game against it ends on
// the board (no move left, threefold repetition), by resignation, by an
// agreed draw or on time, never because the engine says so.
import { api, gameEvents, leaveGame } from './api.js';
import { Board } from './board.js';
import { GameClock, clockText } from './clock.js';
import { newGame, saveGame, savedGame, gameLink, gameFromLink } from './game.js';
import { openEditor } from './editor.js';
import { drawGraph, markClass } from './graph.js';
import { describe, blackShare } from './score.js';
import { reviewNote, noteFromPdn, reviewSummary } from './review.js';
import * as sound from './sound.js';

const $ = (id) => document.getElementById(id);
const CLOCK_TICK_MS = 100;        // the thinking line's and the clocks' refresh
const BUSY_RETRY_MS = 15000;      // a page refused an engine asks again this often
const ENGINE_BUSY_RETRY_MS = 300; // the engine still finishing a move that was taken back
const MIN_MOVE_TIME = 0.05, MAX_MOVE_TIME = 600;
const HINT_TIME = 1;              // at most this many seconds for a hint or a draw offer
const DRAW_ACCEPT = 3;            // the engine takes a draw when its own score is no better
const LOW_CLOCK_MS = 20000;

let game = newGame('black');
let state = null;          // the server's answer for the current game
let clock = null;          // GameClock, or null for seconds a move
let settings = { time: 1, levels: [] };
let gameId = null;
let engineProblem = '';    // why this page has no engine ("busy: ...")
let thinking = null;       // {since, side, status} while the engine searches
let lastProgress = null;   // the engine's latest progress line of this search
let picked = [];           // squares clicked so far for the next move
let shown = null;          // {fen, routes, good} arrows and marks for one position
let reviewing = null;      // {done, total} while a review runs
let confirmAnswer = null;  // the pending question's resolver

function say(text, error = false) {
  $('message').textContent = text;
  $('message').classList.toggle('error', error);
}

const sideName = (side) => (side === 'white' ? 'White' : 'Black');
const otherSide = (side) => (side === 'white' ? 'black' : 'white');
const againstEngine = () => game.user === 'black' || game.user === 'white';
const engineSide = () => (againstEngine() ? otherSide(game.user) : null);
const atEnd = () => game.view === game.moves.length;
const over = () => Boolean(state && (state.over || game.end));
const engineToMove = () => state && !over() && !reviewing &&
  (game.user === 'self' ? !game.paused : againstEngine() && state.side === engineSide());
const sideAfter = (plies) => (plies % 2 === 0 ? state.start_side : otherSide(state.start_side));
const blackView = (side, score) => (side === 'white' ? -score : score);

// ---- The engine.

async function openEngine() {
  try {
    gameId = (await api('/api/games', {})).id;
  } catch (e) {
    gameId = null;
    engineProblem = e.message;
    if (e.status === 503) {
      say(`No engine for this page yet: ${e.message}. The page tries again every ${BUSY_RETRY_MS / 1000} seconds; two-player games, FEN and PDN work meanwhile.`, true);
      setTimeout(() => openEngine().then(() => { if (gameId) { say('An engine is free now.'); think(); } }), BUSY_RETRY_MS);
    }
    return;
  }
  const events = gameEvents(gameId);
  events.addEventListener('status', (e) => onStatus(JSON.parse(e.data)));
  events.addEventListener('move', (e) => onEngineMove(JSON.parse(e.data)));
  events.addEventListener('failure', (e) => onEngineFailure(JSON.parse(e.data)));
  events.addEventListener('review', (e) => onReviewProgress(JSON.parse(e.data)));
  events.addEventListener('reviewed', (e) => onReviewed(JSON.parse(e.data)));
  const id = gameId;
  window.addEventListener('pagehide', () => leaveGame(id));
}

// The engine's time: its own clock, or the seconds a move.
function timeRequest(side) {
  if (clock) return { clock: { remaining: clock.remaining(side) / 1000, increment: clock.increment } };
  return { time: moveTime() };
}

async function think(retried = false) {
  if (!gameId || thinking || !engineToMove()) return;
  const side = state.side;
  thinking = { since: performance.now(), side };
  lastProgress = null;
  showThinking();
  say(game.user === 'self' ? `${sideName(side)} (Quillbar) is thinking…` : 'Quillbar is thinking…');
  const request = { fen: game.fen, moves: game.moves, new_game: game.newGame, ...timeRequest(side) };
  if (game.level) request.level = game.level;
  try {
    await api(`/api/games/${gameId}/think`, request);
    game.newGame = false;
  } catch (e) {
    thinking = null;
    if (e.status === 409 && !retried) return void setTimeout(() => think(true), ENGINE_BUSY_RETRY_MS);
    if (e.status === 404 && !retried) {  // the server ended this page's engine (the page slept)
      await openEngine();
      return think(true);
    }
    say(`Quillbar cannot move: ${e.message}`, true);
  }
}

function moveTime() {
  const t = Number($('time').value);
  return t >= MIN_MOVE_TIME && t <= MAX_MOVE_TIME ? t : settings.time;
}

function checkMoveTime() {
  const t = Number($('time').value);
  if (t >= MIN_MOVE_TIME && t <= MAX_MOVE_TIME) return;
  const kept = Math.min(MAX_MOVE_TIME, Math.max(MIN_MOVE_TIME, Number.isFinite(t) ? t : settings.time));
  $('time').value = kept;
  say(`Seconds per move must be from ${MIN_MOVE_TIME} to ${MAX_MOVE_TIME}: ${kept} it is.`, true);
}

function onStatus(status) {
  if (!thinking) return;
  if (status.depth !== undefined) lastProgress = status;
  thinking.status = status;
  showThinking();
}

function claimText(result, side) {
  const who = game.user === 'self' ? `${sideName(side)} (Quillbar)` : 'Quillbar';
  const view = { 1: 'thinks it is winning', 2: 'thinks it is losing', 0: 'thinks the game is a draw' }[result];
  if (!view) return '';
  return `${who} ${view}. That is its opinion: the game goes on until it is over on the board` +
    (againstEngine() ? '; you may play on, offer a draw or resign.' : '.');
}

async function onEngineMove(reply) {
  if (!thinking) return;
  const { side } = thinking;
  thinking = null;
  const final = reply.status.depth !== undefined ? reply.status : lastProgress;
  const followed = atEnd(), view = game.view;
  addMove(reply.move, final ? final.value : null);
  if (clock) clock.moved(side);
  if (!followed) game.view = view;  // a player looking at an earlier position stays there
  $('claim').textContent = claimText(reply.result, side);
  game.claims[side] = reply.claim;
  if (game.user === 'self' && reply.claim !== '*' && game.claims[otherSide(side)] === reply.claim)
    game.end = { result: reply.claim, reason: 'both sides of the engine agree' };
  say(`Quillbar played ${reply.move} in ${reply.seconds.toFixed(1)} s.`);
  showThinking(reply.status, reply.seconds);
  await refresh();
}

async function onEngineFailure(failure) {
  thinking = null;
  say(`${failure.error}. Press Move now to let a fresh engine try again.`, true);
  showThinking();
}

// The thinking line: depth, score from the searching side's view, speed
// and the principal variation; a book move or a database verdict as text.
function showThinking(final, seconds) {
  const s = final || (thinking && thinking.status) || null;
  const p = s && s.depth !== undefined ? s : thinking ? lastProgress : null;
  const side = thinking ? thinking.side : final ? sideAfter(game.moves.length - 1) : null;
  $('t-score-label').textContent = side ? `Score for ${sideName(side)}` : 'Score';
  $('t-depth').textContent = p ? p.depth : '-';
  const bound = p && p.bound !== '=' ? (p.bound === '>' ? ' or more' : ' or less') : '';
  $('t-score').textContent = p && side ? describe(blackView(side, p.value)) + bound : '-';
  $('t-speed').textContent = p ? `${Math.round(p.knps)} kN/s` : '-';
  $('t-pv').textContent = s && p !== s ? s.text : p ? p.pv || '…' : '-';
  const elapsed = thinking ? (performance.now() - thinking.since) / 1000 : seconds;
  $('t-time').textContent = elapsed === undefined ? '-' : `${elapsed.toFixed(1)} s`;
}

function clearThinking() {
  lastProgress = null;
  showThinking();
}

// ---- The game.

function addMove(text, score = null) {
  game.moves.push(text);
  game.scores.length = game.moves.length;
  game.scores.push(score);
  game.notes.length = game.moves.length - 1;
  game.notes.push(null);
  game.view = game.moves.length;
  // A move that is the one taken back keeps the rest of the redo list.
  if (game.redo.length && game.redo[game.redo.length - 1] === text) game.redo.pop();
  else game.redo = [];
  sound.playSound(text.includes('x') ? 'capture' : 'move');
}

async function refresh() {
  try {
    state = await api('/api/state', { fen: game.fen, moves: game.moves });
  } catch (e) {
    say(e.message, true);
    return false;
  }
  picked = [];
  if (clock) {
    if (over() || (game.user === 'self' && game.paused)) clock.stop();
    else clock.start(state.side);
  }
  render();
  saveGame(game, clock);
  think();
  return true;
}

function lastMoveSquares() {
  if (game.view === 0) return [];
  return game.moves[game.view - 1].split(/[-x]/).map(Number);
}

// The score of the shown position, or the nearest known before it.
function shownScore() {
  for (let ply = game.view; ply >= 0; ply--) if (game.scores[ply] !== null && game.scores[ply] !== undefined) return game.scores[ply];
  return 0;
}

function render() {
  const position = state.positions[game.view];
  const legal = atEnd() && !over() ? state.legal : [];
  const dest = picked.length ? legal.filter((m) => matches(m, picked)).map((m) => m.squares[m.squares.length - 1]) : [];
  const marks = shown && shown.fen === position.fen ? shown : { routes: [], good: [] };
  board.draw(position.board, { last: lastMoveSquares(), dest, picked, good: marks.good });
  board.drawArrows(marks.routes);
  renderEvalBar();
  const side = sideAfter(game.view);
  const end = gameEnd();
  $('turn').textContent = !atEnd() ? `Position after move ${game.view} (${sideName(side)} to move): click the last move or press End to return`
    : end ? `Game over: ${RESULT_WORDS[end.result] || end.result} (${end.reason})` : `${sideName(state.side)} to move`;
  if (end) $('claim').textContent = '';
  $('fen').value = position.fen;
  renderMoves();
  renderResult();
  renderClocks();
  renderButtons();
  const sign = game.user === 'white' ? -1 : 1;
  const viewer = sign === 1 ? 'Black' : 'White';
  const marksByPly = [null, ...game.notes.map((n) => (n && n.mark) || null)];
  const count = drawGraph($('graph'), { scores: game.scores.slice(0, game.moves.length + 1), sign, current: game.view,
    marks: marksByPly, describe, onPick: (ply) => showPly(ply) });
  $('graph-note').textContent = count ? `Scores after each move for ${viewer} (up is good for ${viewer}); coloured points are a review's marks.`
    : "The engine's scores appear here as it plays; a review fills in every move.";
}

function renderEvalBar() {
  const share = blackShare(shownScore());
  const fill = $('eval-fill');
  const blackAtTop = !board.flipped;
  fill.style.top = blackAtTop ? '0' : '';
  fill.style.bottom = blackAtTop ? '' : '0';
  fill.style.height = `${(share * 100).toFixed(1)}%`;
  $('eval-bar').title = `The engine's evaluation of the shown position for Black: ${describe(shownScore())}`;
}

function renderClocks() {
  const top = board.flipped ? 'white' : 'black';
  for (const [id, side] of [['clock-top', top], ['clock-bottom', otherSide(top)]]) {
    const element = $(id);
    element.hidden = !clock;
    if (!clock) continue;
    const left = clock.remaining(side);
    element.textContent = `${sideName(side)} ${clockText(left)}`;
    element.classList.toggle('running', clock.running === side);
    element.classList.toggle('low', left < LOW_CLOCK_MS);
  }
}

function renderButtons() {
  const busy = Boolean(reviewing);
  $('move-now').disabled = !thinking && !(engineToMove() && gameId);
  $('pause').hidden = game.user !== 'self';
  $('pause').textContent = game.paused ? 'Resume' : 'Pause';
  $('draw').hidden = game.user === 'self';
  $('draw').textContent = againstEngine() ? 'Offer a draw' : 'Agree a draw';
  $('draw').disabled = over();
  $('resign').hidden = game.user === 'self';
  $('resign').disabled = over();
  $('undo').disabled = busy || !game.moves.length;
  $('redo').disabled = busy || !game.redo.length;
  $('hint').disabled = busy || over() || !gameId;
  $('review').disabled = busy || !game.moves.length || !gameId;
}

function renderMoves() {
  const list = $('moves');
  list.replaceChildren();
  const blackFirst = state.start_side === 'black';
  let li = null;
  game.moves.forEach((text, i) => {
    const ply = i + 1;
    const blackMove = (i + (blackFirst ? 0 : 1)) % 2 === 0;
    if (!li || blackMove) {
      li = document.createElement('li');
      const number = document.createElement('span');
      number.className = 'number';
      number.textContent = `${Math.floor((i + (blackFirst ? 0 : 1)) / 2) + 1}.`;
      li.append(number);
      if (!blackMove) li.append(document.createElement('span'));
      list.append(li);
    }
    const span = document.createElement('span');
    const note = game.notes[i];
    span.textContent = text + (note && note.nag ? note.nag : '');
    span.dataset.ply = ply;
    span.className = 'move' + (ply === game.view ? ' current' : '') + (note && note.mark ? ' mark-' + markClass(note.mark) : '');
    if (note && note.comment) span.title = note.comment;
    span.addEventListener('click', () => showPly(ply));
    li.append(span);
  });
}

const RESULT_WORDS = { '1-0': 'Black wins', '0-1': 'White wins', '1/2-1/2': 'a draw' };
const gameEnd = () => (state.over ? { result: state.result, reason: state.reason } : game.end);

function renderResult() {
  const end = gameEnd();
  $('result').textContent = end ? `${end.result}: ${end.reason}` : '';
}

function showPly(ply) {
  game.view = Math.max(0, Math.min(game.moves.length, ply));
  picked = [];
  render();
}

// A move is entered by its squares in order: the start, then any of its
// landing squares; its end square alone is enough when only one move fits.
function matches(move, clicks) {
  if (move.squares[0] !== clicks[0]) return false;
  let at = 1;
  for (const square of clicks.slice(1)) {
    while (at < move.squares.length && move.squares[at] !== square) at++;
    if (at === move.squares.length) return false;
    at++;
  }
  return true;
}

const sameRoute = (move, clicks) => move.squares.length === clicks.length && move.squares.every((s, i) => s === clicks[i]);

function onSquare(square) {
  if (!state) return;
  if (!atEnd()) return say('This is an earlier position: click the last move in the list or press End to return.');
  if (over()) return say('The game is over: start a new one, or undo.');
  if (thinking || engineToMove()) return say(game.user === 'self' ? 'The engine plays both sides: press Pause to stop it.' : 'Quillbar is thinking: wait, or press Move now.');
  const legal = state.legal;
  const owns = legal.some((m) => m.squares[0] === square);
  if (owns) {
    picked = [square];
  } else if (picked.length) {
    const clicks = [...picked, square];
    // Landing squares clicked in turn name their route exactly, even when
    // a longer route passes the same squares.
    const exact = legal.find((m) => sameRoute(m, clicks));
    if (exact) return play(exact.text);
    const fits = legal.filter((m) => matches(m, clicks));
    const ending = fits.filter((m) => m.squares[m.squares.length - 1] === square);
    if (ending.length === 1) return play(ending[0].text);
    if (ending.length > 1) {
      say('Several jumps end there: click the landing squares in turn.');
      picked = [picked[0]];
    } else if (fits.length) {
      picked = clicks;  // a landing square on the way
    } else {
      say(`Not a legal move. Legal: ${legal.map((m) => m.text).join(' ')}`);
      picked = [];
    }
  } else {
    say(`Pick one of your pieces that can move: ${legal.map((m) => m.text).join(' ')}`);
  }
  render();
}

async function play(text) {
  const side = state.side;
  addMove(text);
  if (clock) clock.moved(side);
  shown = null;
  $('claim').textContent = '';
  clearThinking();
  say(`You played ${text}.`);
  await refresh();
}

// Asks a yes/no question in the bar above the board.
function confirmFirst(question, yes) {
  if (confirmAnswer) confirmAnswer(false);
  $('confirm-text').textContent = question;
  $('confirm-yes').textContent = yes;
  $('confirm').hidden = false;
  return new Promise((resolve) => {
    confirmAnswer = (answer) => {
      confirmAnswer = null;
      $('confirm').hidden = true;
      resolve(answer);
    };
  });
}

const inProgress = () => game.moves.length > 0 && !over();

async function startGame(user, { fen = '', moves = [], ask = true } = {}) {
  if (ask && inProgress() && !(await confirmFirst('Start a new game? The game in progress will be lost.', 'Discard it and start'))) return;
  await stopThinking();
  await stopReview();
  game = { ...newGame(user, fen, moves), level: chosenLevel() };
  clock = $('time-mode').value === 'clock' && user !== 'free' ? newClock() : null;
  board.setFlipped(user === 'black');  // the player's own men at the bottom
  shown = null;
  clearAnalysis();
  clearThinking();
  clearReview();
  $('claim').textContent = '';
  history.replaceState(null, '', '/');
  if (!gameId && user !== 'free') say(`No engine for this page: ${engineProblem}. Two-player games, FEN and PDN still work.`, true);
  else say(user === 'self' ? 'The engine plays itself: Pause holds it, and you can look back through the moves meanwhile.'
    : user === 'free' ? 'Both sides are yours.' : `You play ${sideName(user)}.`);
  await refresh();
}

function newClock() {
  const minutes = Number($('clock-minutes').value), increment = Number($('clock-increment').value);
  const ok = minutes >= 0.5 && minutes <= 180 && increment >= 0 && increment <= 60;
  if (!ok) say('A clock needs 0.5 to 180 minutes and 0 to 60 seconds a move: 5 + 3 it is.', true);
  return ok ? new GameClock(minutes, increment) : new GameClock(5, 3);
}

async function stopThinking() {
  if (!thinking || !gameId) return;
  thinking = null;
  await api(`/api/games/${gameId}/stop`, {}).catch(() => {});
}

async function undo() {
  if (!game.moves.length) return say('Nothing to take back.');
  await stopThinking();
  // Against the engine, back to the player's own turn.
  do {
    game.redo.push(game.moves.pop());
  } while (game.moves.length && againstEngine() && sideAfter(game.moves.length) !== game.user);
  game.scores.length = game.moves.length + 1;
  game.notes.length = game.moves.length;
  game.view = game.moves.length;
  game.end = null;
  game.newGame = true;
  if (game.user === 'self') game.paused = true;  // so the engine does not play on at once
  shown = null;
  $('claim').textContent = '';
  clearThinking();
  say('Move taken back.');
  await refresh();
}

// Plays the taken-back moves again: against the engine, the player's move
// and the engine's reply.
async function redo() {
  if (!game.redo.length) return;
  await stopThinking();
  const before = { moves: [...game.moves], redo: [...game.redo] };
  do {
    const text = game.redo.pop();
    game.moves.push(text);
    game.scores.push(null);
    game.notes.push(null);
  } while (game.redo.length && againstEngine() && sideAfter(game.moves.length) !== game.user);
  game.view = game.moves.length;
  shown = null;
  if (!(await refresh())) {
    Object.assign(game, before, { view: before.moves.length, redo: [] });
    game.scores.length = game.moves.length + 1;
    game.notes.length = game.moves.length;
    say('That move cannot be played again here.', true);
    await refresh();
  }
}

async function offerDraw() {
  if (over()) return;
  if (!againstEngine()) {
    game.end = { result: '1/2-1/2', reason: 'draw agreed' };
    await stopThinking();
    return refresh();
  }
  if (thinking) return say('Quillbar is thinking: offer the draw when it has moved.');
  say('Quillbar considers your offer…');
  try {
    const answer = await analysePosition(game.moves.length, Math.min(HINT_TIME, moveTime()));
    const best = answer.moves[0].score;
    const own = state.side === engineSide() ? best : -best;
    if (own <= DRAW_ACCEPT) {
      game.end = { result: '1/2-1/2', reason: 'draw agreed' };
      say('Quillbar accepts the draw.');
      return refresh();
    }
    say(`Quillbar declines: it thinks it stands better (${describe(own)} for it). Play on.`);
  } catch (e) {
    say(`No answer to the offer: ${e.message}`, true);
  }
}

async function resign() {
  if (over()) return;
  const loser = againstEngine() ? game.user : state.side;
  if (!(await confirmFirst(`Resign this game as ${sideName(loser)}?`, 'Resign'))) return;
  await stopThinking();
  game.end = { result: loser === 'black' ? '0-1' : '1-0', reason: `${sideName(loser)} resigns` };
  say(`${sideName(loser)} resigns.`);
  await refresh();
}

function tickClocks() {
  if (!clock || !clock.running || !state) return;
  const side = clock.running;
  if (clock.flagged(side)) {
    clock.stop();
    game.end = { result: side === 'black' ? '0-1' : '1-0', reason: `${sideName(side)} ran out of time` };
    stopThinking().then(refresh);
  }
  renderClocks();
}

// ---- Analysis and hints.

function analysePosition(ply, seconds) {
  if (!gameId) return Promise.reject(new Error(`no engine for this page: ${engineProblem}`));
  return api(`/api/games/${gameId}/analyse`, { fen: game.fen, moves: game.moves.slice(0, ply), time: seconds });
}

function clearAnalysis() {
  $('analysis').tBodies[0].replaceChildren();
  $('analysis-text').textContent = '';
  $('a-score-head').textContent = 'Score';
}

async function analyse() {
  if (thinking) return say('Quillbar is thinking: wait, or press Move now.');
  clearAnalysis();
  say('Analysing…');
  const ply = game.view;
  try {
    const answer = await analysePosition(ply, moveTime());
    const side = answer.side;
    $('a-score-head').textContent = `Score for ${sideName(side)} (to move)`;
    const body = $('analysis').tBodies[0];
    for (const m of answer.moves) {
      const row = body.insertRow();
      row.className = m.best ? 'best' : m.good ? 'good' : '';
      row.insertCell().textContent = m.text;
      row.insertCell().textContent = m.words || describe(m.score);
      row.insertCell().textContent = m.best ? 'best' : m.good ? 'good' : '';
    }
    const good = answer.moves.filter((m) => m.good);
    const best = answer.moves.filter((m) => m.best);
    shown = { fen: state.positions[ply].fen, routes: best.map((m) => m.squares), good: good.flatMap((m) => [m.squares[0], m.squares[m.squares.length - 1]]) };
    $('analysis-text').textContent = (answer.verdict ? `Endgame databases: ${answer.verdict}. ` : '') +
      (answer.line ? `Engine line: ${answer.line}` : '');
    say('Analysis done: the best move is the arrow, good moves are marked on the board.');
  } catch (e) {
    say(`Analysis failed: ${e.message}`, true);
  }
  render();
}

async function hint() {
  if (thinking) return say('Quillbar is thinking: wait for its move.');
  if (!atEnd()) showPly(game.moves.length);
  say('Looking for a good move…');
  try {
    const answer = await analysePosition(game.moves.length, Math.min(HINT_TIME, moveTime()));
    const best = answer.moves[0];
    shown = { fen: state.positions[game.moves.length].fen, routes: [best.squares], good: [] };
    say(`Hint: ${best.text} (${best.words || describe(best.score)} for ${sideName(answer.side)}).`);
  } catch (e) {
    say(`No hint: ${e.message}`, true);
  }
  render();
}

// ---- Review.

// A new game ends the review of the old one.
async function stopReview() {
  if (!reviewing || !gameId) return;
  reviewing = null;
  await api(`/api/games/${gameId}/stop`, {}).catch(() => {});
}

function clearReview() {
  reviewing = null;
  $('review-progress').hidden = true;
  $('review-stop').hidden = true;
  $('review-summary').replaceChildren();
}

async function review() {
  if (thinking) return say('Quillbar is thinking: review when it has moved, or press Move now.');
  const seconds = Number($('review-time').value);
  // An engine started for the review may take a few seconds to load.
  $('review').disabled = true;
  say(`Starting the review of ${game.moves.length} moves…`);
  const reviewed = game;
  try {
    const answer = await api(`/api/games/${gameId}/review`, { fen: game.fen, moves: game.moves, time: seconds });
    // A new game came while the review's engine started: it has no use now.
    if (game !== reviewed) return void api(`/api/games/${gameId}/stop`, {}).catch(() => {});
    reviewing = { done: 0, total: answer.total };
    $('review-progress').hidden = false;
    $('review-progress').value = 0;
    $('review-stop').hidden = false;
    $('review-summary').replaceChildren();
    say(`Reviewing ${game.moves.length} moves at ${seconds} s a position…`);
    renderButtons();
  } catch (e) {
    say(`The review cannot start: ${e.message}`, true);
    renderButtons();
  }
}

function onReviewProgress(progress) {
  if (!reviewing) return;
  reviewing = progress;
  $('review-progress').value = progress.total ? progress.done / progress.total : 0;
  say(`Reviewing: ${progress.done} of ${progress.total} positions…`);
}

function onReviewed(result) {
  if (!reviewing) return;
  clearReview();
  for (const p of result.plies) {
    if (p.ply > game.moves.length || game.moves[p.ply - 1] !== p.move) continue;  // the game changed meanwhile
    game.notes[p.ply - 1] = reviewNote(p, describe);
    game.scores[p.ply] = blackView(p.side, p.after);
    if (p.ply === 1) game.scores[0] = blackView(p.side, p.before);
  }
  $('review-summary').replaceChildren(reviewSummary(result.plies));
  const judged = result.plies.length;
  say(result.stopped ? `Review stopped after ${judged} move${judged === 1 ? '' : 's'}.` : 'Review done: marks are in the move list and on the graph; Save PDN keeps them.');
  render();
  saveGame(game, clock);
  think();
}

// ---- FEN, PDN and links.

async function setFen() {
  const fen = $('fen').value.trim();
  try {
    await api('/api/state', { fen, moves: [] });
  } catch (e) {
    return say(e.message, true);
  }
  await startGame('free', { fen, ask: false });
  say('Position set up: both sides are yours. Analyse it, or play on from here as Black or White.');
}

async function copyText(text, what, box) {
  try {
    await navigator.clipboard.writeText(text);
    say(`${what} copied.`);
  } catch {
    box.select();
    say(`Select and copy the ${what.toLowerCase()} above.`);
  }
}

function playerNames() {
  const players = { black: 'Player', white: 'Player' };
  if (game.user === 'black') players.white = 'Quillbar';
  else if (game.user === 'white') players.black = 'Quillbar';
  else if (game.user === 'self') players.black = players.white = 'Quillbar';
  return players;
}

async function savePdn() {
  const players = playerNames();
  const end = state.over ? state.result : game.end ? game.end.result : '*';
  const date = new Date().toISOString().slice(0, 10).replaceAll('-', '.');
  const notes = game.notes.map((n) => (n && (n.nag || n.comment) ? { nag: n.nag || '', comment: n.comment || '' } : null));
  try {
    const { pdn } = await api('/api/pdn/write', {
      fen: game.fen, moves: game.moves, result: end,
      tags: [['Event', 'Quillbar game'], ['Date', date], ['Black', players.black], ['White', players.white]],
      ...(notes.some(Boolean) ? { notes } : {}),
    });
    $('pdn').value = pdn;
    const link = $('pdn-download');
    URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(new Blob([pdn], { type: 'text/plain' }));
    link.hidden = false;
    say('The game is in the box below as PDN.');
  } catch (e) {
    say(e.message, true);
  }
}

async function loadPdn(text) {
  try {
    const g = await api('/api/pdn/read', { pdn: text });
    const standard = g.fen === 'B:W21-32:B1-12';
    await startGame('free', { fen: standard ? '' : g.fen, moves: g.moves, ask: false });
    (g.notes || []).forEach((n, i) => { if (n && i < game.notes.length) game.notes[i] = noteFromPdn(n); });
    if (g.result !== '*' && !state.over) game.end = { result: g.result, reason: 'as recorded' };
    render();
    saveGame(game, clock);
    say(`Loaded ${g.moves.length} moves${g.tags.Event ? ' of ' + g.tags.Event : ''}. Click a move to see its position, review the game, or play on from any move.`);
  } catch (e) {
    say(`Cannot load the PDN: ${e.message}`, true);
  }
}

async function shareLink() {
  const link = gameLink(game);
  $('share-link').hidden = false;
  $('share-link').value = link;
  await copyText(link, 'Link', $('share-link'));
}

// Play on against the engine from the shown position, keeping the moves
// that led there.
function continueAs(user) {
  startGame(user, { fen: game.fen, moves: game.moves.slice(0, game.view), ask: false });
}

// ---- Levels and settings.

function chosenLevel() {
  const value = $('level').value;
  return value ? Number(value) : null;
}

function showLevels(levels) {
  const select = $('level');
  select.replaceChildren();
  for (const level of levels) select.add(new Option(`${level.number}. ${level.name}`, level.number));
  if (!levels.length) select.add(new Option('Full strength', ''));
  select.value = levels.length ? String(levels[levels.length - 1].number) : '';
  describeLevel();
}

function describeLevel() {
  const level = settings.levels.find((l) => String(l.number) === $('level').value);
  $('level-about').textContent = level ? level.about : '';
}

function onLevelChange() {
  describeLevel();
  game.level = chosenLevel();
  saveGame(game, clock);
}

function onTimeModeChange() {
  const clockMode = $('time-mode').value === 'clock';
  $('move-time-row').hidden = clockMode;
  $('clock-row').hidden = !clockMode;
  if (clockMode !== Boolean(clock)) say(clockMode ? 'The clock starts with the next new game.' : 'Seconds a move apply from the next new game.');
}

// ---- The position editor.

async function openSetup() {
  await stopThinking();
  const container = $('editor');
  let editor = null;
  // While the editor is open it replaces the board and the game's controls.
  const gameParts = [$('board-area'), $('turn'), $('claim'), document.querySelector('#left .buttons')];
  const close = () => { editor.close(); container.hidden = true; gameParts.forEach((e) => { e.hidden = false; }); };
  gameParts.forEach((e) => { e.hidden = true; });
  container.hidden = false;
  editor = openEditor(container, {
    fen: state.positions[game.view].fen,
    flipped: board.flipped,
    onPlay: ({ fen, side }) => { close(); startGame(side, { fen, ask: false }); },
    onAnalyse: async ({ fen }) => { close(); await startGame('free', { fen, ask: false }); analyse(); },
    onCancel: close,
    onError: (text) => say(text, true),
  });
  say('Set up the position: pick a piece, then click or drag across squares.');
}

function onKey(e) {
  if (e.target.closest('input, textarea, select') || e.altKey || e.ctrlKey || e.metaKey) return;
  const moves = { ArrowLeft: game.view - 1, ArrowRight: game.view + 1, Home: 0, End: game.moves.length }[e.key];
  if (moves === undefined || !state) return;
  e.preventDefault();
  showPly(moves);
}

// ---- Wiring.

const board = new Board($('board'), $('arrows'), onSquare);
$('new-black').onclick = () => startGame('black');
$('new-white').onclick = () => startGame('white');
$('new-self').onclick = () => startGame('self');
$('new-free').onclick = () => startGame('free');
$('continue-black').onclick = () => continueAs('black');
$('continue-white').onclick = () => continueAs('white');
$('confirm-yes').onclick = () => confirmAnswer && confirmAnswer(true);
$('confirm-no').onclick = () => confirmAnswer && confirmAnswer(false);
$('flip').onclick = () => { board.flip(); render(); };
$('undo').onclick = undo;
$('redo').onclick = redo;
$('hint').onclick = hint;
$('move-now').onclick = () => {
  if (!thinking) return think();  // after a failed engine: a fresh one tries
  api(`/api/games/${gameId}/stop`, {}).catch((e) => say(e.message, true));
};
$('pause').onclick = async () => {
  game.paused = !game.paused;
  if (game.paused) await stopThinking();
  say(game.paused ? 'Paused: press Resume to let the engine play on.' : 'The engine plays on.');
  await refresh();
};
$('draw').onclick = offerDraw;
$('resign').onclick = resign;
$('analyse').onclick = analyse;
$('review').onclick = review;
$('review-stop').onclick = () => api(`/api/games/${gameId}/stop`, {}).catch((e) => say(e.message, true));
$('set-fen').onclick = setFen;
$('copy-fen').onclick = () => copyText(state.positions[game.view].fen, 'FEN', $('fen'));
$('share').onclick = shareLink;
$('save-pdn').onclick = savePdn;
$('load-pdn').onclick = () => loadPdn($('pdn').value);
$('pdn-file').onchange = async (e) => { const f = e.target.files[0]; if (f) loadPdn(await f.text()); };
$('time').onchange = checkMoveTime;
$('time-mode').onchange = onTimeModeChange;
$('level').onchange = onLevelChange;
$('setup').onclick = openSetup;
$('sound').onchange = () => sound.setSoundOn($('sound').checked);
document.addEventListener('keydown', onKey);
window.addEventListener('pagehide', () => saveGame(game, clock));  // the clocks as they stand
setInterval(() => { if (thinking) showThinking(); tickClocks(); }, CLOCK_TICK_MS);

// The game comes back from a link first, else from the browser's storage,
// else a new game as Black.
async function restore() {
  const linked = gameFromLink(location.hash);
  if (linked) {
    await startGame('free', { ...linked, ask: false });
    if (!state) return startGame('black', { ask: false });
    return say('The game from the link: both sides are yours; play on from here as Black or White, or review it.');
  }
  const saved = savedGame();
  if (!saved) return startGame('black', { ask: false });
  game = saved;
  clock = saved.clock ? GameClock.from(saved.clock) : null;
  if (clock) $('time-mode').value = 'clock';
  onTimeModeChange();
  if (game.level) $('level').value = String(game.level);
  describeLevel();
  board.setFlipped(game.user === 'black');
  game.newGame = true;
  if (!(await refresh())) return startGame('black', { ask: false });
  say(game.moves.length ? 'Your game is back where you left it.' : `You play ${sideName(game.user)}.`);
}

// What the engine lacks of its data (its weights, its book), as the server
// found at its start: the player should know why the engine plays weakly.
function showEngineLacks(lacks) {
  const note = $('engine-lacks');
  note.textContent = lacks.map((lack) => `The engine ${lack}.`).join(' ');
  note.hidden = !lacks.length;
}

(async () => {
  $('sound').checked = sound.soundOn();
  try {
    settings = { ...settings, ...(await api('/api/settings')) };
    $('time').value = settings.time;
  } catch { /* keep the defaults */ }
  showLevels(settings.levels || []);
  showEngineLacks(settings.engine_lacks || []);
  await openEngine();
  await restore();
})();
