// The tree the book builder grows from the start position (a graph, really:
// transposed positions share one node).
//
// Growth is best-first "drop-out" expansion: every position in the tree is
// searched, values are backed up by minimax, and the next position expanded
// is the unexpanded one with the lowest priority, where a line's priority
// adds a cost per ply and, for every move along it, how much worse that move
// is than the best move there. The main lines grow deepest; plausible
// alternatives for either side get their share; bad moves stay leaves.
//
// Lines given in advance (an opening deck, whose moves are imposed on both
// players) are seeded: every position along them is expanded, and the last
// one becomes a root of growth of its own, its priority the cost of its
// plies alone, as if every move on the way were the best one. A line that
// throws away a man still grows as fully as the main line does.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/position.h"
#include "book/book_writer.h"

namespace bookgen {

struct TreeOptions {
  int max_ply = 40;       // positions this deep are never expanded
  int ply_cost = 10;      // priority per ply with a choice of moves
  int second_margin = 4;  // a second move is stored when this close to the best
};

struct Node {
  qb::Position position;
  qb::Side side;
  int ply;                    // at discovery
  int value = 0;              // black's view: the search's, then backed up
  bool expanded = false;      // its successors are in the tree
  std::vector<int> children;  // node indices in move-list order, once expanded
};

// Searches (position, side) to the builder's depth: black's view value.
using Analyser = std::function<int(const qb::Position&, qb::Side side)>;

struct Searchable {
  qb::Position position;
  qb::Side side;
};
// Called with the positions an expansion is about to add, before the
// analyser is asked for any of them: lets several processes search them at
// once and the analyser find the values made.
using Prefetch = std::function<void(const std::vector<Searchable>&)>;

class BookTree {
 public:
  BookTree(const TreeOptions& options, Analyser analyser, Prefetch prefetch = {});

  // Expands the most promising position: searches its successors and backs
  // the values up. False when nothing is left to expand.
  bool expand_next();

  // Expands the start and every position of `line` (the position after each
  // move, Black moving first) not expanded yet, and makes the last one a
  // root of growth. False, with nothing added, when a position does not
  // follow from the one before by a legal move.
  bool seed_line(const std::vector<qb::Position>& line);

  // For every seeded line, in the order first seeded: the expanded positions
  // reached from its last position (itself included).
  std::vector<int> seeded_subtree_sizes() const;

  int expanded_count() const { return expanded_; }
  int node_count() const { return int(nodes_.size()); }
  int searches() const { return searches_; }
  int root_value() const { return nodes_[0].value; }
  int deepest_expanded_ply() const { return deepest_; }

  // The moves of the main line, as text ("11-15 23-19 ...").
  std::string principal_line() const;

  // The expanded positions as book records.
  std::vector<qb::BookPosition> book_positions() const;

 private:
  struct Key {
    uint32_t black, white, kings;
    qb::Side side;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };

  static Key key_of(const qb::Position& p, qb::Side side);
  int node_for(const qb::Position& p, qb::Side side, int ply);
  void expand(int index);
  // The index of the child of `parent` at `p`; -1 when there is none.
  int child_at(int parent, const qb::Position& p) const;
  // The priority of a line's expansion costs: a cost per ply with a choice.
  int step_cost(const Node& n) const;
  int find_expandable() const;
  void back_up();
  int back_up_from(int index, std::vector<uint8_t>& state);
  // How much worse the child is than the best child, for the mover.
  int dropout(const Node& parent, const Node& child) const;
  bool expandable(const Node& n) const;
  // Index in `n.children` of the mover's best child; -1 when unexpanded.
  int best_child(const Node& n) const;

  TreeOptions options_;
  Analyser analyser_;
  Prefetch prefetch_;
  std::vector<Node> nodes_;
  std::unordered_map<Key, int, KeyHash> index_;
  struct Seed {
    int node;
    int priority;
  };
  std::vector<Seed> seeds_;
  int expanded_ = 0;
  int searches_ = 0;
  int deepest_ = 0;
};

}  // namespace bookgen
