// The settings the search uses, as they stand: taken once per move by the
// exports that prepare a move, and by the tools and tests that search. The
// search itself reads no setting.
#pragma once

#include "game/database_port.h"
#include "search/search_settings.h"
#include "search/tt.h"

namespace qb {

SearchSettings search_settings_now();

// The hash table at the hashsize setting as it stands.
bool tt_allocate_for_settings();
// The table's two steps for whoever opens the endgame databases.
inline constexpr HashTableMemory TT_MEMORY{tt_free, tt_allocate_for_settings};

}  // namespace qb
