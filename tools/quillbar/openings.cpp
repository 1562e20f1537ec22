/*
 * Turns an opening deck into Opening records by replaying each line's moves from a new game, so
 * every move is checked against the legal moves and stored with its full notation and the position
 * after it. load_openings reads a whole file and passes its text to parse_openings, prefixing any
 * error with the path.
 */
#include "openings.h"

#include <fstream>
#include <sstream>

#include "game.h"

namespace host {

bool parse_openings(const std::string& text, std::vector<Opening>& out, std::string& error) {
  out.clear();
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    // Drops a trailing CR so decks saved with CRLF endings still read.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string word;
    // Blank lines are skipped, and so is a line whose first word starts with '#'; only that first
    // word is tested.
    if (!(words >> word) || word[0] == '#') continue;
    Opening opening;
    GameRecord game = new_game();
    do {
      std::vector<LegalMove> moves = legal_moves(game.position(), game.side_to_move());
      MoveMatch match = find_move(word, moves);
      if (match.status != MoveLookup::FOUND) {
        error = "line " + std::to_string(number) + ": '" + word + "' is not a legal move there";
        // Any bad move empties `out`, so a caller never sees a partial deck.
        out.clear();
        return false;
      }
      game.play(moves[match.index]);
      opening.notation.push_back(game.moves.back().text);
      opening.after.push_back(game.position());
      // Words are rejoined with single spaces, whatever spacing the deck used.
      if (!opening.moves.empty()) opening.moves += ' ';
      opening.moves += word;
    } while (words >> word);
    out.push_back(opening);
  }
  if (out.empty()) error = "no openings found";
  return !out.empty();
}

bool load_openings(const std::string& path, std::vector<Opening>& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  if (!parse_openings(text.str(), out, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace host
