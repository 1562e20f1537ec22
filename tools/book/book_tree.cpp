/*
 * Grows an opening book graph best-first from the start position. node_for searches and stores
 * each new position once, keyed by pieces, kings and side to move. expand adds a node's
 * successors, offering the unknown ones to prefetch first, then back_up reruns minimax over the
 * whole graph from the root. find_expandable runs a Dijkstra pass from the root and from seeded
 * line ends, adding a per-ply cost at nodes with a choice and each move's drop-out from the best,
 * and returns the cheapest unexpanded node that can still grow. principal_line and book_positions
 * read the backed-up values to pick moves.
 */
#include "book_tree.h"

#include <algorithm>
#include <climits>
#include <queue>

#include "board/fen.h"
#include "board/movegen.h"
#include "board/movetext.h"
#include "game/score.h"

namespace bookgen {

using qb::BLACK;

namespace {

// Positive when `a` is better than `b` for the side to move.
int preference(qb::Side side, int a, int b) { return side == BLACK ? a - b : b - a; }

// True when each position of `line` follows from the one before it, the
// start first, by a legal move.
bool legal_line(const std::vector<qb::Position>& line) {
  // The line starts from the standard start with Black to move, as the tree's root does.
  qb::Position p = qb::start_position();
  qb::Side side = BLACK;
  for (const qb::Position& next : line) {
    qb::MoveList moves;
    const int count = qb::generate_moves(p, moves, side);
    // Positions are compared whole, so each entry of the line must equal one generated successor
    // exactly.
    if (std::find(moves.moves, moves.moves + count, next) == moves.moves + count) return false;
    p = next;
    side = qb::opponent_of(side);
  }
  // An empty line is refused, so a seeded line always holds at least one move.
  return !line.empty();
}

}  // namespace

std::size_t BookTree::KeyHash::operator()(const Key& k) const {
  // Black and white occupancy are packed into one 64-bit word and mixed by a multiply; kings and
  // side are folded in by a second multiply and an xor.
  uint64_t h = (uint64_t(k.black) << 32 | k.white) * 0x9E3779B97F4A7C15ull;
  return std::size_t(h ^ (uint64_t(k.kings) << 1 | uint64_t(k.side)) * 0xC2B2AE3D27D4EB4Full);
}

BookTree::BookTree(const TreeOptions& options, Analyser analyser, Prefetch prefetch)
    : options_(options), analyser_(std::move(analyser)), prefetch_(std::move(prefetch)) {
  if (prefetch_) prefetch_({{qb::start_position(), BLACK}});
  // The root is always index 0; find_expandable, back_up, root_value and principal_line all start
  // there.
  node_for(qb::start_position(), BLACK, 0);
}

BookTree::Key BookTree::key_of(const qb::Position& p, qb::Side side) {
  return Key{p.pieces[BLACK], p.pieces[qb::WHITE], p.kings, side};
}

int BookTree::node_for(const qb::Position& p, qb::Side side, int ply) {
  const Key key = key_of(p, side);
  auto it = index_.find(key);
  // A transposition returns the existing node, keeping its first ply and value, so the analyser is
  // called once per key.
  if (it != index_.end()) return it->second;
  Node n{p, side, ply};
  n.value = analyser_(p, side);
  ++searches_;
  nodes_.push_back(n);
  return index_[key] = int(nodes_.size()) - 1;
}

bool BookTree::expandable(const Node& n) const {
  // The ply limit and decided scores stop growth, and a side with no pieces or no moves has
  // nothing to add.
  if (n.ply >= options_.max_ply || std::abs(n.value) >= qb::DECIDED_SCORE) return false;
  if (n.position.pieces[BLACK] == 0 || n.position.pieces[qb::WHITE] == 0) return false;
  qb::MoveList moves;
  return qb::generate_moves(n.position, moves, n.side) > 0;
}

int BookTree::step_cost(const Node& n) const {
  // Forced sequences cost nothing; e.g. with ply_cost 10, a line through three nodes with a choice
  // and two forced nodes costs 30 before drop-outs.
  return n.children.size() > 1 ? options_.ply_cost : 0;  // forced moves cost nothing
}

// E.g. Black to move, node valued 50, child at 30: the drop-out is 20; for White the difference is
// reversed. The max keeps every step non-negative, as Dijkstra needs.
int BookTree::dropout(const Node& parent, const Node& child) const {
  // After back_up() the parent's value is its best child's.
  return std::max(0, preference(parent.side, parent.value, child.value));
}

// Best-first over the graph (Dijkstra: every step costs zero or more).
int BookTree::find_expandable() const {
  // best[i] is the lowest priority found so far for node i; INT_MAX marks a node not reached.
  std::vector<int> best(nodes_.size(), INT_MAX);
  using Entry = std::pair<int, int>;  // priority, node
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  best[0] = 0;
  open.push({0, 0});
  // Seeded line ends enter at their own priority, so they grow even when the moves leading there
  // drop far from the best.
  for (const Seed& s : seeds_) {
    if (s.priority < best[s.node]) {
      best[s.node] = s.priority;
      open.push({s.priority, s.node});
    }
  }
  while (!open.empty()) {
    auto [priority, i] = open.top();
    open.pop();
    // A stale entry, superseded by a cheaper path to the same node, is skipped.
    if (priority > best[i]) continue;
    const Node& n = nodes_[i];
    if (!n.expanded) {
      // The first unexpanded node popped is the cheapest; one that cannot grow is a dead end, and
      // the pass goes on elsewhere.
      if (expandable(n)) return i;
      continue;
    }
    const int step = step_cost(n);
    for (int c : n.children) {
      int p = priority + step + dropout(n, nodes_[c]);
      if (p < best[c]) {
        best[c] = p;
        open.push({p, c});
      }
    }
  }
  // Every reachable node is expanded or cannot grow.
  return -1;
}

bool BookTree::expand_next() {
  int i = find_expandable();
  if (i < 0) return false;
  expand(i);
  return true;
}

void BookTree::expand(int index) {
  // Copied out because node_for pushes onto nodes_, which may reallocate it and invalidate
  // references.
  const qb::Position p = nodes_[index].position;
  const qb::Side side = nodes_[index].side;
  const int ply = nodes_[index].ply;
  qb::MoveList moves;
  int count = qb::generate_moves(p, moves, side);
  if (prefetch_) {
    std::vector<Searchable> unknown;
    for (int m = 0; m < count; ++m) {
      // Only positions without a node yet are offered to prefetch.
      if (!index_.contains(key_of(moves.moves[m], qb::opponent_of(side))))
        unknown.push_back({moves.moves[m], qb::opponent_of(side)});
    }
    if (!unknown.empty()) prefetch_(unknown);
  }
  std::vector<int> children;
  for (int m = 0; m < count; ++m)
    children.push_back(node_for(moves.moves[m], qb::opponent_of(side), ply + 1));
  nodes_[index].children = std::move(children);  // node_for may have moved the nodes
  nodes_[index].expanded = true;
  ++expanded_;
  deepest_ = std::max(deepest_, ply);
  // New values change the drop-outs, so each expansion reruns minimax over the whole graph.
  back_up();
}

int BookTree::child_at(int parent, const qb::Position& p) const {
  for (int c : nodes_[parent].children)
    if (nodes_[c].position == p) return c;
  return -1;
}

bool BookTree::seed_line(const std::vector<qb::Position>& line) {
  if (!legal_line(line)) return false;
  int at = 0;
  int priority = 0;
  for (const qb::Position& next : line) {
    // Each position on the line is expanded so that the next one exists as a child; legal_line has
    // already made sure that child_at finds it.
    if (!nodes_[at].expanded) expand(at);
    // The seed priority sums only step costs, with no drop-outs, as if every move were the best.
    priority += step_cost(nodes_[at]);
    at = child_at(at, next);
  }
  if (!nodes_[at].expanded) expand(at);
  auto seeded = [at](const Seed& s) { return s.node == at; };
  // Seeding a line that ends at an already seeded node keeps the first priority.
  if (std::none_of(seeds_.begin(), seeds_.end(), seeded)) seeds_.push_back({at, priority});
  return true;
}

std::vector<int> BookTree::seeded_subtree_sizes() const {
  std::vector<int> sizes;
  for (const Seed& s : seeds_) {
    // seen is cleared for each seed, so nodes shared by several seeds count in each of their
    // sizes.
    std::vector<uint8_t> seen(nodes_.size(), 0);
    std::vector<int> stack{s.node};
    seen[s.node] = 1;
    int count = 0;
    while (!stack.empty()) {
      const Node& n = nodes_[stack.back()];
      stack.pop_back();
      // Unexpanded nodes are not counted and have no children to follow.
      if (!n.expanded) continue;
      ++count;
      for (int c : n.children) {
        if (!seen[c]) {
          seen[c] = 1;
          stack.push_back(c);
        }
      }
    }
    sizes.push_back(count);
  }
  return sizes;
}

void BookTree::back_up() {
  std::vector<uint8_t> state(nodes_.size(), 0);
  back_up_from(0, state);
}

// Minimax in post-order. A node met again while its own subtree is open (a
// cycle through king moves) contributes the value it had.
int BookTree::back_up_from(int index, std::vector<uint8_t>& state) {
  enum : uint8_t { NEW, OPEN, DONE };
  // A DONE node gives its backed-up value; an OPEN one, met again through a cycle, gives the value
  // it had before this pass.
  if (state[index] != NEW) return nodes_[index].value;
  state[index] = OPEN;
  Node& n = nodes_[index];
  // Leaves and unexpanded nodes keep the value of their own search.
  if (n.expanded && !n.children.empty()) {
    int best = n.side == BLACK ? INT_MIN : INT_MAX;
    for (int c : n.children) {
      int v = back_up_from(c, state);
      best = n.side == BLACK ? std::max(best, v) : std::min(best, v);
    }
    n.value = best;
  }
  state[index] = DONE;
  return n.value;
}

int BookTree::best_child(const Node& n) const {
  int best = -1;
  for (int k = 0; k < int(n.children.size()); ++k) {
    // The strict comparison keeps the earliest child in move-list order on ties.
    if (best < 0 || preference(n.side, nodes_[n.children[k]].value, nodes_[n.children[best]].value) > 0)
      best = k;
  }
  return best;
}

std::string BookTree::principal_line() const {
  std::string line;
  const Node* n = &nodes_[0];
  // Stops at an unexpanded node or after max_ply steps, which also bounds a walk round a cycle.
  for (int steps = 0; n->expanded && steps < options_.max_ply; ++steps) {
    int k = best_child(*n);
    if (k < 0) break;
    const Node& next = nodes_[n->children[k]];
    char text[qb::MOVE_TEXT_SIZE];
    if (!line.empty()) line += ' ';
    line += qb::move_text(text, n->position, next.position);
    n = &next;
  }
  return line;
}

std::vector<qb::BookPosition> BookTree::book_positions() const {
  std::vector<qb::BookPosition> out;
  for (const Node& n : nodes_) {
    int first = best_child(n);
    // Skips nodes without children, nodes whose best index does not fit a record, and positions
    // where Black has no pieces.
    if (first < 0 || first > qb::BOOK_MAX_MOVE_INDEX || n.position.pieces[BLACK] == 0) continue;
    int second = qb::BOOK_NO_MOVE;
    // A second move is considered only in positions without kings.
    if (n.position.kings == 0) {
      for (int k = 0; k < int(n.children.size()) && k <= qb::BOOK_MAX_MOVE_INDEX; ++k) {
        if (k == first) continue;
        int loss = preference(n.side, nodes_[n.children[first]].value, nodes_[n.children[k]].value);
        bool better = second == qb::BOOK_NO_MOVE ||
                      preference(n.side, nodes_[n.children[k]].value, nodes_[n.children[second]].value) > 0;
        // Keeps the best child within second_margin of the best; e.g. Black with best 20, others
        // 17 and 12, margin 4: 17 (loss 3) is kept, 12 (loss 8) is not.
        if (loss <= options_.second_margin && better) second = k;
      }
    }
    out.push_back({n.position, n.side, {first, second, n.value}});
  }
  return out;
}

}  // namespace bookgen
