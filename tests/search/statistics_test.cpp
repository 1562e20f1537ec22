/*
 * Checks how per-thread search counters are summed and reset, using every row that the
 * QB_SEARCH_STATISTICS list expands to. Each row pairs a thread counter with its total in
 * SearchTotals, through member pointers. SetUp fills threads 0 to 2 with distinct values while
 * only two threads count as in use. The tests then check that thread 2 is neither summed nor
 * reset, and that an iteration reset clears only rows marked ITERATION.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "search/search_state.h"
#include "search/statistics.h"

namespace {
using namespace qb;

// Every statistic of the list, so that one added to it is checked here too.
struct Statistic {
  const char* name;
  CountedFor counted_for;
  // Member pointers let one loop reach the same statistic in a thread's counters and in the
  // totals.
  ThreadCounter ThreadCounters::*counter;
  uint64_t SearchTotals::*total;
};
const Statistic STATISTICS[] = {
#define QB_ROW(name, counted_for, label) {#name, counted_for, &ThreadCounters::name, &SearchTotals::name},
    QB_SEARCH_STATISTICS(QB_ROW)
#undef QB_ROW
};

constexpr int THREADS_IN_USE = 2;
constexpr int IDLE_THREAD = 2;  // beyond those in use: never summed

// Distinct values per statistic and thread, so that a sum that mixes up
// fields or threads shows.
uint64_t value_of(std::size_t statistic, int thread) {
  // Statistic 3 of thread 1 gives 40 + 1000 = 1040. Values stay distinct while there are fewer
  // than 99 statistics.
  return (statistic + 1) * 10 + uint64_t(thread) * 1000;
}

class Statistics : public testing::Test {
 protected:
  void SetUp() override {
    saved_threads_in_use = g_search.threads_in_use;
    g_search.threads_in_use = THREADS_IN_USE;
    fill();
  }
  void TearDown() override {
    // Counting thread 2 as in use for a moment lets reset_thread_counters clear it too before the
    // saved count comes back.
    g_search.threads_in_use = IDLE_THREAD + 1;
    reset_thread_counters();
    g_search.threads_in_use = saved_threads_in_use;
  }
  static void fill() {
    for (std::size_t i = 0; i < std::size(STATISTICS); ++i) {
      for (int thread = 0; thread <= IDLE_THREAD; ++thread) {
        ThreadCounter& c = g_search.threads[thread].*STATISTICS[i].counter;
        // Resetting first makes the counter hold exactly value_of, whatever an earlier test left
        // in it.
        c.reset();
        c.add(value_of(i, thread));
      }
    }
  }
  static uint64_t read(int thread, const Statistic& s) { return (g_search.threads[thread].*s.counter).get(); }
  int saved_threads_in_use = 1;
};

TEST_F(Statistics, SumAddsEachStatisticOverTheThreadsInUse) {
  // For statistic 0 the sum is 10 + 1010 = 1020; thread 2's 2010 must stay out.
  SearchTotals sum = sum_thread_counters();
  for (std::size_t i = 0; i < std::size(STATISTICS); ++i)
    EXPECT_EQ(sum.*STATISTICS[i].total, value_of(i, 0) + value_of(i, 1)) << STATISTICS[i].name;
}

TEST_F(Statistics, AnIterationResetsOnlyItsOwnStatistics) {
  reset_iteration_statistics();
  for (std::size_t i = 0; i < std::size(STATISTICS); ++i) {
    const Statistic& s = STATISTICS[i];
    for (int thread = 0; thread < THREADS_IN_USE; ++thread) {
      uint64_t expected = s.counted_for == CountedFor::ITERATION ? 0 : value_of(i, thread);
      EXPECT_EQ(read(thread, s), expected) << s.name << " of thread " << thread;
    }
    EXPECT_EQ(read(IDLE_THREAD, s), value_of(i, IDLE_THREAD)) << s.name << " of a thread not in use";
  }
}

TEST_F(Statistics, AMoveResetsEveryStatisticOfTheThreadsInUse) {
  reset_thread_counters();
  for (std::size_t i = 0; i < std::size(STATISTICS); ++i) {
    const Statistic& s = STATISTICS[i];
    for (int thread = 0; thread < THREADS_IN_USE; ++thread) EXPECT_EQ(read(thread, s), 0u) << s.name;
    EXPECT_EQ(read(IDLE_THREAD, s), value_of(i, IDLE_THREAD)) << s.name << " of a thread not in use";
  }
}

}  // namespace
