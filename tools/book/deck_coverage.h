// How much of an opening deck a book covers: an opening is covered when the
// position it leads to has a book move, so that a game started from it
// plays from the book at once.
#pragma once

#include <string>
#include <vector>

#include "board/position.h"
#include "openings.h"

namespace bookgen {

// The side to move at the end of an opening (Black moves first).
qb::Side side_after(const host::Opening& opening);

// The openings of `deck` covered by the book loaded now.
int openings_in_book(const std::vector<host::Opening>& deck);

// The first `limit` openings of `deck` that the loaded book does not cover,
// as their moves.
std::vector<std::string> openings_missing(const std::vector<host::Opening>& deck, int limit);

}  // namespace bookgen
