// Move sounds, synthesised with the Web Audio API (no sound files):
//
//   playSound('move')     a single short wooden knock
//   playSound('capture')  two quick, lower knocks
//   setSoundOn(on)        switch sound on or off; kept in the browser's
//                         storage, so the choice survives a reload
//   soundOn()             the current choice (on unless switched off)
//
// Browsers start audio only after the player has touched the page, so the
// first click or key press anywhere unlocks it; a sound asked for before
// that (an engine's first move) is silent. Where audio is unavailable or
// storage is blocked every call quietly does nothing.

const STORAGE_KEY = 'quillbar.sound';
const KNOCKS = {
  move: [{ at: 0, pitch: 640, length: 0.07 }],
  capture: [{ at: 0, pitch: 520, length: 0.07 }, { at: 0.09, pitch: 380, length: 0.11 }],
};
const VOLUME = 0.35;

let context = null;

function audio() {
  if (!context) {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return null;
    try { context = new Context(); } catch { return null; }
  }
  if (context.state === 'suspended') context.resume().catch(() => {});
  return context;
}

function unlock() {
  if (soundOn()) audio();
}
for (const event of ['pointerdown', 'keydown']) document.addEventListener(event, unlock, { capture: true, once: true });

export function soundOn() {
  try { return localStorage.getItem(STORAGE_KEY) !== 'off'; } catch { return true; }
}

export function setSoundOn(on) {
  try { localStorage.setItem(STORAGE_KEY, on ? 'on' : 'off'); } catch { /* the choice lasts this page only */ }
  if (on) audio();
}

// A knock: a tone that falls in pitch and dies away fast, over a click of
// noise, which together sound like a piece set down on a wooden board.
function knock(ctx, { at, pitch, length }) {
  const start = ctx.currentTime + at;
  const tone = ctx.createOscillator();
  tone.type = 'triangle';
  tone.frequency.setValueAtTime(pitch, start);
  tone.frequency.exponentialRampToValueAtTime(pitch * 0.6, start + length);
  const envelope = ctx.createGain();
  envelope.gain.setValueAtTime(VOLUME, start);
  envelope.gain.exponentialRampToValueAtTime(0.001, start + length);
  tone.connect(envelope).connect(ctx.destination);
  tone.start(start);
  tone.stop(start + length);

  const click = ctx.createBufferSource();
  const samples = Math.floor(ctx.sampleRate * 0.012);
  click.buffer = ctx.createBuffer(1, samples, ctx.sampleRate);
  const data = click.buffer.getChannelData(0);
  for (let i = 0; i < samples; i++) data[i] = (Math.random() * 2 - 1) * (1 - i / samples) * VOLUME;
  click.connect(ctx.destination);
  click.start(start);
}

export function playSound(kind) {
  if (!soundOn() || !KNOCKS[kind]) return;
  try {
    const ctx = audio();
    if (!ctx || ctx.state !== 'running') return;
    for (const k of KNOCKS[kind]) knock(ctx, k);
  } catch { /* no sound is better than a broken page */ }
}
