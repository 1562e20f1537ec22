// Splitting a range of work over threads. Small ranges run on the calling
// thread: starting threads costs more than they would save.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace tb {

constexpr uint64_t MIN_PARALLEL_WORK = 20000;
// Each thread takes about this many chunks of a range, one after another as
// it finishes the last: parts of a range differ in cost (positions with a
// capture are quick, a level's lost positions have more predecessors), and
// with one fixed half each a thread often waited for the other.
constexpr uint64_t CHUNKS_PER_THREAD = 16;

// fn(begin, end, thread) over [0, count) in chunks whose boundaries are
// multiples of `align`, taken in order by `threads` threads; a thread may
// get many. Fewer than `min_work` items (of work per position, by default)
// run on the calling thread.
template <class Fn>
void parallel_for(uint64_t count, int threads, Fn&& fn, uint64_t align = 64,
                  uint64_t min_work = MIN_PARALLEL_WORK) {
  if (threads <= 1 || count < min_work) {
    fn(uint64_t(0), count, 0);
    return;
  }
  uint64_t chunk = std::max(align, count / (uint64_t(threads) * CHUNKS_PER_THREAD) / align * align);
  std::atomic<uint64_t> next{0};
  auto take_chunks = [&](int t) {
    for (uint64_t begin; (begin = next.fetch_add(chunk, std::memory_order_relaxed)) < count;)
      fn(begin, std::min(count, begin + chunk), t);
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(take_chunks, t);
  take_chunks(0);
  for (auto& th : pool) th.join();
}

}  // namespace tb
