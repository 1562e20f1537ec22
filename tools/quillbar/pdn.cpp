/*
 * Reads and writes games in PDN. read_pdn hands the text to a Reader that scans it token by token.
 * The Reader starts a new PdnGame whenever tags follow moves or a result, replays each move
 * against the legal moves, and attaches comments and annotation glyphs to the last move. It skips
 * variations, ';' lines and '%' escape lines. write_pdn writes the tags with Result, GameType and
 * any FEN grouped together, then the numbered moves, glyphs and comments, wrapped by LineFiller,
 * and finally the result.
 */
#include "pdn.h"

#include <cctype>
#include <cstdlib>
#include <iterator>

#include "board/fen.h"

namespace host {
namespace {

constexpr size_t LINE_WIDTH = 79;
constexpr const char* GAME_TYPE = "21";

// Escapes quotes and backslashes with a backslash, which read_tag undoes, and turns line breaks
// into spaces so a tag stays on one line; a"b becomes "a\"b".
std::string quoted(const std::string& value) {
  std::string out = "\"";
  for (char c : value) {
    if (c == '"' || c == '\\') out += '\\';
    out += (c == '\n' || c == '\r') ? ' ' : c;
  }
  return out + "\"";
}

// Fills lines up to LINE_WIDTH with the given words.
struct LineFiller {
  std::string out, line;
  void add(const std::string& word) {
    // A line breaks only when it already holds something, so a word longer than LINE_WIDTH still
    // gets a line of its own, unsplit.
    if (!line.empty() && line.size() + 1 + word.size() > LINE_WIDTH) {
      out += line + "\n";
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  std::string finish() {
    if (!line.empty()) out += line + "\n";
    return out;
  }
};

// Only glyphs go right after a move: anything else would read back as part
// of it, or as a move of its own.
bool is_glyph(const std::string& nag) { return nag.find_first_not_of("!?") == std::string::npos; }

// The first figure is Black's score: 1-0 and 2-0 are Black wins, and 1-1 is a draw.
bool is_result_token(const std::string& word, GameResult& result) {
  if (word == "1-0" || word == "2-0") result = GameResult::BLACK_WINS;
  else if (word == "0-1" || word == "0-2") result = GameResult::WHITE_WINS;
  else if (word == "1/2-1/2" || word == "1-1") result = GameResult::DRAW;
  else if (word == "*") result = GameResult::ONGOING;
  else return false;
  return true;
}

// Reads the game text token by token, one game at a time.
class Reader {
 public:
  Reader(const std::string& text, std::vector<PdnGame>& games) : text_(text), games_(games) {}

  bool run(std::string& error) {
    while (true) {
      skip_space();
      if (i_ >= text_.size()) break;
      char c = text_[i_];
      // '%' skips a line only when it is the line's first character; elsewhere it starts a word.
      bool ok = c == '['                      ? read_tag()
                : c == '{'                    ? read_comment()
                : c == '('                    ? skip_variation()
                : c == ';'                    ? skip_line()
                : c == '%' && at_line_start() ? skip_line()
                                              : read_word();
      if (!ok) {
        // The first failure stops the scan, and the error names the game it fell in, counting from
        // 1.
        error = "game " + std::to_string(games_.size() + 1) + ": " + error_;
        return false;
      }
    }
    // Text that ends without a result token still yields its game.
    if (started_) finish_game();
    return true;
  }

 private:
  const std::string& text_;
  std::vector<PdnGame>& games_;
  size_t i_ = 0;
  PdnGame game_;
  bool started_ = false;   // something of the current game has been read
  bool in_moves_ = false;  // its moves have begun
  // Set once a result token ends the game, so the next word or tag opens a new one.
  bool result_seen_ = false;
  std::string error_;

  void skip_space() {
    while (i_ < text_.size() && std::isspace((unsigned char)text_[i_])) ++i_;
  }
  // Only the previous character is checked, so a '%' after leading spaces is not at a line start.
  bool at_line_start() const { return i_ == 0 || text_[i_ - 1] == '\n'; }
  bool skip_line() {
    while (i_ < text_.size() && text_[i_] != '\n') ++i_;
    return true;
  }

  void begin_game() {
    game_ = PdnGame{};
    // The record starts from new_game() until a FEN tag replaces it.
    game_.record = new_game();
    started_ = true;
    in_moves_ = false;
    result_seen_ = false;
  }

  void finish_game() {
    // A result token among the moves wins over the Result tag, which is only a fallback; a tag
    // that reads as no result leaves the default.
    if (!result_seen_) {
      GameResult r;
      if (is_result_token(game_.tag("Result"), r)) game_.result = r;
    }
    games_.push_back(game_);
    started_ = false;
  }

  bool read_tag() {
    // Tags after moves or a result open a new game, so games need no separator other than their
    // tag section.
    if (started_ && (in_moves_ || result_seen_)) finish_game();
    if (!started_) begin_game();
    ++i_;  // '['
    skip_space();
    size_t begin = i_;
    while (i_ < text_.size() && (std::isalnum((unsigned char)text_[i_]) || text_[i_] == '_')) ++i_;
    std::string name = text_.substr(begin, i_ - begin);
    skip_space();
    if (name.empty() || i_ >= text_.size() || text_[i_] != '"') return fail("malformed tag");
    ++i_;
    std::string value;
    while (i_ < text_.size() && text_[i_] != '"') {
      // A backslash takes the next character literally, so \" does not end the value.
      if (text_[i_] == '\\' && i_ + 1 < text_.size()) ++i_;
      value += text_[i_++];
    }
    if (i_ >= text_.size()) return fail("unterminated tag value");
    ++i_;
    skip_space();
    if (i_ >= text_.size() || text_[i_] != ']') return fail("tag without ']'");
    ++i_;
    if (name == "FEN") {
      auto fen = qb::parse_fen(value);
      if (!fen) return fail("cannot read the FEN tag '" + value + "'");
      // The record restarts from the FEN's position and side with no moves; write_pdn later
      // rebuilds the FEN tag from this record.
      game_.record = GameRecord{fen->position, fen->side, {}};
    }
    game_.tags.push_back({name, value});
    return true;
  }

  // Braces don't nest: the first '}' ends the comment. A comment before the first move is dropped;
  // later ones join the last move's comment with a space.
  bool read_comment() {
    size_t end = text_.find('}', i_);
    if (end == std::string::npos) return fail("unterminated comment");
    std::string comment = clean_comment(text_.substr(i_ + 1, end - i_ - 1));
    i_ = end + 1;
    if (started_ && !game_.record.moves.empty() && !comment.empty()) {
      std::string& c = game_.record.moves.back().comment;
      c = c.empty() ? comment : c + " " + comment;
    }
    return true;
  }

  // Counts parentheses so nested variations are skipped whole and their moves never played; "(9-14
  // (22-18))" ends at the second ')'.
  bool skip_variation() {
    int depth = 0;
    for (; i_ < text_.size(); ++i_) {
      if (text_[i_] == '(') ++depth;
      else if (text_[i_] == ')' && --depth == 0) {
        ++i_;
        return true;
      }
    }
    return fail("unterminated variation");
  }

  bool read_word() {
    size_t begin = i_;
    while (i_ < text_.size() && !std::isspace((unsigned char)text_[i_]) &&
           std::string("[]{}();").find(text_[i_]) == std::string::npos)
      ++i_;
    std::string word = text_.substr(begin, i_ - begin);
    if (word.empty()) {  // a stray ']' or ')'
      ++i_;
      return true;
    }
    // A word after a result, or one before anything of a game has been read, starts a game, so
    // untagged games split at each result.
    if (!started_ || result_seen_) begin_game();
    GameResult result;
    if (is_result_token(word, result)) {
      game_.result = result;
      result_seen_ = true;
      finish_game();
      return true;
    }
    // Move numbers ("12." or "12...", also glued to the move) carry nothing
    // the record keeps; annotation glyphs, glued to the move or on their
    // own, and numeric NAGs belong to the move before them.
    size_t k = 0;
    while (k < word.size() && std::isdigit((unsigned char)word[k])) ++k;
    // Strips a leading move number only when a dot follows the digits: "12.9-13" becomes "9-13",
    // and "12..." becomes empty and is ignored. "9-13" is kept, since a move also starts with
    // digits.
    if (k > 0 && k < word.size() && word[k] == '.') {
      while (k < word.size() && word[k] == '.') ++k;
      word = word.substr(k);
    }
    // "9-13?!" splits into the move "9-13" and the glyph "?!".
    size_t glyphs = word.find_last_not_of("!?") + 1;  // 0 when the word is all glyphs
    std::string nag = word.substr(glyphs);
    word.erase(glyphs);
    // A "$n" word only sets the glyph. A move word is played first, so the glyph glued to it lands
    // on that new move.
    if (!word.empty() && word[0] == '$') nag = glyph_of_nag(word);
    else if (!word.empty() && !play(word)) return false;
    // A move keeps its first judgement: "12-16?! $1" is "?!".
    if (started_ && !game_.record.moves.empty() && game_.record.moves.back().nag.empty())
      game_.record.moves.back().nag = nag;
    return true;
  }

  // "$2" is "?": the six numbered judgements of a move; others are dropped.
  static std::string glyph_of_nag(const std::string& word) {
    static const char* const GLYPHS[] = {"", "!", "?", "!!", "??", "!?", "?!"};
    int n = std::atoi(word.c_str() + 1);
    // Numbers outside 1..6, and words that atoi reads as 0, give no glyph.
    return n > 0 && n < int(std::size(GLYPHS)) ? GLYPHS[n] : "";
  }

  bool play(const std::string& word) {
    in_moves_ = true;
    GameRecord& r = game_.record;
    std::vector<LegalMove> moves = legal_moves(r.position(), r.side_to_move());
    MoveMatch match = find_move(word, moves);
    if (match.status != MoveLookup::FOUND) {
      // The move number assumes two plies a move from the record's start: with 4 moves played, the
      // failing ply is reported as move 3.
      return fail("move " + std::to_string(r.moves.size() / 2 + 1) + ": '" + word + "' " +
                  (match.status == MoveLookup::AMBIGUOUS ? "is ambiguous" : "is not legal"));
    }
    r.play(moves[match.index]);
    return true;
  }

  bool fail(const std::string& message) {
    error_ = message;
    return false;
  }
};

}  // namespace

// Replaces the value of the first tag with that name, keeping its place; otherwise appends a new
// tag.
void PdnGame::set_tag(const std::string& name, const std::string& value) {
  for (PdnTag& t : tags) {
    if (t.name == name) {
      t.value = value;
      return;
    }
  }
  tags.push_back({name, value});
}

// The first match wins; a missing tag reads as "".
std::string PdnGame::tag(const std::string& name) const {
  for (const PdnTag& t : tags)
    if (t.name == name) return t.value;
  return "";
}

const char* result_text(GameResult result) {
  switch (result) {
    case GameResult::BLACK_WINS:
      return "1-0";
    case GameResult::WHITE_WINS:
      return "0-1";
    case GameResult::DRAW:
      return "1/2-1/2";
    // Every result not listed, ONGOING included, is written as "*".
    default:
      return "*";
  }
}

// Braces become parentheses so the text cannot close its own {...} block, and whitespace runs
// collapse to one space with none at either end: " a\n {b} " becomes "a (b)".
std::string clean_comment(const std::string& text) {
  std::string out;
  bool space = false;
  for (char c : text) {
    if (c == '{') c = '(';
    if (c == '}') c = ')';
    if (std::isspace((unsigned char)c)) {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

std::string write_pdn(const PdnGame& game) {
  const GameRecord& r = game.record;
  // Only a game from the start position with Black to move leaves out the FEN tag.
  bool standard = r.start == qb::start_position() && r.start_side == qb::BLACK;
  std::string out;
  auto tag_line = [&](const std::string& name, const std::string& value) {
    out += "[" + name + " " + quoted(value) + "]\n";
  };
  auto result_block = [&] {
    tag_line("Result", result_text(game.result));
    tag_line("GameType", GAME_TYPE);
    if (!standard) tag_line("FEN", qb::position_text(r.start, qb::Side(r.start_side)));
  };
  bool result_written = false;
  // Stored GameType and FEN tags are dropped and rebuilt from the record. The Result block takes
  // the Result tag's place, or follows all other tags, and its value comes from game.result.
  for (const PdnTag& t : game.tags) {
    if (t.name == "GameType" || t.name == "FEN") continue;
    if (t.name == "Result") {
      result_block();
      result_written = true;
    } else {
      tag_line(t.name, t.value);
    }
  }
  if (!result_written) result_block();
  out += "\n";

  LineFiller body;
  for (size_t i = 0; i < r.moves.size(); ++i) {
    // Even plies are Black's. A record starting with White shifts the count by one: i=0 is ply 1,
    // written "1..." before the move, and i=1 is ply 2, written "2.".
    int ply = int(i) + (r.start_side == qb::WHITE ? 1 : 0);
    bool black_move = ply % 2 == 0;
    if (black_move) body.add(std::to_string(ply / 2 + 1) + ".");
    else if (i == 0) body.add(std::to_string(ply / 2 + 1) + "...");
    const std::string& nag = r.moves[i].nag;
    // Only '!'/'?' glyphs are glued to the move; other nags are not written, and an empty nag adds
    // nothing.
    body.add(r.moves[i].text + (is_glyph(nag) ? nag : ""));
    std::string comment = clean_comment(r.moves[i].comment);
    if (comment.empty()) continue;
    // Comments are split into words so long ones wrap like the moves.
    size_t start = 0;
    std::vector<std::string> words;
    while (start < comment.size()) {
      size_t space = comment.find(' ', start);
      if (space == std::string::npos) space = comment.size();
      words.push_back(comment.substr(start, space - start));
      start = space + 1;
    }
    // clean_comment leaves no empty words, so the braces always have a word to attach to; a
    // one-word comment gets both braces.
    words.front() = "{" + words.front();
    words.back() += "}";
    for (const std::string& w : words) body.add(w);
  }
  // The result token always ends the move text, "*" included.
  body.add(result_text(game.result));
  // A blank line after each game separates games written one after another.
  return out + body.finish() + "\n";
}

bool read_pdn(const std::string& text, std::vector<PdnGame>& games, std::string& error) {
  // On failure `games` still holds every game finished before the error.
  games.clear();
  Reader reader(text, games);
  return reader.run(error);
}

}  // namespace host
