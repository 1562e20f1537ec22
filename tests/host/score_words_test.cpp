// Scores in words: the words the board shows for decided and drawn scores.
#include <gtest/gtest.h>

#include "score_words.h"

namespace host {
namespace {

TEST(ScoreWords, DecidedAndDrawnScoresReadAsWords) {
  struct Case {
    int score;
    const char* words;
    ScoreOutcome outcome;
  };
  const Case cases[] = {
      {3990, "wins in 5", ScoreOutcome::WIN},  // 10 plies
      {3989, "wins in 6", ScoreOutcome::WIN},  // 11 plies: the winner's 6th move
      {-3990, "loses in 5", ScoreOutcome::LOSS},
      {3902, "wins in 49", ScoreOutcome::WIN},  // the farthest distance
      {3901, "wins", ScoreOutcome::WIN},        // a database win without a distance
      {2000, "wins", ScoreOutcome::WIN},
      {-2751, "loses", ScoreOutcome::LOSS},
      {1999, "", ScoreOutcome::OPEN},
      {-1, "draw", ScoreOutcome::DRAW},
      {3, "draw", ScoreOutcome::DRAW},
      {-3, "draw", ScoreOutcome::DRAW},
      {5, "", ScoreOutcome::OPEN},  // odd, but an evaluation's size
      {0, "", ScoreOutcome::OPEN},
      {-120, "", ScoreOutcome::OPEN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(score_words(c.score), c.words) << c.score;
    EXPECT_EQ(score_outcome(c.score), c.outcome) << c.score;
  }
}

}  // namespace
}  // namespace host
