// Built without MPI: every run is one process.
#include "train/selfplay_ranks.h"

namespace qb::train {

RankInfo start_ranks() { return RankInfo{}; }

void end_ranks() {}

bool all_ranks_agree(bool ok) { return ok; }

std::unique_ptr<RankDealer> rank_dealer(const RankInfo&, std::vector<int> todo,
                                        std::function<void(long, long)>) {
  return std::make_unique<OneRank>(std::move(todo));
}

}  // namespace qb::train
