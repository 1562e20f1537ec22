// The searches' probes of the endgame databases, through the record the
// endgame fills (game/database_port.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"
#include "eval/evaluate.h"
#include "game/database_port.h"
#include "interface/base/settings.h"
#include "search/search_state.h"

namespace qb {

inline bool db_eligible(const PieceSummary& s) {
  return s.total <= g_search_db.max_pieces && s.larger_side <= g_search_db.max_per_side;
}

// Counted in the searching thread's record: one counter for all threads
// would move between the cores at every probe.
inline int db_lookup(SearchThread& t, const Position& p, Side side, bool conditional) {
  t.db_probes.add(1);
  return g_search_db.lookup(p, side, conditional);
}

// Remaining depth, in plies, at or below which lookups are conditional: the
// setting as it stood when the move was prepared.
inline int conditional_lookup_plies() { return g_search.conditional_lookup_plies; }

}  // namespace qb
