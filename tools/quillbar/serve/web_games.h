// The open games of `quillbar serve`, one engine process each. A game's
// engine runs on the game's own worker thread; what it reports (search
// progress, its move, a failure) goes into the game's event list, which the
// page reads as a stream. An engine that crashes or hangs loses only its
// game's process: the failure is told to the page and the next request
// starts a fresh engine.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine_process.h"
#include "levels.h"
#include "review.h"
#include "time_control.h"
#include "web_analysis.h"
#include "web_api.h"
#include "web_engine_work.h"
#include "web_game.h"

namespace host::web {

using Clock = std::chrono::steady_clock;

struct Event {
  long id = 0;
  std::string type;  // "status", "move", "failure", "review", "reviewed"
  Json data;
};

struct GameSlot {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Event> events;  // the latest few; older ones are dropped
  long next_event = 1;
  bool engine_busy = false;  // a search or an analysis holds the engine
  bool closed = false;
  int listeners = 0;  // open event streams
  Clock::time_point last_used = Clock::now();
  EngineProcess engine;                             // touched only by the holder of engine_busy
  std::mt19937_64 choices{std::random_device{}()};  // a level's picks; as the engine
  std::shared_ptr<GameReview> review;               // while a review holds the engine
  std::thread worker;

  void post(const std::string& type, Json data);  // with the mutex held
  // The table joins a game's worker when it ends the game; should a slot go
  // without that, it still outlives its worker, which uses it.
  ~GameSlot() {
    if (worker.joinable()) worker.join();
  }
};

struct ServeSettings {
  // Each engine keeps its settings in a folder of its own below the
  // engine's settings_dir, so that what serve sets (a smaller database
  // cache, the analysis' switches) never reaches the user's stored settings
  // or another game's engine.
  EngineConfig engine;
  int max_games = 4;
  double idle_seconds = 300;
  double hang_timeout = 20;  // seconds past "move now" before an engine counts as hung
};

class GameTable {
 public:
  explicit GameTable(const ServeSettings& settings) : settings_(settings) {}
  ~GameTable();

  // A new game's id, or empty when `max_games` are open ("busy").
  std::string open();
  std::shared_ptr<GameSlot> find(const std::string& id);
  void close(const std::string& id);
  // Ends the games whose page has gone for longer than the idle time.
  void close_idle();
  size_t size();

  // Starts the engine's move on the game's worker, at `level` (nullptr:
  // the engine's own move); else the reason: the engine is busy, or the
  // game has been closed meanwhile.
  Started think(GameSlot& slot, const GameRecord& game, const ThinkTime& time, bool new_game,
                const Level* level, std::string& error);
  // The engine's move at once, or the end of a review with what it found.
  void move_now(GameSlot& slot);
  // Scores every legal move; waits for the answer.
  Json analyse(GameSlot& slot, const GameRecord& game, double seconds, int& status);
  // For an engine about to start: serve's settings, with a settings folder
  // of the engine's own.
  EngineConfig engine_config();

 private:
  // Makes sure the slot's engine runs; false with the reason. `started`,
  // when given, is set when a fresh engine had to be started.
  bool ensure_engine(GameSlot& slot, std::string& error, bool* started = nullptr);
  void end(const std::shared_ptr<GameSlot>& slot);
  void play_move(GameSlot& slot, MoveRequest request, const Level* level);

  ServeSettings settings_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<GameSlot>> games_;
  std::atomic<int> engines_started_{0};  // names each engine's own settings folder
};

std::string random_id();

}  // namespace host::web
