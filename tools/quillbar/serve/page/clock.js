// A game clock for both sides: minutes each plus seconds added after every
// move. The side to move's time runs; the page asks `tick` how it stands.
export class GameClock {
  constructor(minutes, increment) {
    this.increment = increment;
    this.left = { black: minutes * 60000, white: minutes * 60000 };
    this.running = null;  // the side whose time runs
    this.since = 0;
  }

  static from(saved) {
    const clock = new GameClock(0, saved.increment);
    clock.left = { ...saved.left };
    return clock;
  }

  // What a reload needs: the time each side has now (a reload stops the clock).
  save() { return { increment: this.increment, left: { black: this.remaining('black'), white: this.remaining('white') } }; }

  start(side) {
    if (this.running === side) return;
    this.stop();
    this.running = side;
    this.since = performance.now();
  }

  stop() {
    if (!this.running) return;
    this.left[this.running] -= performance.now() - this.since;
    this.running = null;
  }

  // The mover's time stops and gains the increment.
  moved(side) {
    if (this.running === side) this.stop();
    this.left[side] += this.increment * 1000;
  }

  remaining(side) {
    const run = this.running === side ? performance.now() - this.since : 0;
    return Math.max(0, this.left[side] - run);
  }

  flagged(side) { return this.remaining(side) <= 0; }
}

export function clockText(ms) {
  const tenths = Math.floor(ms / 100);
  const minutes = Math.floor(tenths / 600), seconds = Math.floor(tenths / 10) % 60;
  const text = `${minutes}:${String(seconds).padStart(2, '0')}`;
  return ms < 10000 ? `${text}.${tenths % 10}` : text;
}
