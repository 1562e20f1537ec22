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

// Every score, open ones too, as the page's describe() words it.
TEST(ScoreWords, ScoresAreDescribedInMen) {
  struct Case {
    int score;
    const char* words;
  };
  const Case cases[] = {
      {120, "+1.20 men"}, {5, "+0.05 men"},    {-40, "\u22120.40 men"}, {0, "0.00 men"}, {-1, "draw"},
      {2500, "wins"},     {3999, "wins in 1"}, {-4000, "loses"},  // no moves left: lost, no distance
  };
  for (const Case& c : cases) EXPECT_EQ(describe_score(c.score), c.words) << c.score;
}

}  // namespace
}  // namespace host
