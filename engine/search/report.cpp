/*
 * Builds everything the search reports from the per-thread counters, which current_report sums and
 * turns into averages and a speed. That report feeds the host's progress line and the log line of
 * each completed iteration. The log also gets a text board diagram at the start of a search. The
 * principal variation is never stored on its own: walk_pv rebuilds it by following the best-move
 * index of each table entry. pv_text turns that walk into move text, and pin_pv uses the same walk
 * to pin the entries so they survive later searches.
 */
#include "search/report.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/movegen.h"
#include "board/movetext.h"
#include "interface/base/host_text.h"
#include "interface/base/log.h"
#include "search/search_state.h"
#include "search/time_control.h"
#include "search/tt.h"

namespace qb {

namespace {

constexpr std::size_t LABELLED_TEXT_SIZE = 256;

// ", label value" for every labelled statistic, in the list's order.
const char* labelled_totals_text(char (&out)[LABELLED_TEXT_SIZE], const SearchTotals& totals) {
  std::size_t used = 0;
  out[0] = '\0';
  auto append = [&](const char* label, uint64_t value) {
    // If snprintf truncates, it returns the length it would have written, so `used` can pass the
    // buffer size. This check then drops every later statistic. Statistics with a null label are
    // skipped.
    if (!label || used >= sizeof out) return;
    int n = std::snprintf(out + used, sizeof out - used, ", %s %" PRIu64, label, value);
    if (n > 0) used += std::size_t(n);
  };
// Each statistic listed in QB_SEARCH_STATISTICS expands to one append call, so the text follows
// the list's order.
#define QB_LABELLED(name, counted_for, label) append(label, totals.name);
  QB_SEARCH_STATISTICS(QB_LABELLED)
#undef QB_LABELLED
  return out;
}

// Follows the best moves the table holds, from `first` with the opponent of
// `side` to move. At every entry it may use, `on_entry` sees it; for every
// move it then follows, `on_move` sees the move. The walk ends at a missing
// entry, a cycle, an inexact entry (when asked), a position without moves
// or an index beyond the move count.
template <class OnEntry, class OnMove>
void walk_pv(Side side, const Position& first, bool exact_only, int steps, OnEntry on_entry, OnMove on_move) {
  // At most PV_PIN_STEPS steps run and each adds one key, so this array cannot overflow.
  HashKey seen[PV_PIN_STEPS];
  int seen_count = 0;
  Position current = first;
  // `first` is the position after the root move, so the opponent of `side` moves first in the
  // walk.
  Side mover = opponent_of(side);
  for (int step = 0; step < std::min(steps, PV_PIN_STEPS); ++step) {
    HashKey key = hash_key(current, mover);
    HashProbe probe;
    if (!tt_probe(key, probe)) return;
    if (exact_only && probe.entry.bound() != BOUND_EXACT) return;
    // A key already seen means the line loops back, and following it would repeat forever. Both
    // halves of the key must match.
    for (int i = 0; i < seen_count; ++i)
      if (seen[i].low == key.low && seen[i].high == key.high) return;
    seen[seen_count++] = key;
    on_entry(key, probe);
    MoveList list;
    int count = generate_moves(current, list, mover);
    int index = probe.entry.move_index();
    // The stored index refers to the generator's order for this position; an index past the list
    // has no move to follow.
    if (index >= count) return;
    on_move(current, list.moves[index]);
    current = list.moves[index];
    mover = opponent_of(mover);
  }
}

}  // namespace

SearchReport current_report() {
  SearchReport r;
  static_cast<SearchTotals&>(r) = sum_thread_counters();
  // With no leaves yet, the average is 0 rather than a division by zero.
  r.average_leaf_depth = r.leaves ? float(r.leaf_plies) / float(r.leaves) : 0.0f;
  r.selective_depth = g_search.selective_depth.load(std::memory_order_relaxed);
  r.elapsed = elapsed_seconds();
  // Nodes over milliseconds gives thousands of nodes per second: 1,180,000 nodes in 0.4 s give
  // 2950.
  r.knps = double(r.nodes) / (r.elapsed * 1000);
  return r;
}

void write_progress(char* status, const char* sign, int value, Plies depth, const char* pv) {
  if (!status) return;
  SearchReport r = current_report();
  write_host_text(status, "value%s%d,  depth %d/%.1f/%d,  %.1fs,  %.0f kN/s,  %s", sign, value, depth,
                  double(r.average_leaf_depth), r.selective_depth, r.elapsed, r.knps, pv);
}

void log_best_move(const Position& root, const Position& best, int value, Plies depth) {
  SearchReport r = current_report();
  char move[MOVE_TEXT_SIZE];
  char labelled[LABELLED_TEXT_SIZE];
  log_printf("best %s, value %d, depth %d/%.1f/%d, nodes %" PRId64 ", time %.2f, %.0f kN/s%s\n",
             move_text(move, root, best), value, depth, double(r.average_leaf_depth), r.selective_depth,
             int64_t(r.nodes), r.elapsed, r.knps, labelled_totals_text(labelled, r));
}

std::string board_diagram(const Position& p) {
  std::string text = "\n\n";
  // Squares run from 32 down to 1, four per row, giving eight rows.
  for (int square = 32; square >= 1; --square) {
    // Rows beginning at 32, 24, 16 and 8 get a leading space so the playable squares alternate
    // like a real board.
    if (square % 8 == 0) text += ' ';  // rows starting at 32, 24, 16, 8 sit one place right
    uint32_t bit = 1u << (square - 1);
    char c = '-';
    if (p.pieces[BLACK] & bit) c = (p.kings & bit) ? 'B' : 'b';
    else if (p.pieces[WHITE] & bit) c = (p.kings & bit) ? 'W' : 'w';
    text += c;
    text += ' ';
    // Squares 29, 25, …, 1 end their rows: (29 - 1) % 4 == 0.
    if ((square - 1) % 4 == 0) text += '\n';
  }
  return text + "\n";
}

void log_search_start(const Position& root, Side side) {
  log_text(board_diagram(root).c_str());
  log_position(root, side);
}

void pv_text(char* out, Side side, const Position& root, const Position& first, bool exact_only, int length) {
  char move[MOVE_TEXT_SIZE];
  // The root move comes first, as text from `root` to `first`; the walk adds at most PV_TEXT_MOVES
  // more.
  int used = std::snprintf(out, PV_TEXT_SIZE, "pv %s", move_text(move, root, first));
  walk_pv(
      side, first, exact_only, std::min(length, PV_TEXT_MOVES), [](HashKey, const HashProbe&) {},
      [&](const Position& from, const Position& to) {
        // Once a move's text is truncated, `used` reaches the size and no later move is written.
        if (used < PV_TEXT_SIZE)
          used += std::snprintf(out + used, PV_TEXT_SIZE - used, " %s", move_text(move, from, to));
      });
}

void pin_pv(Side side, const Position& first, bool exact_only, int length, PvKeySet* keys) {
  walk_pv(
      side, first, exact_only, std::min(length, PV_PIN_STEPS),
      [&](HashKey key, const HashProbe& probe) {
        // Entries that are already pinned are skipped, so `keys` gets only entries this walk
        // pinned, recorded as the probe saw them before pinning. emplace keeps the first record
        // when two keys share a high word.
        if (probe.entry.pinned()) return;
        tt_pin_in_place(key, probe);
        if (keys)
          keys->emplace(key.high,
                        PvRecord{probe.entry.check, probe.entry.data, probe.entry.age, key.low, key.high});
      },
      [](const Position&, const Position&) {});
}

}  // namespace qb
