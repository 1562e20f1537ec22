// The book builder's journal: a stopped run goes on without repeating a
// search, and a journal of other searches is refused untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "board/fen.h"
#include "book_tree.h"
#include "journal.h"
#include "openings.h"
#include "support/temp_env.h"

namespace {

namespace fs = std::filesystem;

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

qb::Position position(const char* fen) { return qb::parse_fen(fen)->position; }

// A stand-in for the search: a value that depends on the position alone,
// and a count of the calls.
struct CountingSearch {
  int calls = 0;
  bookgen::Analyser analyser() {
    return [this](const qb::Position& p, qb::Side side) {
      ++calls;
      uint64_t h =
          (uint64_t(p.pieces[0]) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(p.pieces[1]) << 7) ^ p.kings ^ side;
      return int(h % 41) - 20;
    };
  }
};

TEST(BookJournal, KeepsSearchesAcrossRuns) {
  const std::string path = qbtest::make_temp_dir("journal") + "/searches.txt";
  const qb::Position a = position("B:W21-32:B1-12"), b = position("W:W21-32:B1-11,15");
  {
    bookgen::SearchJournal j;
    std::string error;
    ASSERT_TRUE(j.open(path, 21, "abc", &error)) << error;
    EXPECT_TRUE(j.record(a, qb::BLACK, 12));
    EXPECT_TRUE(j.record(b, qb::WHITE, -7));
  }
  bookgen::SearchJournal j;
  std::string error;
  ASSERT_TRUE(j.open(path, 21, "abc", &error)) << error;
  EXPECT_EQ(j.size(), 2u);
  EXPECT_EQ(j.find(a, qb::BLACK), 12);
  EXPECT_EQ(j.find(b, qb::WHITE), -7);
  EXPECT_EQ(j.find(a, qb::WHITE), std::nullopt);
}

// A run stopped while writing leaves a line cut short: it is dropped and
// the next record starts on a line of its own.
TEST(BookJournal, DropsALastLineCutShort) {
  const std::string path = qbtest::make_temp_dir("journal") + "/searches.txt";
  const qb::Position a = position("B:W21-32:B1-12");
  {
    bookgen::SearchJournal j;
    std::string error;
    ASSERT_TRUE(j.open(path, 9, "abc", &error)) << error;
    j.record(a, qb::BLACK, 5);
  }
  std::ofstream(path, std::ios::app) << "31 B:W21-3";
  for (int run = 0; run < 2; ++run) {
    bookgen::SearchJournal j;
    std::string error;
    ASSERT_TRUE(j.open(path, 9, "abc", &error)) << error;
    EXPECT_EQ(j.size(), 1u + run);
    if (run == 0) j.record(a, qb::WHITE, -3);
  }
  EXPECT_EQ(file_text(path).find("B:W21-3\n"), std::string::npos);
}

TEST(BookJournal, RefusesOtherFilesUntouched) {
  const std::string dir = qbtest::make_temp_dir("journal");
  const std::string header = "bookgen searches, depth 9, weights abc\n";
  const struct {
    const char* name;
    std::string text;
    const char* reason;
  } cases[] = {
      {"other depth", "bookgen searches, depth 7, weights abc\n1 B:W21-32:B1-12\n", "another depth"},
      {"other weights", "bookgen searches, depth 9, weights def\n", "other weights"},
      {"not a journal", std::string("\x01\x02odb", 5), "is not a book builder's journal"},
      {"header cut short", "bookgen sea", "is not a book builder's journal"},
      {"bad line", header + "1 B:W21-32:B1-12\nnonsense\n2 B:W21-32:B1-12\n", "line 3 is not a search"},
      {"bad value", header + "x1 B:W21-32:B1-12\n", "line 2 is not a search"},
  };
  for (const auto& c : cases) {
    const std::string path = dir + "/" + c.name;
    std::ofstream(path, std::ios::binary) << c.text;
    bookgen::SearchJournal j;
    std::string error;
    EXPECT_FALSE(j.open(path, 9, "abc", &error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(file_text(path), c.text) << c.name;
  }
}

// The processes that help the one writing a journal read it and keep their
// own searches in memory; a journal never opened keeps them in memory too.
TEST(BookJournal, ReadOnlyAndUnopenedJournalsLeaveNoFile) {
  const std::string dir = qbtest::make_temp_dir("journal");
  const std::string path = dir + "/searches.txt", missing = dir + "/missing.txt";
  const qb::Position a = position("B:W21-32:B1-12"), b = position("W:W21-32:B1-11,15");
  std::string error;
  {
    bookgen::SearchJournal j;
    ASSERT_TRUE(j.open(path, 9, "abc", &error)) << error;
    j.record(a, qb::BLACK, 12);
  }
  const std::string written = file_text(path);
  using Access = bookgen::SearchJournal::Access;

  bookgen::SearchJournal reader;
  ASSERT_TRUE(reader.open(path, 9, "abc", &error, Access::READ_ONLY)) << error;
  EXPECT_EQ(reader.find(a, qb::BLACK), 12);
  EXPECT_TRUE(reader.record(b, qb::WHITE, -7));
  EXPECT_EQ(reader.find(b, qb::WHITE), -7);
  EXPECT_EQ(file_text(path), written);

  bookgen::SearchJournal nothing_yet;
  ASSERT_TRUE(nothing_yet.open(missing, 9, "abc", &error, Access::READ_ONLY)) << error;
  EXPECT_EQ(nothing_yet.size(), 0u);
  EXPECT_TRUE(nothing_yet.record(a, qb::BLACK, 3));
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_FALSE(
      reader.open(path, 7, "abc", &error, Access::READ_ONLY));  // another depth: refused all the same

  bookgen::SearchJournal unopened;
  EXPECT_TRUE(unopened.record(a, qb::BLACK, 5));
  EXPECT_EQ(unopened.find(a, qb::BLACK), 5);
  EXPECT_FALSE(unopened.failed());
}

// Every position an expansion adds is handed to the prefetch before the
// analyser is asked for it, and only once.
TEST(BookJournal, ThePrefetchSeesEveryPositionFirstAndOnce) {
  CountingSearch search;
  bookgen::SearchJournal prefetched;
  int repeated = 0, unannounced = 0;
  auto prefetch = [&](const std::vector<bookgen::Searchable>& wanted) {
    for (const bookgen::Searchable& w : wanted) {
      repeated += prefetched.find(w.position, w.side).has_value();
      prefetched.record(w.position, w.side, search.analyser()(w.position, w.side));
    }
  };
  auto analyser = [&](const qb::Position& p, qb::Side side) {
    std::optional<int> value = prefetched.find(p, side);
    unannounced += !value.has_value();
    return value.value_or(0);
  };
  bookgen::BookTree with_prefetch({}, analyser, prefetch);
  CountingSearch plain_search;  // outlives the tree, whose analyser points at it
  bookgen::BookTree plain({}, plain_search.analyser());
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(with_prefetch.expand_next());
    ASSERT_TRUE(plain.expand_next());
  }
  EXPECT_EQ(repeated, 0);
  EXPECT_EQ(unannounced, 0);
  EXPECT_EQ(size_t(search.calls), prefetched.size());
  EXPECT_EQ(size_t(with_prefetch.node_count()), prefetched.size());
  const std::vector<qb::BookPosition> a = with_prefetch.book_positions(), b = plain.book_positions();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].position, b[i].position);
}

