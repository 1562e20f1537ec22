// The settings the search uses, as they stand: taken once per move by the
// exports that prepare a move, and by the tools and tests that search.
#pragma once

#include "search/search_settings.h"

namespace qb {

SearchSettings search_settings_now();

}  // namespace qb
