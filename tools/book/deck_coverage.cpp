/*
 * Checks an opening deck against the loaded book: an opening counts when the position after its
 * last move, with the side to move found from the number of positions, has a book entry.
 */
#include "deck_coverage.h"

#include "book/book.h"

namespace bookgen {

namespace {

bool in_book(const host::Opening& opening) {
  return qb::book_find(opening.after.back(), side_after(opening)) != qb::BOOK_NOT_FOUND;
}

}  // namespace

qb::Side side_after(const host::Opening& opening) {
  // An odd number of positions means Black made the last move, so White is to move.
  return opening.after.size() % 2 == 1 ? qb::WHITE : qb::BLACK;
}

int openings_in_book(const std::vector<host::Opening>& deck) {
  int covered = 0;
  for (const host::Opening& opening : deck) covered += in_book(opening);
  return covered;
}

std::vector<std::string> openings_missing(const std::vector<host::Opening>& deck, int limit) {
  std::vector<std::string> missing;
  for (const host::Opening& opening : deck) {
    if (int(missing.size()) < limit && !in_book(opening)) missing.push_back(opening.moves);
  }
  return missing;
}

}  // namespace bookgen
