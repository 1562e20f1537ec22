/*
 * Wraps the engine's fixed-depth search for the book builder: start_analysis sets the search
 * threads, the hash table and the evaluation weights once, then each analyse call runs one search
 * and adds its node count to the running total that analysis_nodes reports.
 */
#include "analysis.h"

#include "eval/weights.h"
#include "game/score.h"
#include "interface/base/settings.h"
#include "search/fixed_depth.h"
#include "search/threads.h"
#include "interface/search_settings_now.h"

namespace bookgen {

namespace {

unsigned long long g_nodes = 0;

}  // namespace

bool start_analysis(int hash_mb, int threads, const std::string& weights_dir, std::string* error) {
  qb::g_settings.searchthreads.store(qb::start_search_threads(threads));
  qb::start_unhosted_searches(uint32_t(hash_mb));
  if (!qb::load_weights(weights_dir.c_str())) {
    *error = "cannot load the evaluation weights from '" + weights_dir + "'";
    return false;
  }
  return true;
}

Analysis analyse(const qb::Position& p, qb::Side side, int depth) {
  const qb::FixedDepthResult r = qb::search_fixed_depth(
      qb::FixedDepthRequest{.root = p, .side = side, .depth = depth, .settings = qb::search_settings_now()});
  // A root without moves is lost for the mover; the mate score is turned to Black's view, and no
  // nodes are added to the total.
  if (r.move_count == 0) return Analysis{qb::black_view(side, -qb::MATE), -1};  // lost at the root: ply 0
  g_nodes += r.nodes;
  return Analysis{r.value, r.best_index};
}

unsigned long long analysis_nodes() { return g_nodes; }

}  // namespace bookgen
