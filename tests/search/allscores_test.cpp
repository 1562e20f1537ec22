/*
 * Tests the all-scores search, which deepens every root move in turn and keeps the whole list of
 * moves ordered by value. Most tests feed `all_scores_iterations` a fake move search whose value
 * function depends on the move index and the depth. They then check the final order of the moves,
 * their values, the status text and the calls the fake search recorded. The last two tests run the
 * real `allscores_driver` through `play_decision` on small positions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "board/movetext.h"
#include "fake_move_search.h"
#include "game/history.h"
#include "interface/base/host_text.h"
#include "interface/base/settings.h"
#include "interface/exports.h"
#include "search/allscores.h"
#include "search/driver.h"
#include "search/search_root.h"
#include "search_support.h"
#include "interface/search_settings_now.h"

namespace {
using namespace qb;
using namespace searchtest;

class AllScores : public testing::Test {
 protected:
  // Every test starts with an empty game history, no published stop flag and a table freed to be
  // rebuilt at hash size 8, so nothing carries over from an earlier test.
  void SetUp() override {
    game_history_clear();
    publish_stop_flag(nullptr);
    tt_free();
    g_settings.hashsize = 8;
  }
  void TearDown() override {
    publish_stop_flag(nullptr);
    game_history_clear();
  }

  // Three moves of the start position valued by `values`, deepened to `cap`.
  IterationReport run(int (*values)(int, int), int cap) {
    // The fake search is reset with the value function before the three root moves are taken from
    // the prepared black-to-move root, and only then does the iteration run.
    const SearchNode& root = prepare_search(start_position(), BLACK, NO_LIMIT, qb::search_settings_now());
    FakeMoveSearch::reset(values);
    roots = FakeMoveSearch::roots_of(root, 3);
    return all_scores_iterations(roots, start_position(), cap, NO_LIMIT, status, FakeMoveSearch::search);
  }
  // Regenerates black's moves of the start position so that `index` picks the same move a root
  // record's index refers to.
  std::string text_of(int index) const {
    char buf[MOVE_TEXT_SIZE];
    MoveList moves;
    generate_moves(start_position(), moves, BLACK);
    return move_text(buf, start_position(), moves.moves[index]);
  }
  // How many moves were searched at this depth (each may take several passes).
  static int moves_searched_at(int depth) {
    // A set counts each move index once, however many passes the fake search made on it at that
    // depth.
    std::set<int> moves;
    for (auto [index, d] : FakeMoveSearch::calls)
      if (d == depth) moves.insert(index);
    return int(moves.size());
  }

  RootMoves roots;
  char status[HOST_TEXT_SIZE] = "";
};

// Moves 0 and 2 end level at 10 after move 2 led at depth 1: it stays ahead
// of move 0, both ahead of the -5 move, and it is the one to play.
TEST_F(AllScores, EqualValuesKeepTheirPreviousOrder) {
  // At depth 1 the values are move 2 = 12, move 0 = 10 and move 1 = -5, so the order becomes 2, 0,
  // 1; from depth 2 on moves 0 and 2 both return 10.
  IterationReport r =
      run([](int index, int depth) { return index == 1                 ? -5
                                            : depth == 1 && index == 2 ? 12
                                                                       : 10; }, 4);
  EXPECT_EQ(r.depth, 4);
  EXPECT_EQ(indices(roots), (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(values(roots), (std::vector<int>{10, 10, -5}));
  // Each entry of the list is the move text, a comma and the value, followed by two spaces, in
  // best-first order.
  std::string list = text_of(2) + ",10  " + text_of(0) + ",10  " + text_of(1) + ",-5  ";
  EXPECT_EQ(r.list, list);
  std::string shown = status;
  // `rfind` from position 0 returning 0 is a prefix test.
  EXPECT_EQ(shown.rfind("depth 4,  ", 0), 0u) << shown;
  EXPECT_TRUE(shown.ends_with("s,  " + list)) << shown;
  for (int d = 1; d <= 4; ++d) EXPECT_EQ(moves_searched_at(d), 3) << d;  // every move, every depth
}

TEST_F(AllScores, WhiteWantsTheLowestValueFirst) {
  const SearchNode& root = prepare_search(start_position(), WHITE, NO_LIMIT, qb::search_settings_now());
  // White's values are 0, 10 and 20 by index, and white prefers the lowest, so the generated order
  // 0, 1, 2 must stay unchanged.
  FakeMoveSearch::reset([](int index, int) { return 10 * index; });
  roots = FakeMoveSearch::roots_of(root, 3);
  all_scores_iterations(roots, start_position(), 2, NO_LIMIT, status, FakeMoveSearch::search);
  EXPECT_EQ(indices(roots), (std::vector<int>{0, 1, 2}));
}

// Values 100 x index + depth: a stop is honoured from depth 5 on, and then
// every move gets back its value of the last completed iteration.
TEST_F(AllScores, AStopRestoresTheLastCompletedIteration) {
  struct Case {
    int stop_depth, stop_index;
    int completed;
    int searched_when_stopped;
  };
  // Each case holds the stop depth, the stopped move, the depth expected as completed and the
  // moves searched at the next depth. Black searches the highest value first, in the order 2, 1,
  // 0. So a stop on move 1 at depth 6 leaves two moves searched there and on move 2 at depth 7
  // leaves one. A stop at depth 3 lets depth 4 complete and stops on the first move of depth 5.
  for (Case c : {Case{6, 1, 5, 2}, Case{3, 0, 4, 1}, Case{7, 2, 6, 1}}) {
    SCOPED_TRACE(c.stop_depth);
    const SearchNode& root = prepare_search(start_position(), BLACK, NO_LIMIT, qb::search_settings_now());
    FakeMoveSearch::reset([](int index, int depth) { return 100 * index + depth; });
    FakeMoveSearch::stop_depth = c.stop_depth;
    FakeMoveSearch::stop_index = c.stop_index;
    roots = FakeMoveSearch::roots_of(root, 3);
    IterationReport r =
        all_scores_iterations(roots, start_position(), 20, NO_LIMIT, status, FakeMoveSearch::search);
    EXPECT_EQ(r.depth, c.completed);
    // With completed depth 5 the restored values are 205, 105, 5 for moves 2, 1, 0.
    EXPECT_EQ(values(roots), (std::vector<int>{200 + c.completed, 100 + c.completed, c.completed}));
    EXPECT_EQ(std::string(status).rfind("depth " + std::to_string(c.completed) + ",", 0), 0u) << status;
    EXPECT_EQ(moves_searched_at(c.completed + 1), c.searched_when_stopped);
  }
}

// The real driver: every move listed best first, and the first one played.
TEST_F(AllScores, DriverPlaysTheFirstMoveOfItsList) {
  // Black to move with two men each, so the driver's list has four moves.
  FenPosition f = fen("B:W23,31:B1,14");
  Position out;
  EXPECT_EQ(play_decision(allscores_driver(MoveRequest{f.position, f.side, 0.05, 0, 0, status, nullptr,
                                                       search_settings_now()}),
                          f.side, &out),
            QB_UNKNOWN);
  std::istringstream words(status);
  std::string word, first;
  words >> word >> word >> word;  // "depth", "N,", "T.Ts,"
  EXPECT_TRUE(word.ends_with("s,")) << status;
  std::vector<int> listed;
  // Each word before "pv" is a "move,value" pair, and only the first one's move is kept.
  while (words >> word && word != "pv") {
    std::size_t comma = word.find(',');
    ASSERT_NE(comma, std::string::npos) << status;
    if (first.empty()) first = word.substr(0, comma);
    listed.push_back(std::stoi(word.substr(comma + 1)));
  }
  EXPECT_EQ(listed.size(), 4u) << status;
  // Sorting the reversed list checks that the values never increase from first to last, best first
  // for black.
  EXPECT_TRUE(std::is_sorted(listed.rbegin(), listed.rend())) << status;
  EXPECT_EQ(word, "pv") << status;
  words >> word;
  EXPECT_EQ(word, first);  // the variation starts with the move played
  char buf[MOVE_TEXT_SIZE];
  EXPECT_EQ(std::string(move_text(buf, f.position, out)), first);
  EXPECT_TRUE(is_successor(f.position, f.side, out));
}

TEST_F(AllScores, DriverWithoutMovesLoses) {
  FenPosition f = fen("W:W5:B1,K9");
  Position out;
  EXPECT_EQ(play_decision(allscores_driver(MoveRequest{f.position, f.side, 1, 0, 0, status, nullptr,
                                                       search_settings_now()}),
                          f.side, &out),
            QB_LOSS);
  EXPECT_STREQ(status, "No moves");
  // With no move to play, the driver leaves the output equal to the input position.
  EXPECT_EQ(out, f.position);
}

}  // namespace
