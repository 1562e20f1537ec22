#include "engine.h"

#include "time_control.h"

namespace host {

bool load_engine_data(Engine& engine, const MoveRequest& like, std::string& failure) {
  constexpr double THROW_AWAY_SECONDS = 0.01;
  MoveRequest warm = like;
  warm.maxtime = THROW_AWAY_SECONDS;
  warm.info = INFO_NEW_GAME;  // a fixed time, whatever the game's clock
  warm.moreinfo = 0;
  warm.stop_after = 0;
  if (warm.give_up_after <= 0) warm.give_up_after = ONE_MOVE_HANG_TIMEOUT;  // the load's time and then some
  MoveReply reply = engine.getmove(warm);
  if (!reply.ok) failure = "the engine " + reply.failure;
  return reply.ok;
}

}  // namespace host
