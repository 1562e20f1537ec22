// The page's side of the 6-piece endgame tables (six_piece_tables.js in the
// worker): where the site has them, a line under the engine's note offers
// them with their size, shows the download's progress, and once they are in
// use offers to remove them again.
const MB = 1e6;

function panel() {
  let div = document.getElementById('tables6');
  if (!div) {
    div = document.createElement('div');
    div.id = 'tables6';
    div.className = 'note';
    document.getElementById('engine-note').after(div);
  }
  return div;
}

function megabytes(bytes) {
  return `${(bytes / MB).toFixed(1)} MB`;
}

function show(words, buttonText, onClick, progress) {
  const div = panel();
  div.replaceChildren(words);
  if (progress) {
    const bar = document.createElement('progress');
    bar.max = progress.total;
    bar.value = progress.done;
    div.append(' ', bar);
  }
  if (buttonText) {
    const button = document.createElement('button');
    button.id = 'tables6-button';
    button.textContent = buttonText;
    button.onclick = () => {
      button.disabled = true;
      onClick();
    };
    div.append(' ', button);
  }
}

// `state`: { offered, present, size, failed? } or { progress: { done, total } };
// `ask` sends 'add' or 'remove' to the worker.
export function showSixPieceTables(state, ask) {
  if (state.progress) {
    const { done, total } = state.progress;
    return show(`Downloading the 6-piece endgame tables: ${megabytes(done)} of ${megabytes(total)}…`, null, null,
      state.progress);
  }
  if (!state.offered) return;
  const add = () => ask('add');
  if (state.failed) return show(`The 6-piece tables did not download (${state.failed}).`, `Try again (${megabytes(state.size)})`, add);
  if (state.present) {
    return show(`6-piece endgame tables: in use, ${megabytes(state.size)} kept in this browser.`, 'Remove them',
      () => ask('remove'));
  }
  show('6-piece endgame tables: with them the engine knows the result of every position of up to 6 pieces.',
    `Add them (${megabytes(state.size)})`, add);
}
