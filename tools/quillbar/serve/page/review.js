// A review's findings as the page shows and saves them: each move's mark
// as a standard annotation ("?!", "?", "??") with a comment, and a summary
// of the marks per side.
const NAGS = { inaccuracy: '?!', mistake: '?', blunder: '??', 'lost the win': '??', 'lost the draw': '??' };
const MARK_OF_NAG = { '?!': 'inaccuracy', '?': 'mistake', '??': 'blunder' };
const SUMMARY_MARKS = ['inaccuracy', 'mistake', 'blunder', 'lost the win', 'lost the draw'];

// p: one reviewed move (see the server's review); describe words a score.
export function reviewNote(p, describe) {
  if (!p.mark) return null;
  const best = p.best ? `${p.best} was best, ` : '';
  const comment = `${p.mark}: ${best}${p.before_words || describe(p.before)} before, ${p.after_words || describe(p.after)} after`;
  return { mark: p.mark, nag: NAGS[p.mark] || '', comment };
}

// A note read back from a PDN: its annotation and comment as written.
export function noteFromPdn(n) {
  const comment = n.comment || '';
  const lost = ['lost the win', 'lost the draw'].find((m) => comment.startsWith(m));
  return { mark: lost || MARK_OF_NAG[n.nag] || null, nag: n.nag || '', comment };
}

export function reviewSummary(plies) {
  const table = document.createElement('table');
  const head = table.createTHead().insertRow();
  for (const text of ['', 'Black', 'White']) head.append(Object.assign(document.createElement('th'), { textContent: text }));
  const body = table.createTBody();
  for (const mark of SUMMARY_MARKS) {
    const count = (side) => plies.filter((p) => p.side === side && p.mark === mark).length;
    if (!count('black') && !count('white') && mark.startsWith('lost')) continue;
    const row = body.insertRow();
    row.insertCell().textContent = `${mark} ${NAGS[mark]}`;
    row.insertCell().textContent = count('black');
    row.insertCell().textContent = count('white');
  }
  return table;
}
