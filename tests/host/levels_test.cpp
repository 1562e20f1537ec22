// The strength levels' table and how a level picks among scored moves.
#include "levels.h"

#include <gtest/gtest.h>

namespace {

using host::Level;
using host::ScoredMove;

// The number of draws per level. A generator seeded with 7 on each call keeps the counts the same
// from run to run.
constexpr int SEEDS = 2000;

// Moves told apart by their score alone: the position is a stand-in.
std::vector<ScoredMove> moves_scoring(std::initializer_list<int> scores) {
  std::vector<ScoredMove> moves;
  for (int s : scores) moves.push_back({qb::Position{}, s});
  return moves;
}

// How often, over many seeds, `level` picks each move.
std::vector<int> picks(const Level& level, const std::vector<ScoredMove>& moves) {
  std::vector<int> count(moves.size());
  std::mt19937_64 rng(7);
  // choose_move returns an index into `moves`. Each draw advances the one generator, so the SEEDS
  // picks differ.
  for (int i = 0; i < SEEDS; ++i) ++count[host::choose_move(level, moves, rng)];
  return count;
}

TEST(Levels, RunFromAWeakLevelUpToFullStrength) {
  auto levels = host::strength_levels();
  ASSERT_GE(levels.size(), 5u);
  for (size_t i = 0; i < levels.size(); ++i) {
    const Level& l = levels[i];
    SCOPED_TRACE(l.name);
    EXPECT_EQ(l.number, int(i + 1));
    // find_level must return a pointer into the same table, not a copy, and levels are numbered
    // from 1 with no gaps.
    EXPECT_EQ(host::find_level(l.number), &l);
    EXPECT_EQ(l.full_strength, i + 1 == levels.size());
    EXPECT_FALSE(std::string(l.about).empty());
    // The first level has nothing below it. The full-strength level is skipped because its
    // handicap fields are not bounded by the level below.
    if (i == 0 || l.full_strength) continue;
    // Each level handicaps the engine no more than the one below it.
    const Level& below = levels[i - 1];
    EXPECT_GE(l.time_cap, below.time_cap);
    EXPECT_LE(l.noise, below.noise);
    EXPECT_LE(l.largest_loss, below.largest_loss);
    EXPECT_LE(l.error_percent, below.error_percent);
  }
  EXPECT_EQ(host::find_level(0), nullptr);
  EXPECT_EQ(host::find_level(int(levels.size()) + 1), nullptr);
}

TEST(Levels, NoLevelPlaysAMoveLosingMoreThanItsLargestLoss) {
  // Index 1 (40) is best. A move is ruled out when 40 minus its score exceeds the limit, e.g. -150
  // loses 190. At full strength the limit is 0, so only index 1 remains, as the last check
  // confirms.
  const auto moves = moves_scoring({-3990, 40, 25, -60, -150, -400, 3});
  for (const Level& level : host::strength_levels()) {
    SCOPED_TRACE(level.name);
    std::vector<int> count = picks(level, moves);
    int limit = level.full_strength ? 0 : level.largest_loss;
    for (size_t i = 0; i < moves.size(); ++i) {
      if (40 - moves[i].score > limit) {
        EXPECT_EQ(count[i], 0) << "score " << moves[i].score;
      }
    }
    EXPECT_GT(count[1], 0) << "the best move is among its choices";
  }
  EXPECT_EQ(picks(host::strength_levels().back(), moves)[1], SEEDS);
}

TEST(Levels, WeakerLevelsMissTheBestMoveMoreOften) {
  const auto moves = moves_scoring({-30, 0, 25, -80, -200, 10});
  int previous = -1;
  for (const Level& level : host::strength_levels()) {
    SCOPED_TRACE(level.name);
    // Index 2 (25) is the best. Its count must rise strictly from level to level, and the weakest
    // level must still try every move, even -200.
    int best = picks(level, moves)[2];
    EXPECT_GT(best, previous);
    previous = best;
  }
  std::vector<int> beginner = picks(host::strength_levels().front(), moves);
  for (size_t i = 0; i < moves.size(); ++i) EXPECT_GT(beginner[i], 0) << "score " << moves[i].score;
}

TEST(Levels, MovesTheEngineLeftUnscoredAreNotChosen) {
  const int unscored = -11000;  // the mover's view of the engine's mark
  const auto moves = moves_scoring({unscored, -500, unscored});
  // -500 is a poor score, but it is the only move the engine scored, so every level picks it on
  // every seed.
  for (const Level& level : host::strength_levels()) EXPECT_EQ(picks(level, moves)[1], SEEDS) << level.name;
}

TEST(Levels, ClaimOnlyWhatEveryPossibleChoiceKeeps) {
  const Level& beginner = host::strength_levels().front();
  // The strongest level below full strength.
  const Level& strong = host::strength_levels()[host::strength_levels().size() - 2];
  struct Case {
    const Level& level;
    std::vector<ScoredMove> moves;
    int claim;
  } cases[] = {
      {strong, moves_scoring({3990, 2400, 10}), 1},
      {strong, moves_scoring({2400, 2380, -3990}), 1},
      {beginner, moves_scoring({2400, 2380, -3990}), 3},  // it may throw the win away
      {strong, moves_scoring({-2400, -3990}), 2},
      {strong, moves_scoring({150, 120}), 3},
      {strong, moves_scoring({1, -1}), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level.name + std::string(" ") + std::to_string(c.moves[0].score));
    EXPECT_EQ(host::level_claim(c.level, c.moves), c.claim);
  }
}

}  // namespace
