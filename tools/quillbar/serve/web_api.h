// The board page's JSON API without its transport: a request (method, path,
// body text) in, a status and a JSON answer out. `quillbar serve` answers
// it over HTTP with engines in processes of their own; the browser build
// answers it inside a Web Worker with the engine linked in. Both check the
// requests the same way and say the same words.
#pragma once

#include <string>
#include <vector>

#include "levels.h"
#include "time_control.h"
#include "web_game.h"

namespace host::web {

struct Reply {
  int status = 200;
  Json body;
};

// The engine's time for one move: seconds per move, or its own clock (the
// remaining time and the increment), spent by its time management.
struct ThinkTime {
  TimeControl control;
  double remaining = 0;  // on the engine's clock, when the control is incremental
};

enum class Started { YES, BUSY, GONE };

// The open games and their engines, as the routes need them; each way of
// running the engine has its own.
class GameHost {
 public:
  virtual ~GameHost() = default;
  // A new game's id, or empty when no more games may have an engine.
  virtual std::string open() = 0;
  virtual bool has(const std::string& id) = 0;
  // Starts the engine's move; its events tell the page how it goes.
  virtual Started think(const std::string& id, const GameRecord& game, const ThinkTime& time, bool new_game,
                        const Level* level, std::string& error) = 0;
  virtual void move_now(const std::string& id) = 0;
  // Scores every legal move and waits for them; `status` as HTTP's.
  virtual Json analyse(const std::string& id, const GameRecord& game, double seconds, int& status) = 0;
  // Starts the review of the game; false with the reason and its status.
  virtual bool review(const std::string& id, const GameRecord& game, double seconds, int& total, int& status,
                      std::string& error) = 0;
  virtual void close(const std::string& id) = 0;
};

struct ApiSettings {
  double first_move_time = 1.0;
  int max_games = 4;
  std::vector<std::string> engine_lacks;  // what the engine lacks of its data, for every page
  Json extra = Json::object();            // more for the page's settings (how the engine runs)
};

// Answers one request of the page; an unknown one with 404.
Reply answer(GameHost& games, const ApiSettings& settings, const std::string& method, const std::string& path,
             const std::string& body);

// Engines may write any bytes into their texts; JSON carries UTF-8 only, so
// a byte that is not gives way to U+FFFD rather than an exception.
std::string json_text(const Json& value);

// The seconds the page may ask for one move.
constexpr double MIN_MOVE_TIME = 0.05, MAX_MOVE_TIME = 600;

}  // namespace host::web
