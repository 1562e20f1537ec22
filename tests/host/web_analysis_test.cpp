// The analysis the board shows: scores from the side to move's view, the
// best and good moves, words for decided scores, the databases' verdict.
#include <gtest/gtest.h>

#include "board/fen.h"
#include "web_analysis.h"

namespace host::web {
namespace {

TEST(WebAnalysis, GoodMovesKeepWhatTheBestKeeps) {
  struct Case {
    int score, best;
    bool good;
  };
  const Case cases[] = {
      {20, 20, true},       {12, 20, true},        {9, 20, false},       // within the margin of an open score
      {-1, 20, false},                                                   // a draw is less than +0.20
      {3980, 3990, true},   {2500, 3990, true},    {1500, 3990, false},  // any win keeps a win
      {-3, -1, true},       {-8, -1, false},                             // a draw must stay a draw
      {-3990, -3990, true}, {-3992, -3990, false},                       // lost: only the best
  };
  for (const Case& c : cases)
    EXPECT_EQ(good_move(c.score, c.best), c.good) << c.score << " beside " << c.best;
}

TEST(WebAnalysis, ScoresAreTheMoversWithWordsAndVerdict) {
  auto start = qb::parse_fen("W:W30:B1,2");
  ASSERT_TRUE(start);
  AnalysisInput input{start->position, start->side, {}, "30-26 2-7", true};
  for (const LegalMove& m : legal_moves(start->position, start->side))  // Black's view, as engines give it
    input.scores.push_back({m.after, m.squares.back() == 25 ? 3992 : 3990});
  Json a = analysis_json(input);
  EXPECT_EQ(a["side"], "white");
  EXPECT_EQ(a["line"], "30-26 2-7");
  EXPECT_EQ(a["verdict"], "Black wins");
  ASSERT_EQ(a["moves"].size(), 2u);
  const Json& first = a["moves"][0];
  const Json& second = a["moves"][1];
  EXPECT_EQ(first["text"], "30-26");
  EXPECT_EQ(first["score"], -3990);
  EXPECT_EQ(first["words"], "loses in 5");
  EXPECT_TRUE(first["best"] && first["good"]);
  EXPECT_EQ(second["text"], "30-25");
  EXPECT_EQ(second["score"], -3992);
  EXPECT_FALSE(second["best"] || second["good"]);

  input.in_databases = false;
  EXPECT_FALSE(analysis_json(input).contains("verdict"));
}

TEST(WebAnalysis, AllScoresLineGivesEveryMoveAndTheLine) {
  AnalysisInput input{qb::start_position(), qb::BLACK, {}, "", false};
  ASSERT_TRUE(
      read_all_scores("depth 11,  0.8s,  11-15,12  9-13,-5  10-15,4  11-16,0  9-14,2  10-14,-1  12-16,-40  "
                      "pv 11-15 23-19 8-11\n",
                      input));
  EXPECT_EQ(input.line, "11-15 23-19 8-11");
  Json a = analysis_json(input);
  ASSERT_EQ(a["moves"].size(), 7u);
  std::vector<std::pair<std::string, int>> seen;
  for (const Json& m : a["moves"]) seen.push_back({m["text"], m["score"]});
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"11-15", 12},
                                                            {"10-15", 4},
                                                            {"9-14", 2},
                                                            {"11-16", 0},
                                                            {"10-14", -1},
                                                            {"9-13", -5},
                                                            {"12-16", -40}}));
  EXPECT_EQ(a["moves"][4]["words"], "draw");

  AnalysisInput book{qb::start_position(), qb::BLACK, {}, "", false};
  EXPECT_FALSE(read_all_scores("11-15(8/8)*  9-13(4/6)", book));
}

}  // namespace
}  // namespace host::web
