// What a host asks of an engine, however the engine runs: in a process of
// its own behind pipes (EngineProcess), or linked into the same program, as
// in the browser, where no process can be started.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "board/position.h"

namespace host {

struct MoveRequest {
  qb::Position position;
  int side = qb::BLACK;
  double maxtime = 1.0;
  int info = 0;
  int moreinfo = 0;
  double stop_after = 0;     // seconds, then the host sets playnow (0: never)
  double give_up_after = 0;  // seconds, then the engine counts as hung
};

// The engine's own hard limit under a fixed time is three times the move
// time; past it (plus a second) the host asks for the move at once, and
// hang_timeout seconds later it gives the engine up as hung.
constexpr double FIXED_TIME_HARD_FACTOR = 3.0;
constexpr double STOP_SLACK = 1.0;
// For a single move asked by a player: generous, since the first move also
// loads the engine's data.
constexpr double ONE_MOVE_HANG_TIMEOUT = 60;
void limit_fixed_time_move(MoveRequest& request, double hang_timeout);

struct MoveReply {
  bool ok = false;
  std::string failure;   // why not ok: "crashed (signal 11: ...)", ...
  int result = 3;        // getmove's result code
  qb::Position after{};  // the board the engine returned
  std::string status;    // its status text
  double seconds = 0;    // wall time of the call
};

struct CommandReply {
  bool ok = false;   // false when the engine did not answer
  int result = 0;    // enginecommand's return value
  std::string text;  // reply text, or the failure
};

struct BestMoves {
  bool ok = false;
  std::string failure;
  int result = 0;
  std::vector<std::pair<qb::Position, int>> moves;  // successor and score
  std::string text;
};

using StatusListener = std::function<void(const std::string&)>;

class Engine {
 public:
  virtual ~Engine() = default;
  virtual const std::string& name() const = 0;
  // False once the engine has died or been given up.
  virtual bool running() const = 0;
  virtual MoveReply getmove(const MoveRequest& request, const StatusListener& on_status = {}) = 0;
  // `stop_after` seconds (0: never), the host asks for the answer at once:
  // the engine's own schedule may run past maxtime.
  virtual BestMoves best_moves(const qb::Position& p, int side, double maxtime, int margin, int min_depth,
                               const StatusListener& on_status = {}, double stop_after = 0) = 0;
  virtual CommandReply command(const std::string& text, double timeout = COMMAND_TIMEOUT) = 0;
  // "Move now" while a search runs: the engine plays the best move it has
  // found so far.
  virtual void request_stop() = 0;

  static constexpr double COMMAND_TIMEOUT = 30;
};

// A fresh engine loads its data (databases, hash table) inside its first
// move, deaf to "move now": inside a timed move the load ate the move's time
// and the stop that follows cut the search to a few plies. So a host that
// times its requests first makes a throw-away move from `like`'s position,
// which nothing cuts short. False with the reason when the engine failed.
bool load_engine_data(Engine& engine, const MoveRequest& like, std::string& failure);

}  // namespace host
