/*
 * Rates how well the side to move can hold a position the database calls drawn, by searching to a
 * fixed depth only the moves whose results the database still calls drawn. Leaves and repeated
 * placements are valued by material_score, and the values and ratings pass up through the
 * recursion. A return of -1 means no legal move or time used up, which also sets limits.abandoned.
 * At ply 1 each kept move is written to records.
 */
#include "endgame/drawn_analysis.h"

#include <algorithm>

#include "board/bitops.h"
#include "board/movegen.h"
#include "endgame/databases.h"
#include "endgame/resolve.h"
#include "game/history.h"
#include "game/score.h"
#include "platform/platform.h"

namespace qb {

namespace {

constexpr int KING_VALUE = 130;
constexpr int MAN_VALUE = 100;
constexpr float REPEATED_RATING = 0.998f;
constexpr int REPEATS_THAT_END_A_LINE = 2;

bool better_for(Side side, int v, int best) { return side == BLACK ? v > best : v < best; }

bool time_is_up(DrawLimits& limits) {
  if (platform::process_clock_ms() - limits.start_ms < limits.time_limit_ms) return false;
  limits.abandoned = true;
  return true;
}

}  // namespace

int material_score(const Position& p, int root_pieces) {
  const int s = (pop_count(p.kings_of(BLACK)) - pop_count(p.kings_of(WHITE))) * KING_VALUE +
                (pop_count(p.men(BLACK)) - pop_count(p.men(WHITE))) * MAN_VALUE;
  const int pieces = pop_count(p.occupied());
  // Trades move the score toward zero by one per piece gone since the root: a man up with 10
  // pieces at the root and 8 now gives 100 - 2 = 98, and a man down gives -98.
  if (s > 0) return s + (pieces - root_pieces);
  if (s < 0) return s + (root_pieces - pieces);
  return 0;
}

float drawing_chances(const SearchNode& node, int ply, int depth, DrawRecord* records, int* record_count,
                      int* value, DrawLimits& limits) {
  const Position pos = node.position();
  const Side side = node.side;
  const bool capture = has_capture(pos, side);
  MoveList list;
  const int count = capture ? generate_captures(pos, list, side) : generate_noncaptures(pos, list, side);
  if (count == 0) return -1.0f;

  float lowest = ply == 1 ? 2.0f : 1.0f;
  float highest = 0.0f;
  int best = black_view(side, -MATE);  // worse for the mover than any material score
  bool leaf_seen = false;
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    if (time_is_up(limits)) return -1.0f;
    const Position& child = list.moves[i];
    // A move the database no longer calls drawn is skipped, so it counts in count but not in kept,
    // which lowers the share below.
    if (resolve_wld(g_wld, child, opponent_of(side)) != RESOLVE_DRAW) continue;
    if (ply == 1) move_text(records[kept].move, pos, child);

    // A quiet position at the depth limit ends the line; a capture pending for the reply carries
    // the search past the depth.
    if (ply >= depth && !has_capture(child, opponent_of(side))) {
      leaf_seen = true;
      best = material_score(child, limits.root_pieces);  // replaced, not compared
      ++kept;
      continue;
    }
    const SearchNode next = make_child(node, child, capture);
    float rating;
    int v;
    // A placement already seen twice before ends the line with a rating just under 1.
    if (repetition_count(next) >= REPEATS_THAT_END_A_LINE) {
      rating = REPEATED_RATING;
      v = material_score(child, limits.root_pieces);
    } else {
      rating = drawing_chances(next, ply + 1, depth, nullptr, nullptr, &v, limits);
      if (rating < 0) return -1.0f;
    }
    // A strictly better value resets both bounds to this move's rating; equal or worse moves only
    // widen them.
    if (better_for(side, v, best)) {
      best = v;
      lowest = highest = rating;
    } else {
      lowest = std::min(lowest, rating);
      highest = std::max(highest, rating);
    }
    if (ply == 1) {
      records[kept].rating = rating;
      records[kept].successor = child;
      records[kept].value = v;
    }
    ++kept;
  }
  *value = best;
  if (ply == 1) *record_count = kept;

  // Ahead (or level where the opponent moved last): the weakest of the
  // equally good drawing moves is passed up. Otherwise the share of moves
  // that keep the draw, scaled by the chances below.
  const bool ahead = side == BLACK ? best > 0 : best < 0;
  if (ahead || (best == 0 && ply % 2 == 1)) return lowest;
  const float share = float(kept) / float(count);
  // Leaf moves add no rating to lowest or highest, so once one is seen the share stands alone; on
  // this path, with no drawing move kept, the share is 0.
  return leaf_seen ? share : share * highest;
}

}  // namespace qb
