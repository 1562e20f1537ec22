/*
 * Keeps a file of search values so a stopped book build can resume without searching again. open
 * checks that the header names the same depth and weights, loads every "VALUE FEN" line into a map
 * keyed by FEN text, drops an unfinished last line and, unless read-only, reopens the file for
 * appending. with_journal wraps an analyser so each position is looked up first and is searched
 * and recorded only on a miss. weights_identity hashes both weight files, so the header changes
 * when the weights do.
 */
#include "journal.h"

#include <cinttypes>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "board/fen.h"
#include "eval/weights.h"

namespace bookgen {

namespace {

std::string header_line(int depth, const std::string& weights) {
  return "bookgen searches, depth " + std::to_string(depth) + ", weights " + weights;
}

bool read_file(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

// "VALUE FEN" into the map; false for anything else.
bool read_search(const std::string& line, std::unordered_map<std::string, int>& values) {
  std::size_t space = line.find(' ');
  // No space, or a space in the first column, is refused.
  if (space == std::string::npos || space == 0) return false;
  int value = 0;
  try {
    std::size_t used = 0;
    value = std::stoi(line.substr(0, space), &used);
    // The value must use every character before the space, so "12x" is refused though stoi alone
    // would read 12.
    if (used != space) return false;
  } catch (const std::exception&) {
    return false;
  }
  std::optional<qb::FenPosition> fen = qb::parse_fen(line.substr(space + 1));
  if (!fen) return false;
  // Keyed by the position_text of the parsed FEN, the same form that find and record use, so equal
  // positions written differently share one key.
  values[qb::position_text(fen->position, fen->side)] = value;
  return true;
}

}  // namespace

SearchJournal::~SearchJournal() {
  if (file_) std::fclose(file_);
}

bool SearchJournal::open(const std::string& path, int depth, const std::string& weights, std::string* error,
                         Access access) {
  const std::string header = header_line(depth, weights);
  std::string text;
  bool exists = read_file(path, text);
  std::unordered_map<std::string, int> values;
  std::size_t kept = text.size();  // bytes of whole lines
  if (exists && !text.empty()) {
    std::size_t end = text.find('\n');
    if (end == std::string::npos || text.compare(0, end, header) != 0) {
      // A header from this tool with other settings gets its own message, quoting the header
      // found.
      bool ours = text.rfind("bookgen searches, ", 0) == 0;
      *error =
          path + (ours ? " holds searches of another depth or other weights (" + text.substr(0, end) + ")"
                       : " is not a book builder's journal");
      return false;
    }
    // A stopped run may leave its last line unfinished: it is dropped.
    kept = text.rfind('\n') + 1;
    int line_number = 1;
    for (std::size_t at = end + 1; at < kept; ++line_number) {
      std::size_t next = text.find('\n', at);
      if (!read_search(text.substr(at, next - at), values)) {
        *error = path + " line " + std::to_string(line_number + 1) + " is not a search (VALUE FEN)";
        return false;
      }
      at = next + 1;
    }
  }
  if (access == Access::READ_ONLY) {
    values_ = std::move(values);
    return true;
  }
  std::error_code ec;
  // The unfinished tail is cut off before appending, so a new line cannot join it.
  if (kept < text.size()) std::filesystem::resize_file(path, kept, ec);
  file_ = ec ? nullptr : std::fopen(path.c_str(), "ab");
  // The header is written only to a new or empty file, and the flush makes a failing write show
  // here rather than later.
  if (!file_ || (text.empty() && std::fprintf(file_, "%s\n", header.c_str()) < 0) ||
      std::fflush(file_) != 0) {
    *error = "cannot write " + path;
    return false;
  }
  path_ = path;
  values_ = std::move(values);
  return true;
}

std::optional<int> SearchJournal::find(const qb::Position& p, qb::Side side) const {
  auto it = values_.find(qb::position_text(p, side));
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

bool SearchJournal::record(const qb::Position& p, qb::Side side, int value) {
  std::string text = qb::position_text(p, side);
  values_[text] = value;
  // READ_ONLY leaves file_ null, so values found then live only in memory.
  if (!file_) return true;  // kept in memory only
  bool written = std::fprintf(file_, "%d %s\n", value, text.c_str()) > 0 && std::fflush(file_) == 0;
  // failed_ stays set once any write has failed.
  failed_ = failed_ || !written;
  return written;
}

Analyser with_journal(Analyser search, SearchJournal& journal) {
  return [search = std::move(search), &journal](const qb::Position& p, qb::Side side) {
    // On a miss the value is returned even if recording it fails.
    if (std::optional<int> known = journal.find(p, side)) return *known;
    int value = search(p, side);
    journal.record(p, side, value);
    return value;
  };
}

std::string weights_identity(const std::string& weights_dir) {
  uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a
  for (const char* name : {qb::KINGS_WEIGHTS_FILE, qb::NO_KINGS_WEIGHTS_FILE}) {
    std::string bytes;
    // An unreadable weight file gives an empty identity.
    if (!read_file(weights_dir + name, bytes)) return "";
    for (unsigned char c : bytes) hash = (hash ^ c) * 0x100000001b3ull;
  }
  char text[17];
  // Sixteen zero-padded hex digits, the whole 64-bit hash.
  std::snprintf(text, sizeof text, "%016" PRIx64, hash);
  return text;
}

}  // namespace bookgen
