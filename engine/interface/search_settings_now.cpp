/*
 * Copies the search's settings, as they now stand, into one SearchSettings value.
 */
#include "interface/search_settings_now.h"

#include "interface/base/settings.h"

namespace qb {

SearchSettings search_settings_now() {
  // Each load is atomic on its own, but the five values are not read as one snapshot.
  auto now = [](const Setting& s) { return s.load(std::memory_order_relaxed); };
  return SearchSettings{
      .threads = now(g_settings.searchthreads),
      .hash_mb = now(g_settings.hashsize),
      .conditional_lookup_plies = now(g_settings.conditional_lookup_plies),
      .play_to_end = now(g_settings.play_to_end),
      .drawpieces = now(g_settings.drawpieces),
  };
}

bool tt_allocate_for_settings() {
  return tt_allocate_for_setting(g_settings.hashsize.load(std::memory_order_relaxed));
}

}  // namespace qb
