// Where an engine lost: the swing and phase of each lost game of a small
// match record whose games cover each way the scores can show it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "losses.h"

namespace {

using host::GamePhase;
using host::ScoreSource;

std::vector<host::PdnGame> fixture_games() {
  std::ifstream in(std::string(QB_SOURCE_DIR) + "/tests/host/fixtures/lost-games.pdn", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<host::PdnGame> games;
  std::string error;
  EXPECT_TRUE(host::read_pdn(text.str(), games, error)) << error;
  return games;
}

TEST(Losses, ReadsTheScoreTheHostRecorded) {
  struct Case {
    const char* comment;
    std::optional<int> score;
  } cases[] = {
      {"0.05s value=-250, depth 9/8.0/14, 0.0s, 900 kN/s, pv 14x23", -250},
      {"0.05s value<20, depth 9/8.0/14", 20},
      {"0.10s (claims a win) value=3900,  4-8 (conv. in 5)*", 3900},
      {"0.00s 11-15(8/8)*", std::nullopt},
      {"0.01s 4-8 (black wins in 7)*", std::nullopt},
      {"valued at nothing", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(host::recorded_score(c.comment), c.score) << c.comment;
}

TEST(Losses, PhaseFollowsThePiecesLeft) {
  struct Case {
    int pieces;
    GamePhase phase;
  } cases[] = {{24, GamePhase::OPENING},    {20, GamePhase::OPENING}, {19, GamePhase::MIDDLEGAME},
               {11, GamePhase::MIDDLEGAME}, {10, GamePhase::ENDGAME}, {2, GamePhase::ENDGAME}};
  for (const Case& c : cases) EXPECT_EQ(host::phase_of(c.pieces), c.phase) << c.pieces;
}

// Round 1: the scores dip and recover, then fall under a man for good at
// move 8; round 2: they never stay that low, so the largest fall counts;
// round 3: the loser recorded no scores, the winner's tell; round 4 is a
// win; round 5 an ending from a FEN; round 6 has no scores at all.
TEST(Losses, FindsWhereEachLostGameSwung) {
  std::vector<host::PdnGame> games = fixture_games();
  ASSERT_EQ(games.size(), 6u);
  std::vector<host::LostGame> lost = host::lost_games(games, "Quillbar A");
  struct Expected {
    const char* round;
    int side;
    ScoreSource source;
    const char* move;
    int before, after, pieces;
  } expected[] = {
      {"1", qb::BLACK, ScoreSource::LOSER, "8. 4-8", -60, -200, 18},
      {"2", qb::WHITE, ScoreSource::LOSER, "4... 23-18", 10, -80, 24},
      {"3", qb::BLACK, ScoreSource::WINNER, "5... 27x18x11", -50, -200, 23},
      {"5", qb::WHITE, ScoreSource::LOSER, "2... 28-24", 0, -250, 4},
      {"6", qb::BLACK, ScoreSource::NONE, "", 0, 0, 0},
  };
  ASSERT_EQ(lost.size(), std::size(expected));
  for (size_t i = 0; i < lost.size(); ++i) {
    const host::LostGame& l = lost[i];
    const Expected& e = expected[i];
    SCOPED_TRACE(e.round);
    EXPECT_EQ(l.game->tag("Round"), e.round);
    EXPECT_EQ(l.side, e.side);
    EXPECT_EQ(l.source, e.source);
    if (e.source == ScoreSource::NONE) continue;
    EXPECT_EQ(host::numbered_move(l.game->record, l.ply), e.move);
    EXPECT_EQ(l.before, e.before);
    EXPECT_EQ(l.after, e.after);
    EXPECT_EQ(l.pieces, e.pieces);
  }
  EXPECT_TRUE(host::lost_games(games, "Nobody").empty());
  EXPECT_EQ(host::lost_games(games, "Rival").size(), 1u) << "round 4";
}

// Rounds 1 to 3 swing at plies 14, 7 and 9 of one line of play from the
// standard start; round 5 at ply 3 of a game from a FEN; round 6 has no
// scores and so no swing.
TEST(Losses, WritesThePositionAFewPliesBeforeEachSwing) {
  std::vector<host::PdnGame> games = fixture_games();
  std::vector<host::LostGame> lost = host::lost_games(games, "Quillbar A");
  const std::vector<std::string> four_before = {
      "B:W11,17,21,22,24-26,28,30-32:B1-4,6-8,10,12,13",  // after 5... 27x18x11
      "W:W17,22-32:B1-4,6-13",                            // after 2. 5-9
      "W:W17,21-24,26-32:B1-4,6-10,12,13,15",             // after 3. 11-15
      "B:W27,28:B5,6",                                    // the game's own start
  };
  EXPECT_EQ(host::positions_before_swings(lost, 4), four_before);
  // Further back than the games go: each game's start, each once.
  const std::vector<std::string> starts = {"B:W21-32:B1-12", "B:W27,28:B5,6"};
  EXPECT_EQ(host::positions_before_swings(lost, 100), starts);
  EXPECT_TRUE(host::positions_before_swings({}, 4).empty());
}

}  // namespace
