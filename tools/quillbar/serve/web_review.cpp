#include "web_review.h"

#include "score_words.h"

namespace host::web {
namespace {

// Both cores of a small machine: the game's engine and one more.
constexpr int REVIEW_PROCESSES = 2;

Json reviewed_move_json(const ReviewedMove& m) {
  Json out = {{"ply", m.ply},
              {"move", m.move},
              {"side", m.side == qb::WHITE ? "white" : "black"},
              {"before", m.before},
              {"after", m.after}};
  if (std::string words = score_words(m.before); !words.empty()) out["before_words"] = words;
  if (std::string words = score_words(m.after); !words.empty()) out["after_words"] = words;
  if (!m.best.empty()) out["best"] = m.best;
  if (m.mark != MoveMark::NONE) out["mark"] = mark_name(m.mark);
  return out;
}

// On the game's worker: the review from start to end. The extra engines
// live only as long as the review.
void run_review(GameSlot& slot, GameReview& review, const EngineConfigs& configs) {
  std::vector<EngineProcess> helpers(REVIEW_PROCESSES - 1);
  std::vector<EngineProcess*> engines = {&slot.engine};
  for (EngineProcess& e : helpers) engines.push_back(&e);
  ReviewOutcome outcome = review.run(engines, configs, [&slot](int done, int total) {
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.post("review", {{"done", done}, {"total", total}});
  });
  for (EngineProcess& e : helpers) e.close();
  std::lock_guard<std::mutex> lock(slot.mutex);
  // A failed review ends like a stopped one, with what it found, and the
  // page hears why.
  if (!outcome.failure.empty()) outcome.stopped = true;
  slot.post("reviewed", reviewed_json(outcome));
  if (!outcome.failure.empty()) slot.post("failure", {{"error", "the review stopped: " + outcome.failure}});
  slot.review.reset();
  slot.engine_busy = false;
  slot.changed.notify_all();
}

}  // namespace

Json reviewed_json(const ReviewOutcome& outcome) {
  Json plies = Json::array();
  for (const ReviewedMove& m : outcome.moves) plies.push_back(reviewed_move_json(m));
  return {{"stopped", outcome.stopped}, {"plies", plies}};
}

bool start_review(GameSlot& slot, const GameRecord& game, double seconds, const EngineConfigs& configs,
                  int& total, std::string& error) {
  std::lock_guard<std::mutex> lock(slot.mutex);
  if (slot.engine_busy || slot.closed) {
    error = "the engine is busy with this game; wait for its move or press Move now";
    return false;
  }
  slot.engine_busy = true;
  if (slot.worker.joinable()) slot.worker.join();  // it has finished: it let go of the engine
  auto review = std::make_shared<GameReview>(game, seconds);
  slot.review = review;
  total = review->total();
  slot.worker = std::thread([&slot, review, configs] { run_review(slot, *review, configs); });
  return true;
}

}  // namespace host::web
