// bookgen: grows an opening book from the start position and the openings
// of a deck by searching every position it adds, and writes it in the
// engine's book format.
//
//   bookgen [--out FILE] [--positions N] [--depth D] [--hash MB] [--weights DIR]
//           [--threads N] [--journal FILE] [--openings FILE|none] [--max-ply P]
//           [--ply-cost C] [--second-margin M] [--save-every N] [--minutes T]
//   bookgen --coverage BOOK [--openings FILE]
//
// Every opening of the deck is in the book whatever its size: the lines are
// expanded first, then the tree grows best-first from the start and from
// each opening. The book is saved every --save-every positions, so an
// interrupted run still leaves a usable book, and checked by loading it
// back at the end. With --journal every search is kept, and a run given the
// same journal goes on where the last one stopped.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "analysis.h"
#include "board/movegen.h"
#include "book/book.h"
#include "book/book_writer.h"
#include "book_tree.h"
#include "command_line.h"
#include "deck_coverage.h"
#include "interface/base/settings.h"
#include "journal.h"
#include "openings.h"
#include "paths.h"
#include "process_group.h"

namespace {

struct Options {
  std::string out = "Quillbar.odb";
  int positions = 5000;
  int depth = 9;
  int hash_mb = 64;
  std::string weights_dir = "engines/";
  std::string journal;
  std::string openings = host::DEFAULT_DECK;
  std::string coverage;  // a book to check against the deck instead of growing one
  int threads = 1;
  int save_every = 500;
  double minutes = 0;  // 0: no limit
  bookgen::TreeOptions tree;
};

// Reads the command line into `o`; returns the status to end with when
// there is no book to grow (help asked for, or a mistake).
std::optional<int> parse_options(int argc, char** argv, Options& o) {
  CLI::App app{
      "Grows an opening book from the start position and a deck's openings by searching every position it "
      "adds.",
      "bookgen"};
  cli::describe(app,
                "usage: bookgen [--out FILE] [--positions N] [--depth D] [--hash MB]\n"
                "               [--weights DIR] [--threads N] [--journal FILE]\n"
                "               [--openings FILE|none] [--max-ply P] [--ply-cost C]\n"
                "               [--second-margin M] [--save-every N] [--minutes T]\n"
                "       bookgen --coverage BOOK [--openings FILE]");
  auto add_int = [&app](const std::string& name, int& target, int low, int high, const std::string& help) {
    cli::add_int(app, name, target, low, high,
                 name + " wants " + std::to_string(low) + " to " + std::to_string(high), help);
  };
  app.add_option("--out", o.out, "the book file (default Quillbar.odb)")->type_name("FILE");
  add_int("--positions", o.positions, 1, 1000000, "positions to expand (default 5000)");
  add_int("--depth", o.depth, 1, 40, "plies searched per position (default 9)");
  add_int("--hash", o.hash_mb, 1, 4096, "hash table in MB (default 64)");
  app.add_option("--weights", o.weights_dir, "weights directory (default engines/)")->type_name("DIR");
  add_int("--threads", o.threads, 1, qb::MAX_SEARCH_THREADS, "search threads (default 1)");
  app.add_option("--journal", o.journal,
                 "keep every search in FILE; a run given the same FILE goes on where the last stopped")
      ->type_name("FILE");
  app.add_option("--openings", o.openings,
                 "every opening of this deck goes into the book (default " + std::string(host::DEFAULT_DECK) +
                     "; none: grow from the start alone)")
      ->type_name("FILE");
  app.add_option("--coverage", o.coverage, "count the deck's openings that BOOK covers, and stop")
      ->type_name("BOOK");
  add_int("--max-ply", o.tree.max_ply, 1, 200, "positions this deep are never expanded (default 40)");
  add_int("--ply-cost", o.tree.ply_cost, 0, 1000, "priority per ply with a choice of moves (default 10)");
  add_int("--second-margin", o.tree.second_margin, 0, 100,
          "a second move is stored when this close to the best (default 4)");
  add_int("--save-every", o.save_every, 1, 1000000, "save the book every N positions (default 500)");
  cli::add_double(app, "--minutes", o.minutes, 0, 1e9, "--minutes wants a number of minutes",
                  "stop after T minutes (default 0: no limit)");
  if (std::optional<int> status = cli::parse(app, argc, argv)) return status;
  if (!o.weights_dir.empty() && o.weights_dir.back() != '/') o.weights_dir += '/';
  if (o.openings == host::DEFAULT_DECK) o.openings = host::find_data_file(o.openings);
  return std::nullopt;
}

bool save(const bookgen::BookTree& tree, const std::string& path) {
  std::string error;
  if (qb::write_book(path, tree.book_positions(), &error)) return true;
  std::fprintf(stderr, "bookgen: %s\n", error.c_str());
  return false;
}

// Loads the written book back and finds every position with its first move.
bool verify(const std::vector<qb::BookPosition>& positions, const std::string& path) {
  if (!qb::load_book(path.c_str(), 0)) return false;
  for (const qb::BookPosition& b : positions) {
    int slot = qb::book_find(b.position, b.side);
    qb::MoveList moves;
    int count = qb::generate_moves(b.position, moves, b.side);
    if (slot == qb::BOOK_NOT_FOUND || qb::book_decode(slot, b.position.kings).first >= count) return false;
  }
  qb::free_book();
  return true;
}

constexpr const char* NO_OPENINGS = "none";
constexpr int MISSING_SHOWN = 5;
constexpr int SEEDS_PER_PROGRESS_LINE = 20;

// Loads `book` and prints how many openings of `deck` it covers (and the
// first few it misses). False when the book cannot be read.
bool report_coverage(const std::vector<host::Opening>& deck, const std::string& book) {
  if (!qb::load_book(book.c_str(), 0)) {
    std::fprintf(stderr, "bookgen: cannot read the book %s\n", book.c_str());
    return false;
  }
  std::printf("deck: %d of %zu openings start in book\n", bookgen::openings_in_book(deck), deck.size());
  for (const std::string& moves : bookgen::openings_missing(deck, MISSING_SHOWN))
    std::printf("  not in book: %s\n", moves.c_str());
  qb::free_book();
  return true;
}

// The book's positions under each deck opening, as "min M, median D, max X".
void print_subtree_sizes(const bookgen::BookTree& tree) {
  std::vector<int> sizes = tree.seeded_subtree_sizes();
  if (sizes.empty()) return;
  std::sort(sizes.begin(), sizes.end());
  std::printf("positions from each opening: min %d, median %d, max %d\n", sizes.front(),
              sizes[sizes.size() / 2], sizes.back());
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (std::optional<int> status = parse_options(argc, argv, o)) return *status;
  bookgen::ProcessGroup group;
  if (!group.lead()) std::freopen("/dev/null", "w", stdout);  // the lead reports for all
  std::string error;
  std::vector<host::Opening> deck;
  if (o.openings != NO_OPENINGS && !host::load_openings(o.openings, deck, error)) {
    std::fprintf(stderr, "bookgen: %s\n", error.c_str());
    return 1;
  }
  if (!o.coverage.empty()) return report_coverage(deck, o.coverage) ? 0 : 1;
  if (!bookgen::start_analysis(o.hash_mb, o.threads, o.weights_dir, &error)) {
    std::fprintf(stderr, "bookgen: %s\n", error.c_str());
    return 1;
  }
  // Without a file the journal keeps the searches in memory, where the
  // tree finds the values the processes made together.
  bookgen::SearchJournal journal;
  if (!o.journal.empty()) {
    using Access = bookgen::SearchJournal::Access;
    if (!journal.open(o.journal, o.depth, bookgen::weights_identity(o.weights_dir), &error,
                      group.lead() ? Access::APPEND : Access::READ_ONLY)) {
      std::fprintf(stderr, "bookgen: %s\n", error.c_str());
      return 1;
    }
    std::printf("%zu searches read from %s\n", journal.size(), o.journal.c_str());
  }
  const std::size_t searches_read = journal.size();
  auto new_searches = [&] { return journal.size() - searches_read; };
  const int depth = o.depth;
  const bookgen::Analyser search = [depth](const qb::Position& p, qb::Side side) {
    return bookgen::analyse(p, side, depth).value;
  };
  auto prefetch = [&](const std::vector<bookgen::Searchable>& wanted) {
    std::vector<bookgen::Searchable> todo;
    for (const bookgen::Searchable& w : wanted)
      if (!journal.find(w.position, w.side)) todo.push_back(w);
    const std::vector<int> values = group.share(todo, search);
    for (std::size_t k = 0; k < todo.size(); ++k) journal.record(todo[k].position, todo[k].side, values[k]);
  };
  bookgen::BookTree tree(o.tree, bookgen::with_journal(search, journal), prefetch);

  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  // Every process takes these decisions together, or the others would wait
  // for ever for its share of the searches.
  auto out_of_time = [&] { return group.any(o.minutes > 0 && seconds() > o.minutes * 60); };
  auto journal_failed = [&] {
    if (!group.any(journal.failed())) return false;
    std::fprintf(stderr, "bookgen: cannot write %s\n", o.journal.c_str());
    return true;
  };
  auto save_failed = [&] { return group.any(group.lead() && !save(tree, o.out)); };
  int seeded = 0;
  for (const host::Opening& opening : deck) {
    if (out_of_time()) break;
    if (!tree.seed_line(opening.after)) {
      std::fprintf(stderr, "bookgen: the opening %s is not a line from the start\n", opening.moves.c_str());
      return 1;
    }
    if (++seeded % SEEDS_PER_PROGRESS_LINE == 0) {
      std::printf("%d/%zu openings seeded, %d searched (%zu new), %.0f s\n", seeded, deck.size(),
                  tree.searches(), new_searches(), seconds());
      std::fflush(stdout);
    }
  }
  if (journal_failed()) return 1;
  if (!deck.empty())
    std::printf("%d of %zu openings seeded: %d positions, %d searched (%zu new), %.0f s\n", seeded,
                deck.size(), tree.expanded_count(), tree.searches(), new_searches(), seconds());
  while (!out_of_time() && tree.expanded_count() < o.positions && tree.expand_next()) {
    if (tree.expanded_count() % 100 == 0) {
      std::printf("%d/%d positions, %d searched (%zu new, %.2f/s), ply %d, %.0f s, value %d: %s\n",
                  tree.expanded_count(), o.positions, tree.searches(), new_searches(),
                  new_searches() / std::max(seconds(), 1e-3), tree.deepest_expanded_ply(), seconds(),
                  tree.root_value(), tree.principal_line().c_str());
      std::fflush(stdout);
    }
    if (tree.expanded_count() % o.save_every == 0 && save_failed()) return 1;
    if (journal_failed()) {
      if (group.lead()) save(tree, o.out);
      return 1;
    }
  }
  if (out_of_time()) std::printf("time limit reached\n");
  const std::vector<long long> searches_made = group.searches_made();
  if (!group.lead()) return 0;
  std::vector<qb::BookPosition> positions = tree.book_positions();
  if (!save(tree, o.out)) return 1;
  if (!verify(positions, o.out)) {
    std::fprintf(stderr, "bookgen: %s does not read back as written\n", o.out.c_str());
    return 1;
  }
  std::printf("wrote %s: %zu positions, %d searches of depth %d, %llu nodes, %.0f s\n", o.out.c_str(),
              positions.size(), tree.searches(), o.depth, bookgen::analysis_nodes(), seconds());
  if (!o.journal.empty())
    std::printf("%s: %zu searches, %zu of them new\n", o.journal.c_str(), journal.size(), new_searches());
  if (searches_made.size() > 1) {
    std::printf("searches by process:");
    for (long long n : searches_made) std::printf(" %lld", n);
    std::printf("\n");
  }
  if (deck.empty()) return 0;
  print_subtree_sizes(tree);
  return report_coverage(deck, o.out) ? 0 : 1;
}
