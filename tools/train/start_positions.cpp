/*
 * Turns text of one FEN position per line into start positions, refusing the whole text at the
 * first line that does not parse, has a man on its own crowning row, or leaves the side to move
 * without a move. refusal checks one line and fills the position only when it is accepted;
 * parse_start_positions walks the lines, and load_start_positions reads a file into a string and
 * puts its path in front of any error.
 */
#include "train/start_positions.h"

#include <fstream>
#include <sstream>

#include "board/movegen.h"

namespace qb::train {
namespace {

// Why `line` cannot start a game, or "" when it can.
std::string refusal(const std::string& line, FenPosition& parsed) {
  std::optional<FenPosition> fen = parse_fen(line);
  if (!fen) return "'" + line + "' is not a position in FEN form (such as W:W18,21-24:B1-3,9)";
  if (has_man_on_crown_row(fen->position)) return "a man stands on its own crowning row in '" + line + "'";
  MoveList moves;
  if (generate_moves(fen->position, moves, fen->side) == 0)
    return "the side to move has no move in '" + line + "': the game is already over";
  // parsed is written only when the line is accepted.
  parsed = *fen;
  return "";
}

}  // namespace

bool parse_start_positions(const std::string& text, std::vector<FenPosition>& out, std::string& error) {
  out.clear();
  std::istringstream lines(text);
  std::string line;
  // number counts every line, blank and comment lines included, so the error names the line as it
  // appears in the file.
  for (int number = 1; std::getline(lines, line); ++number) {
    // Drops the carriage return of CRLF line endings before the line is parsed.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    FenPosition parsed;
    // Leading blanks and tabs are skipped: for "  W:W18:B1" parsing starts at index 2. Trailing
    // blanks stay in the line.
    std::string why = refusal(line.substr(first), parsed);
    if (!why.empty()) {
      error = "line " + std::to_string(number) + ": " + why;
      // On a refusal out is emptied, so the caller never keeps part of a list.
      out.clear();
      return false;
    }
    out.push_back(parsed);
  }
  if (out.empty()) error = "no positions found";
  return !out.empty();
}

bool load_start_positions(const std::string& path, std::vector<FenPosition>& out, std::string& error) {
  // Read whole and unchanged, so CR bytes reach the parser, which strips them.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  if (!parse_start_positions(text.str(), out, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace qb::train
