// The most search threads the engine runs: the search's per-thread records
// are sized by it, the settings cap the searchthreads setting at it. Apart
// from the settings so that the search's widely included records do not
// rebuild with every change to them.
#pragma once

namespace qb {

constexpr int MAX_SEARCH_THREADS = 8;

}  // namespace qb
