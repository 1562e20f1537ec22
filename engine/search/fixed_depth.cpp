/*
 * Runs the getmove driver's preparation and iterative deepening on one root with every time limit
 * set far beyond reach, so the requested depth rather than the clock ends the search; the result
 * gives the best move by index and position, with its value, depth and node count.
 */
#include "search/fixed_depth.h"

#include "board/movegen.h"
#include "game/history.h"
#include "interface/base/stop.h"
#include "search/search_root.h"
#include "search/search_state.h"
#include "search/tt.h"

namespace qb {

namespace {

constexpr double NO_TIME_LIMIT = 1e9;  // seconds

}  // namespace

void start_unhosted_searches(uint32_t hash_mb) {
  // Publishing null drops any host flag left over from an earlier hosted move.
  publish_stop_flag(nullptr);  // the search puts its own in place
  tt_free();
  tt_allocate(hash_mb);
}

FixedDepthResult search_fixed_depth(const FixedDepthRequest& request, const IterationDone& on_iteration) {
  MoveList moves;
  const int count = generate_moves(request.root, moves, request.side);
  FixedDepthResult result{count, 0, request.root, 0, 0, 0};
  // A root with no legal moves returns at once: best is the root itself, value and depth stay 0,
  // and the game history is neither cleared nor extended.
  if (count == 0) return result;
  if (!request.continues_game) game_history_clear();
  const SearchNode& root = prepare_search(request.root, request.side, NO_TIME_LIMIT, request.settings);
  // A forced move skips deepen but still follows prepare_search, so best_index, value and depth
  // stay 0 while the root joins the game.
  if (!(request.play_forced_move && count == 1)) {
    const DeepeningResult r =
        deepen(root, moves, count, DeepeningLimits{NO_TIME_LIMIT, NO_TIME_LIMIT, request.depth}, nullptr,
               on_iteration);
    result.best_index = r.best_index;
    result.value = r.value;
    result.depth = r.depth;
  }
  result.best = moves.moves[result.best_index];
  result.nodes = sum_thread_counters().nodes;
  return result;
}

}  // namespace qb
