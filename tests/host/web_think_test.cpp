// The engine's move asked by the board page: a clock goes to the engine's
// incremental mode, seconds per move to its fixed time; a game closed
// meanwhile starts nothing.
#include <gtest/gtest.h>

#include "web_games.h"

namespace host::web {
namespace {

TEST(WebThink, ClockOrSecondsReachTheEngine) {
  GameRecord game = new_game();
  ThinkTime clock;
  clock.control.incremental = true;
  clock.control.increment = 2;
  clock.remaining = 90;
  MoveRequest on_clock = think_request(game, clock, true);
  EXPECT_EQ(on_clock.info, INFO_NEW_GAME | 2 << 2);  // hundredths of a second
  EXPECT_EQ(on_clock.moreinfo, 9000 << 16 | 200);
  EXPECT_GT(on_clock.stop_after, 90);  // the engine's own clock decides, not the host

  ThinkTime fixed;
  fixed.control.move_time = 2.5;
  MoveRequest per_move = think_request(game, fixed, false);
  EXPECT_EQ(per_move.maxtime, 2.5);
  EXPECT_EQ(per_move.info, 0);
  EXPECT_EQ(per_move.moreinfo, 0);
  EXPECT_GT(per_move.stop_after, 2.5);
  EXPECT_LT(per_move.stop_after, 2.5 * FIXED_TIME_HARD_FACTOR);  // the player's time, not the engine's limit
}

TEST(WebThink, AClosedGameStartsNothing) {
  ServeSettings settings;  // no engine at all: nothing may try to start one
  GameTable games(settings);
  std::string id = games.open();
  std::shared_ptr<GameSlot> slot = games.find(id);  // as a request holds it
  ASSERT_TRUE(slot);
  games.close(id);  // by another request meanwhile
  std::string error;
  EXPECT_EQ(games.think(*slot, new_game(), ThinkTime{}, false, nullptr, error), Started::GONE);
  EXPECT_FALSE(slot->worker.joinable());
  EXPECT_FALSE(slot->engine_busy);
  int status = 0;
  games.analyse(*slot, new_game(), 0.1, status);
  EXPECT_EQ(status, 404);
}

}  // namespace
}  // namespace host::web
