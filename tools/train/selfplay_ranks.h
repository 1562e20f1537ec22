// A self-play run shared by the ranks of an MPI job (`mpirun -n N selfplay
// ...`, one rank a machine or several): rank 0 keeps the list of missing
// chunks and hands them out one at a time, to its own workers and to the
// other ranks' as they ask, so a faster machine plays more of them. Every
// rank writes its chunks beside the output file (a folder the machines
// share) and rank 0 joins them once all ranks have ended; since a chunk's
// games do not depend on who plays it, the file is the same bytes as one
// process's, and a stopped job resumes like a stopped process. Built
// without MPI, every run has one rank.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "train/selfplay_workers.h"

namespace qb::train {

struct RankInfo {
  int rank = 0, ranks = 1;
  int ranks_here = 1;  // ranks on this machine, which share its cores
  bool lead() const { return rank == 0; }
};

// Joins the MPI job when started by mpirun; otherwise this process is the
// only rank.
RankInfo start_ranks();
// Leaves the MPI job, if any.
void end_ranks();
// True when every rank says `ok` (every rank must call it).
bool all_ranks_agree(bool ok);

class RankDealer : public ChunkDealer {
 public:
  // After this rank's workers have ended, with how they did. The lead waits
  // for every other rank to end and returns true when all did well; the
  // others tell the lead and return `this_rank_ok`.
  virtual bool finish(bool this_rank_ok) = 0;
};

// The dealer of a run of one rank: its own workers take every chunk.
class OneRank : public RankDealer {
 public:
  explicit OneRank(std::vector<int> todo) : queue_(std::move(todo)) {}
  int next_chunk() override { return queue_.next_chunk(); }
  void chunk_done(int, long, long) override {}
  bool finish(bool this_rank_ok) override { return this_rank_ok; }

 private:
  ChunkQueue queue_;
};

// The lead's dealer hands out `todo` and calls `remote_chunk_done(games,
// positions)` for each chunk another rank finished; the others ask it.
std::unique_ptr<RankDealer> rank_dealer(const RankInfo& info, std::vector<int> todo,
                                        std::function<void(long games, long positions)> remote_chunk_done);

}  // namespace qb::train