// The tree's growth depends on the values alone, so a second run with the
// journal grows the same book without a search, then goes on searching;
// with the same openings seeded first, or none.
TEST(BookJournal, AResumedTreeRepeatsNoSearch) {
  std::vector<host::Opening> deck;
  std::string error;
  ASSERT_TRUE(host::parse_openings("9-13 22-17 13x22\n11-15 23-19 8-11\n10-14 24-20 6-10\n", deck, error));
  const bookgen::TreeOptions options;
  constexpr int FIRST_RUN = 30;

  for (bool seeded : {false, true}) {
    SCOPED_TRACE(seeded ? "seeded" : "from the start");
    const std::string path = qbtest::make_temp_dir("journal") + "/searches.txt";
    auto grow = [&](bookgen::BookTree& tree) {
      for (size_t k = 0; seeded && k < deck.size(); ++k) ASSERT_TRUE(tree.seed_line(deck[k].after));
      while (tree.expanded_count() < FIRST_RUN) ASSERT_TRUE(tree.expand_next());
    };

    CountingSearch first;
    std::vector<qb::BookPosition> grown;
    {
      bookgen::SearchJournal j;
      ASSERT_TRUE(j.open(path, 9, "abc", &error)) << error;
      bookgen::BookTree tree(options, bookgen::with_journal(first.analyser(), j));
      grow(tree);
      grown = tree.book_positions();
      EXPECT_EQ(size_t(first.calls), j.size());
    }

    CountingSearch second;
    bookgen::SearchJournal j;
    ASSERT_TRUE(j.open(path, 9, "abc", &error)) << error;
    bookgen::BookTree tree(options, bookgen::with_journal(second.analyser(), j));
    grow(tree);
    EXPECT_EQ(second.calls, 0);
    std::vector<qb::BookPosition> again = tree.book_positions();
    ASSERT_EQ(again.size(), grown.size());
    for (size_t i = 0; i < grown.size(); ++i) {
      EXPECT_EQ(again[i].position, grown[i].position);
      EXPECT_EQ(again[i].entry.first, grown[i].entry.first);
      EXPECT_EQ(again[i].entry.value, grown[i].entry.value);
    }
    ASSERT_TRUE(tree.expand_next());
    EXPECT_GT(second.calls, 0);
  }
}

}  // namespace
