// The engine's request for a move asked by the board page: a clock goes to
// the engine's incremental mode, seconds per move to its fixed time.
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

}  // namespace
}  // namespace host::web
