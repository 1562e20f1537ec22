// The review shared among engine processes, one thread each: the native
// hosts' way, which keeps every core busy.
#include <thread>

#include "review.h"

namespace host {

ReviewOutcome GameReview::run(const std::vector<EngineProcess*>& engines, const EngineConfigs& configs,
                              const ReviewProgress& progress) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    failure_ = "no engine to review with";
  }
  std::vector<std::thread> workers;
  for (EngineProcess* engine : engines)
    workers.emplace_back([this, engine, &configs, &progress] { work(*engine, configs, progress); });
  for (std::thread& w : workers) w.join();
  return outcome();
}

// A started engine first loads its data, or the load would eat the time of
// its first position and leave it without the databases' verdicts.
bool GameReview::start_engine(EngineProcess& engine, const EngineConfigs& configs, std::string& failure) {
  if (!engine.start(configs(), failure)) {
    failure = "the engine does not start: " + failure;
    return false;
  }
  MoveRequest first;
  first.position = position_at(0);
  first.side = side_at(0);
  return load_engine_data(engine, first, failure);
}

// One engine's share: the next position nobody has taken, until none is
// left. A position whose engine failed goes back for the others; an engine
// that failed takes no more.
void GameReview::work(EngineProcess& engine, const EngineConfigs& configs, const ReviewProgress& progress) {
  std::string failure;
  if (!engine.running() && !start_engine(engine, configs, failure)) {
    std::lock_guard<std::mutex> lock(mutex_);
    failure_ = failure;
    return;
  }
  while (score_next(engine, progress)) {}
}

}  // namespace host
