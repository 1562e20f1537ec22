#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "board/movegen.h"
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

// The stand-in engine scores every position 0 and names its first
// generated move the best; the game below plays it only now and then.
host::GameRecord game_sometimes_off_the_engines_choice(int plies) {
  host::GameRecord game = host::new_game();
  for (int i = 0; i < plies; ++i) {
    std::vector<host::LegalMove> moves = host::legal_moves(game.position(), game.side_to_move());
    game.play(i % 3 == 0 ? moves.back() : moves.front());
  }
  return game;
}

qb::Position engines_choice(const qb::Position& p, int side) {
  qb::MoveList list;
  qb::generate_moves(p, list, qb::Side(side));
  return list.moves[0];
}

host::EngineConfig fake_engine(const std::string& library) {
  host::EngineConfig config;
  config.library = library;
  config.server_program = std::string(QB_BINARY_DIR) + "/quillbar";
  return config;
}

TEST(Review, SharesThePositionsOutAndLeavesNoneUndone) {
  const std::string good = std::string(QB_FAKE_ENGINE_DIR) + "/libfake_engine_first.so";
  const host::GameRecord game = game_sometimes_off_the_engines_choice(9);
  struct Case {
    const char* what;
    bool first_started;   // with the good engine, before the review
    const char* library;  // for the engines the review starts
    bool complete;
  } cases[] = {
      {"two engines", false, good.c_str(), true},
      {"one of two does not start", true, "/no/such/engine.so", true},
      {"none starts", false, "/no/such/engine.so", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host::EngineProcess engines[2];
    std::string error;
    if (c.first_started) {
      ASSERT_TRUE(engines[0].start(fake_engine(good), error)) << error;
    }
    host::GameReview review(game, 0.05);
    std::vector<int> progress;
    host::ReviewOutcome outcome = review.run(
        {&engines[0], &engines[1]}, [&] { return fake_engine(c.library); },
        [&](int done, int total) {
          EXPECT_EQ(total, 10);
          progress.push_back(done);
        });
    EXPECT_FALSE(outcome.stopped);
    if (!c.complete) {
      EXPECT_NE(outcome.failure.find("does not start"), std::string::npos) << outcome.failure;
      EXPECT_TRUE(outcome.moves.empty());
      continue;
    }
    EXPECT_EQ(outcome.failure, "");
    ASSERT_FALSE(progress.empty());
    // Rising (by more than one where forced moves follow a search) to the end.
    EXPECT_EQ(std::adjacent_find(progress.begin(), progress.end(), std::greater_equal<int>()),
              progress.end());
    EXPECT_EQ(progress.back(), 10);
    ASSERT_EQ(outcome.moves.size(), game.moves.size());
    qb::Position before = game.start;
    for (size_t i = 0; i < game.moves.size(); ++i) {
      const host::ReviewedMove& m = outcome.moves[i];
      EXPECT_EQ(m.ply, int(i) + 1);
      EXPECT_EQ(m.move, game.moves[i].text);
      EXPECT_EQ(m.side, int(i % 2));
      bool engines_move = game.moves[i].after == engines_choice(before, m.side);
      EXPECT_EQ(m.best.empty(), engines_move) << i;
      EXPECT_EQ(m.mark, MoveMark::NONE) << i;  // every position scores the same
      before = game.moves[i].after;
    }
  }
}

// An engine in this process, as the browser links it: it names its first
// generated move best and scores every position of `game` from index
// `worse_from` on two men down for Black, the others level.
class ScriptedEngine : public host::Engine {
 public:
  ScriptedEngine(const host::GameRecord& game, size_t worse_from) : worse_from_(worse_from) {
    positions_.push_back(game.start);
    for (const host::PlayedMove& m : game.moves) positions_.push_back(m.after);
  }
  const std::string& name() const override { return name_; }
  bool running() const override { return true; }
  host::MoveReply getmove(const host::MoveRequest&, const host::StatusListener&) override { return {}; }
  host::BestMoves best_moves(const qb::Position& p, int side, double, int, int, const host::StatusListener&,
                             double) override {
    ++searches;
    size_t index = size_t(std::find(positions_.begin(), positions_.end(), p) - positions_.begin());
    host::BestMoves out;
    out.ok = true;
    out.moves.push_back({engines_choice(p, side), index >= worse_from_ ? -TWO_MEN : 0});
    return out;
  }
  host::CommandReply command(const std::string&, double) override { return {true, 0, ""}; }
  void request_stop() override {}

  static constexpr int TWO_MEN = 200;
  int searches = 0;

 private:
  std::string name_ = "scripted";
  std::vector<qb::Position> positions_;
  size_t worse_from_;
};

TEST(Review, OneEngineScoresAPositionACallAndMarksTheMoveThatLostMaterial) {
  const host::GameRecord game = game_sometimes_off_the_engines_choice(9);
  // Black's seventh ply leaves the engine's choice: from it on, Black is worse.
  ScriptedEngine engine(game, 7);
  host::GameReview review(game, 0.05);
  int calls = 0, last_done = 0;
  while (review.score_next(engine, [&](int done, int) { last_done = done; })) ++calls;
  EXPECT_EQ(calls, engine.searches);
  EXPECT_EQ(last_done, review.total());
  host::ReviewOutcome outcome = review.outcome();
  EXPECT_FALSE(outcome.stopped);
  EXPECT_EQ(outcome.failure, "");
  ASSERT_EQ(outcome.moves.size(), game.moves.size());
  for (const host::ReviewedMove& m : outcome.moves)
    EXPECT_EQ(m.mark, m.ply == 7 ? MoveMark::BLUNDER : MoveMark::NONE) << m.ply << " " << m.move;
  EXPECT_EQ(outcome.moves[6].before - outcome.moves[6].after, ScriptedEngine::TWO_MEN);
}

TEST(Review, AStopBetweenTwoPositionsEndsTheReviewWithWhatItFound) {
  const host::GameRecord game = game_sometimes_off_the_engines_choice(9);
  ScriptedEngine engine(game, game.moves.size() + 1);
  host::GameReview review(game, 0.05);
  ASSERT_TRUE(review.score_next(engine, {}));
  ASSERT_TRUE(review.score_next(engine, {}));
  review.stop();
  EXPECT_FALSE(review.score_next(engine, {}));
  EXPECT_EQ(engine.searches, 2);
  host::ReviewOutcome outcome = review.outcome();
  EXPECT_TRUE(outcome.stopped);
  EXPECT_EQ(outcome.failure, "");
  EXPECT_FALSE(outcome.moves.empty());
  EXPECT_LT(outcome.moves.size(), game.moves.size());
}

}  // namespace
