// What the search takes from the engine's settings, read once when a move is
// prepared and carried down with its request. The host may change a setting
// while a search runs (enginecommand takes no lock): the change acts from the
// next move on, and every thread of one search sees the same values.
#pragma once

#include <cstdint>

namespace qb {

struct SearchSettings {
  int32_t threads;                   // "searchthreads", before the cap at the threads that exist
  int32_t hash_mb;                   // "hashsize": the table a search builds when there is none
  int32_t conditional_lookup_plies;  // "cl"
  // The result rule's.
  int32_t play_to_end;
  int32_t drawpieces;
};

}  // namespace qb
