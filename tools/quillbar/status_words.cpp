/*
 * Turns the first line of an engine status message into words a player can read. Each line is
 * tried against the forms in a fixed order, and the first that matches gives the words: search
 * progress first, then the table of fixed start-up and failure lines by how they begin, then
 * distance play, conversion play, draw analysis and book moves. A line that matches none of these
 * is returned as it arrived.
 */
#include "status_words.h"

#include <cstdio>
#include <cstring>

#include "progress.h"

namespace host {
namespace {

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Fixed lines of the engine's start-up and failures, by how they begin.
struct FixedLine {
  const char* begins;
  const char* words;
};
// Entries are tried in order and the first prefix that matches wins, so a longer prefix must come
// before any shorter prefix it starts with.
constexpr FixedLine FIXED_LINES[] = {
    {"Thinking", "thinking…"},
    {"Wait for db init", "loading the endgame databases…"},
    {"Opening aux db", "opening the distance databases…"},
    {"Cannot find endgame database files", "no endgame databases found; playing without them"},
    {"Cannot open endgame db driver", "the endgame databases cannot be opened; playing without them"},
    {"See ", "the endgame databases cannot be opened; playing without them"},
    {"No moves", "no legal move"},
    {"Illegal position", "the engine refuses this position"},
    {"Internal error", "the engine failed to move"},
};

// "4-8 (black wins in 7)*": database distance play, the distance in plies.
bool distance_play_words(const std::string& line, std::string& words) {
  char side[8] = "", verb[8] = "";
  int plies = 0;
  const char* open = std::strchr(line.c_str(), '(');
  // The verdict is read from the first '('; all three fields must parse, and each word is capped
  // at 7 characters to fit its buffer.
  if (!open || std::sscanf(open, "(%7s %7s in %d)", side, verb, &plies) != 3) return false;
  bool black = std::strcmp(side, "black") == 0;
  if (!black && std::strcmp(side, "white") != 0) return false;
  bool wins = std::strcmp(verb, "wins") == 0;
  if (!wins && std::strcmp(verb, "loses") != 0) return false;
  // Black wins when the side is black and the verb is wins, or the side is white and the verb is
  // loses; for example "white loses in 6" gives Black in (6+1)/2 = 3 moves.
  const char* winner = black == wins ? "Black" : "White";
  words = std::string("endgame databases: ") + winner + " wins in " + std::to_string((plies + 1) / 2);
  return true;
}

// "value=3900,  4-8 (conv. in 5)*": database conversion play, Black's view.
bool conversion_play_words(const std::string& line, std::string& words) {
  int value = 0;
  if (line.find("(conv. in ") == std::string::npos || std::sscanf(line.c_str(), "value=%d", &value) != 1)
    return false;
  // A positive value gives Black; any other value, zero included, gives White.
  words = std::string("endgame databases: ") + (value > 0 ? "Black" : "White") + " wins";
  return true;
}

// "depth 4; 11-15* (0.500), 9-13 (0.310), ": the drawn-ending analysis.
bool draw_analysis_words(const std::string& line, std::string& words) {
  int depth = 0, used = 0;
  // %n is stored only if the scan gets past the ';', so used stays 0 on a line with a depth but no
  // semicolon, and that line is refused.
  if (std::sscanf(line.c_str(), "depth %d;%n", &depth, &used) != 1 || used == 0) return false;
  words = "endgame databases: a draw";
  return true;
}

// "22-17(8/8)*  22-18(8/6)*": the book's moves with their values and depths.
bool book_words(const std::string& line, std::string& words) {
  int from = 0, to = 0, value = 0, depth = 0;
  char sep = 0;
  // All five fields must parse; "22-17(8/8)*" gives 22, '-', 17, 8 and 8. The numbers are then
  // discarded.
  if (std::sscanf(line.c_str(), "%d%c%d(%d/%d)", &from, &sep, &to, &value, &depth) != 5) return false;
  words = "book move";
  return true;
}

std::string progress_words(const Progress& p) {
  std::string words = "depth " + std::to_string(p.depth);
  return p.pv.empty() ? words : words + ": " + p.pv;
}

}  // namespace

std::string status_words(const std::string& status) {
  // When there is no newline, find returns npos and the whole status is kept.
  std::string line = status.substr(0, status.find('\n'));
  if (auto p = parse_progress(line)) return progress_words(*p);
  for (const FixedLine& f : FIXED_LINES)
    if (starts_with(line, f.begins)) return f.words;
  std::string words;
  if (distance_play_words(line, words) || conversion_play_words(line, words) ||
      draw_analysis_words(line, words) || book_words(line, words))
    return words;
  return line;
}

}  // namespace host
