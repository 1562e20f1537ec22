// The worker processes of a self-play run. The search keeps its state in
// engine-wide tables, so games run in forked processes, one search thread
// each. The parent hands each worker one chunk at a time, as it asks for
// one, so a fast worker (or a fast machine, see selfplay_mpi.h) takes more
// of them; a chunk's games do not depend on which worker plays it.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace qb::train {

constexpr int NO_CHUNK = -1;

// Where the parent gets the chunks for its workers and says which are done.
class ChunkDealer {
 public:
  virtual ~ChunkDealer() = default;
  // The next chunk to play, or NO_CHUNK when there is none left for us.
  virtual int next_chunk() = 0;
  // A worker wrote `chunk`, which gave `games` games and `positions` positions.
  virtual void chunk_done(int chunk, long games, long positions) = 0;
  // Called while the parent waits for its workers, a few times a second or
  // more: the place to answer others.
  virtual void serve() {}
};

// Hands out a fixed list of chunks in order.
class ChunkQueue : public ChunkDealer {
 public:
  explicit ChunkQueue(std::vector<int> chunks) : chunks_(std::move(chunks)) {}
  int next_chunk() override { return next_ < chunks_.size() ? chunks_[next_++] : NO_CHUNK; }
  void chunk_done(int, long, long) override {}

 private:
  std::vector<int> chunks_;
  size_t next_ = 0;
};

// What a worker does, in its own process.
struct WorkerJob {
  // Once, before its first chunk; false ends the worker as failed (it says why).
  std::function<bool()> start;
  // Plays and writes one chunk, calling `game_done(positions)` after each
  // game; false when it failed (it says why).
  std::function<bool(int chunk, const std::function<void(int positions)>& game_done)> play_chunk;
};

// Forks `workers` processes running `job` on the chunks `dealer` hands out,
// calling `game_done` in this process after every game. Returns once every
// worker has ended: true when each ended well.
bool run_workers(int workers, const WorkerJob& job, ChunkDealer& dealer,
                 const std::function<void(int positions)>& game_done);

}  // namespace qb::train
