// The statistics every search thread counts for the reports, declared once:
// the per-thread counters, their reset, their sum and the report's fields
// all come from the list below, so a new statistic is one line of it.
#pragma once

#include <atomic>
#include <cstdint>

namespace qb {

// When a statistic starts again from zero.
enum class CountedFor { MOVE, ITERATION };

// X(name, counted for, label): a statistic with a label ends the log line
// of every iteration as ", label value"; one without is shown the line's
// own way, or only through the others.
#define QB_SEARCH_STATISTICS(X)                                          \
  X(nodes, CountedFor::MOVE, nullptr)           /* children visited */   \
  X(leaves, CountedFor::ITERATION, nullptr)     /* terminal returns */   \
  X(leaf_plies, CountedFor::ITERATION, nullptr) /* sum of their plies */ \
  X(db_probes, CountedFor::MOVE, "db")          /* endgame database lookups */

// A counter written by its own thread only and read by the main thread for
// reports; a relaxed load and store is an ordinary increment.
struct ThreadCounter {
  std::atomic<uint64_t> value{0};
  void add(uint64_t n) { value.store(value.load(std::memory_order_relaxed) + n, std::memory_order_relaxed); }
  uint64_t get() const { return value.load(std::memory_order_relaxed); }
  void reset() { value.store(0, std::memory_order_relaxed); }
};

// One thread's counters, in the order of the list.
struct ThreadCounters {
#define QB_THREAD_COUNTER(name, counted_for, label) ThreadCounter name;
  QB_SEARCH_STATISTICS(QB_THREAD_COUNTER)
#undef QB_THREAD_COUNTER
};

// The counters of all threads in use, summed.
struct SearchTotals {
#define QB_TOTAL(name, counted_for, label) uint64_t name = 0;
  QB_SEARCH_STATISTICS(QB_TOTAL)
#undef QB_TOTAL
};

// Zeroes the counters that start again at each `scope`.
inline void reset_counters(ThreadCounters& c, CountedFor scope) {
#define QB_RESET(name, counted_for, label) \
  if (counted_for == scope) c.name.reset();
  QB_SEARCH_STATISTICS(QB_RESET)
#undef QB_RESET
}

inline void add_counters(SearchTotals& sum, const ThreadCounters& c) {
#define QB_ADD(name, counted_for, label) sum.name += c.name.get();
  QB_SEARCH_STATISTICS(QB_ADD)
#undef QB_ADD
}

}  // namespace qb
