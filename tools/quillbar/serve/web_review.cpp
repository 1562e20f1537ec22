#include "web_review.h"

namespace host::web {
namespace {

// Both cores of a small machine: the game's engine and one more.
constexpr int REVIEW_PROCESSES = 2;

// On the game's worker: the review from start to end. The extra engines
// live only as long as the review.
void run_review(GameSlot& slot, GameReview& review, const EngineConfigs& configs) {
  std::vector<EngineProcess> helpers(REVIEW_PROCESSES - 1);
  std::vector<EngineProcess*> engines = {&slot.engine};
  for (EngineProcess& e : helpers) engines.push_back(&e);
  auto post = [&slot](const std::string& type, Json data) { slot.post(type, std::move(data)); };
  ReviewOutcome outcome = review.run(engines, configs, [&slot, &post](int done, int total) {
    std::lock_guard<std::mutex> lock(slot.mutex);
    post_review_progress(done, total, post);
  });
  for (EngineProcess& e : helpers) e.close();
  std::lock_guard<std::mutex> lock(slot.mutex);
  post_review_end(outcome, post);
  slot.review.reset();
  slot.engine_busy = false;
  slot.changed.notify_all();
}

}  // namespace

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
