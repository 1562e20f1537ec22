// What the endgame databases and the search's hash table hand each other,
// neither side seeing the other. The endgame fills the database record when
// it opens a win/loss/draw database (while no search runs) and empties it
// when it closes one; with the limits at 0 no position is eligible and the
// searches never probe. The hash table's steps come the other way, from the
// caller that opens the databases.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "game/score.h"

namespace qb {

struct PieceSummary;

enum DbVerdict : int { DB_UNKNOWN = 0, DB_WIN = 1, DB_LOSS = 2, DB_DRAW = 3 };

struct SearchDatabase {
  int32_t max_pieces = 0;    // all pieces on the board
  int32_t max_per_side = 0;  // pieces of the larger side
  // The verdict for the side to move (DbVerdict), or a negative no-data
  // answer. A conditional lookup may answer DB_UNKNOWN where the database
  // would have to load data first.
  int (*lookup)(const Position& p, Side side, bool conditional) = nullptr;
  // The score, from black's view, of a position the database calls won for
  // `winner`: positive for a black win, negative for a white win.
  int (*score_win)(const PieceSummary& summary, Side winner) = nullptr;
};
extern SearchDatabase g_search_db;

inline bool db_open() { return g_search_db.lookup != nullptr; }

// A database win for `winner` scored for the side to move.
inline int db_win_score(const PieceSummary& s, Side side, Side winner) {
  return mover_view(side, g_search_db.score_win(s, winner));
}

// The hash table and the database cache draw on the same memory. The table
// is released before the databases close and taken again before they open,
// so that it gets its memory before the cache does.
struct HashTableMemory {
  void (*release)();
  bool (*reserve)();
};

}  // namespace qb
