/*
 * Holds the one shared search state and the resets the drivers call, per move and per iteration,
 * plus the sum of all thread counters for reports.
 */
#include "search/search_state.h"

namespace qb {

SearchState g_search;

void reset_move_tables() {
  for (auto& h : g_search.history) h.store(HISTORY_START, std::memory_order_relaxed);
  // Only the main thread's killers are cleared here.
  for (Killer& k : g_search.threads[0].killers) k = Killer{0, 0};
  g_search.poll_counter = 0;
}

void reset_thread_counters() {
  // Only the threads in use are covered, so threads_in_use must be set first.
  for (int i = 0; i < g_search.threads_in_use; ++i) {
    reset_counters(g_search.threads[i], CountedFor::MOVE);
    g_search.threads[i].cancel.store(0, std::memory_order_relaxed);
  }
  // A new move also starts a new iteration's statistics.
  reset_iteration_statistics();
}

void reset_iteration_statistics() {
  g_search.selective_depth.store(0, std::memory_order_relaxed);
  for (int i = 0; i < g_search.threads_in_use; ++i) {
    reset_counters(g_search.threads[i], CountedFor::ITERATION);
  }
}

SearchTotals sum_thread_counters() {
  SearchTotals sum;
  for (int i = 0; i < g_search.threads_in_use; ++i) add_counters(sum, g_search.threads[i]);
  return sum;
}

}  // namespace qb
