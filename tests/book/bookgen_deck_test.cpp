// The book builder's opening deck: every opening's lines are expanded, each
// opening grows as a root of its own however bad its moves look from the
// start, and the coverage count says which openings a book starts in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/fen.h"
#include "book/book.h"
#include "book/book_fixture.h"
#include "book_tree.h"
#include "deck_coverage.h"
#include "openings.h"

namespace {

const std::string DECK = std::string(QB_SOURCE_DIR) + "/data/openings/three-move-deck.txt";

std::vector<host::Opening> parse_deck(const std::string& text) {
  std::vector<host::Opening> deck;
  std::string error;
  EXPECT_TRUE(host::parse_openings(text, deck, error)) << error;
  return deck;
}

// A stand-in for the search: a small value that depends on the position
// alone, far below zero for Black whenever a black man stands on `bad_square`
// (0 for none).
bookgen::Analyser stub_search(int bad_square = 0, int* calls = nullptr) {
  uint32_t bad = 0;
  if (bad_square) bad = qb::parse_fen("B:W32:B" + std::to_string(bad_square))->position.pieces[qb::BLACK];
  return [bad, calls](const qb::Position& p, qb::Side side) {
    if (calls) ++*calls;
    uint64_t h =
        (uint64_t(p.pieces[0]) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(p.pieces[1]) << 7) ^ p.kings ^ side;
    int value = int(h % 41) - 20;
    return (p.pieces[qb::BLACK] & bad) ? value - 500 : value;
  };
}

bool in_tree_book(const bookgen::BookTree& tree, const host::Opening& opening) {
  const std::vector<qb::BookPosition> book = tree.book_positions();
  return std::any_of(book.begin(), book.end(), [&](const qb::BookPosition& b) {
    return b.position == opening.after.back() && b.side == bookgen::side_after(opening);
  });
}

TEST(BookDeck, EveryOpeningOfTheDeckStartsInBook) {
  std::vector<host::Opening> deck;
  std::string error;
  ASSERT_TRUE(host::load_openings(DECK, deck, error)) << error;
  ASSERT_EQ(deck.size(), 156u);

  bookgen::BookTree grown({}, stub_search());
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(grown.expand_next());
  qbtest::load_positions(grown.book_positions());
  EXPECT_LT(bookgen::openings_in_book(deck), 100);  // growth from the start alone misses many

  bookgen::BookTree seeded({}, stub_search());
  for (const host::Opening& opening : deck) ASSERT_TRUE(seeded.seed_line(opening.after)) << opening.moves;
  qbtest::load_positions(seeded.book_positions());
  EXPECT_EQ(bookgen::openings_in_book(deck), 156);
  EXPECT_TRUE(bookgen::openings_missing(deck, 5).empty());
  qb::free_book();
}

// Black's 9-13 is made to look like a lost man: from the start no growth
// goes there, while the seeded openings after 9-13 grow like any other.
TEST(BookDeck, ASeededOpeningGrowsHoweverBadItsMovesLook) {
  const std::vector<host::Opening> deck =
      parse_deck("9-13 22-18 10-14\n9-13 23-19 11-16\n11-15 23-19 8-11\n");
  constexpr int EXPANSIONS = 150;

  bookgen::BookTree unseeded({}, stub_search(13));
  for (int i = 0; i < EXPANSIONS; ++i) ASSERT_TRUE(unseeded.expand_next());
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(in_tree_book(unseeded, deck[i])) << deck[i].moves;

  bookgen::BookTree seeded({}, stub_search(13));
  for (const host::Opening& opening : deck) ASSERT_TRUE(seeded.seed_line(opening.after));
  const int after_seeding = seeded.expanded_count();
  EXPECT_EQ(seeded.seeded_subtree_sizes(), std::vector<int>(deck.size(), 1));
  while (seeded.expanded_count() < after_seeding + EXPANSIONS) ASSERT_TRUE(seeded.expand_next());
  const std::vector<int> sizes = seeded.seeded_subtree_sizes();
  ASSERT_EQ(sizes.size(), deck.size());
  for (size_t i = 0; i < deck.size(); ++i) {
    EXPECT_TRUE(in_tree_book(seeded, deck[i])) << deck[i].moves;
    EXPECT_GE(sizes[i], 3) << deck[i].moves << " " << testing::PrintToString(sizes);
  }
}

// Expansions shared by two lines happen once; a line that is not a line of
// moves from the start is refused and adds nothing.
TEST(BookDeck, SeedsOnlyLegalLinesAndExpandsEachPositionOnce) {
  const std::vector<host::Opening> deck = parse_deck("11-15 23-19 8-11\n11-15 23-19 9-13\n");
  bookgen::BookTree tree({}, stub_search());
  ASSERT_TRUE(tree.seed_line(deck[0].after));
  EXPECT_EQ(tree.expanded_count(), 4);  // the start, two positions on the way, the opening
  ASSERT_TRUE(tree.seed_line(deck[1].after));
  EXPECT_EQ(tree.expanded_count(), 5);
  EXPECT_TRUE(tree.seed_line(deck[0].after));  // seeding again adds nothing
  EXPECT_EQ(tree.expanded_count(), 5);

  const qb::Position start = qb::start_position();
  const struct {
    const char* name;
    std::vector<qb::Position> line;
  } refused[] = {
      {"empty", {}},
      {"the start itself", {start}},
      {"a move skipped", {deck[0].after[0], deck[0].after[2]}},
      {"White first", {qb::parse_fen("W:W21-32:B1-12")->position}},
      {"a man lifted off", {qb::parse_fen("W:W21-32:B1-11")->position}},
  };
  for (const auto& c : refused) {
    const int nodes = tree.node_count(), searches = tree.searches(), expanded = tree.expanded_count();
    EXPECT_FALSE(tree.seed_line(c.line)) << c.name;
    EXPECT_EQ(tree.node_count(), nodes) << c.name;
    EXPECT_EQ(tree.searches(), searches) << c.name;
    EXPECT_EQ(tree.expanded_count(), expanded) << c.name;
  }
  EXPECT_EQ(tree.seeded_subtree_sizes(), (std::vector<int>{1, 1}));
}

TEST(BookDeck, CountsTheOpeningsTheLoadedBookStartsIn) {
  const std::vector<host::Opening> deck =
      parse_deck("# three openings\n11-15 23-19 8-11\n9-13 22-17 13x22\n10-14 24-20 6-10\n");
  EXPECT_EQ(bookgen::side_after(deck[0]), qb::WHITE);
  EXPECT_EQ(bookgen::openings_in_book(deck), 0);  // no book loaded

  std::vector<qb::BookPosition> book;
  for (int i : {0, 2}) book.push_back({deck[i].after.back(), qb::WHITE, {0, qb::BOOK_NO_MOVE, 0}});
  book.push_back({deck[1].after.back(), qb::BLACK, {0, qb::BOOK_NO_MOVE, 0}});  // the other side to move
  qbtest::load_positions(book);
  EXPECT_EQ(bookgen::openings_in_book(deck), 2);
  EXPECT_EQ(bookgen::openings_missing(deck, 5), std::vector<std::string>{"9-13 22-17 13x22"});
  EXPECT_TRUE(bookgen::openings_missing(deck, 0).empty());
  qb::free_book();
}

}  // namespace
