#include <gtest/gtest.h>

#include "review.h"

namespace {

using host::MoveMark;

TEST(Review, MarksAMoveByWhatItCostTheMover) {
  struct Case {
    int before, after;
    bool played_best;
    MoveMark mark;
  } cases[] = {
      {20, -9, false, MoveMark::NONE},  // 29 lost: within the searches' noise
      {20, -10, false, MoveMark::INACCURACY},
      {50, -19, false, MoveMark::INACCURACY},
      {50, -20, false, MoveMark::MISTAKE},
      {50, -99, false, MoveMark::MISTAKE},
      {50, -100, false, MoveMark::BLUNDER},
      {50, -400, true, MoveMark::NONE},        // the engine's own choice
      {-300, -100, false, MoveMark::NONE},     // better than the engine thought
      {40, -2300, false, MoveMark::BLUNDER},   // an open game thrown into a database loss
      {-1, -60, false, MoveMark::INACCURACY},  // a draw given up for a worse game: by hundredths
      // Decided scores compare as outcomes.
      {3995, 2100, false, MoveMark::NONE},  // won either way, only slower
      {-2500, -3990, false, MoveMark::NONE},
      {-1, 3, false, MoveMark::NONE},
      {2500, 1500, false, MoveMark::LOST_WIN},
      {2500, -1, false, MoveMark::LOST_WIN},
      {2500, -3990, false, MoveMark::LOST_WIN},
      {-1, -2500, false, MoveMark::LOST_DRAW},
      {3, -3990, false, MoveMark::LOST_DRAW},
      {2500, -1, true, MoveMark::NONE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(host::judge_move(c.before, c.after, c.played_best), c.mark)
        << c.before << " then " << c.after << (c.played_best ? " (best)" : "");
}

TEST(Review, WordsAMarkAsTheBoardPageDoes) {
  host::ReviewedMove m{5, "15-18", qb::BLACK, 10, -80, "9-14", MoveMark::MISTAKE};
  EXPECT_EQ(host::review_comment(m), "mistake: 9-14 was best, +0.10 men before, \u22120.80 men after");
  m = {7, "8-11", qb::WHITE, 2500, -1, "", MoveMark::LOST_WIN};
  EXPECT_EQ(host::review_comment(m), "lost the win: wins before, draw after");
  EXPECT_EQ(host::mark_nag(MoveMark::LOST_WIN), std::string("??"));
}

}  // namespace
