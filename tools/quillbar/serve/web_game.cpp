/*
 * Turns the page's JSON into a rules-checked game record and back. replay_game rebuilds a
 * GameRecord from a start FEN and move texts, refusing the first bad item. game_state renders that
 * record for the page: a FEN and board string for every position, the legal moves now and the
 * rules' verdict. add_notes writes the page's notes onto the record's moves, and game_pdn copies
 * that record into the PDN it writes. read_one_pdn goes the other way, from PDN text to the fields
 * replay_game and add_notes take.
 */
#include "web_game.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <cstdio>

#include "board/fen.h"
#include "pdn.h"
#include "status_words.h"

namespace host::web {
namespace {

const char* side_word(int side) { return side == qb::WHITE ? "white" : "black"; }

Json move_json(const LegalMove& m) {
  return {{"text", move_notation(m)}, {"squares", m.squares}, {"capture", m.capture}};
}

// Compares the text with each finished result's own wording; any other text, the empty one
// included, gives ONGOING.
GameResult result_from_text(const std::string& text) {
  for (GameResult r : {GameResult::BLACK_WINS, GameResult::WHITE_WINS, GameResult::DRAW})
    if (text == result_text(r)) return r;
  return GameResult::ONGOING;
}

// A tag name is one word; anything else would break the record's framing.
bool is_tag_name(const std::string& name) {
  if (name.empty() || name.size() > 40) return false;
  for (char c : name)
    if (!std::isalnum((unsigned char)c) && c != '_') return false;
  return true;
}

// The move judgements a note may carry, the six a PDN reader knows.
constexpr const char* GLYPHS[] = {"!", "?", "!!", "??", "!?", "?!"};

// The caller must check is_string first, since get<std::string>() throws on any other JSON type;
// add_notes does so through its || ordering.
bool is_glyph(const Json& nag) {
  return std::find(std::begin(GLYPHS), std::end(GLYPHS), nag.get<std::string>()) != std::end(GLYPHS);
}

// `what` closes the quote this opens: i = 2 with "' must be..." gives "'notes[2]' must be...".
std::string note_error(size_t i, const std::string& what) {
  return "'notes[" + std::to_string(i) + "]" + what;
}

// A note as the page keeps it, or null for a move without one.
Json note_json(const PlayedMove& m) {
  // Null only when both the glyph and the comment are empty.
  if (m.nag.empty() && m.comment.empty()) return nullptr;
  return {{"nag", m.nag}, {"comment", m.comment}};
}

}  // namespace

std::string board_squares(const qb::Position& p) {
  // Index n is bit n, so out[0] is square 1; squares without a piece stay '-'.
  std::string out(32, '-');
  for (int n = 0; n < 32; ++n) {
    uint32_t bit = 1u << n;
    bool king = p.kings & bit;
    if (p.black() & bit) out[n] = king ? 'B' : 'b';
    if (p.white() & bit) out[n] = king ? 'W' : 'w';
  }
  return out;
}

bool replay_game(const std::string& fen, const std::vector<std::string>& moves, GameRecord& game,
                 std::string& error) {
  // `game` is overwritten even on failure: after a bad move it holds the moves played before it.
  game = new_game();
  if (!fen.empty()) {
    auto parsed = qb::parse_fen(fen);
    if (!parsed) {
      error = "cannot read the position '" + fen + "'";
      return false;
    }
    if (qb::has_man_on_crown_row(parsed->position)) {
      error = "a man stands on its own crowning row in '" + fen + "'";
      return false;
    }
    game = GameRecord{parsed->position, parsed->side, {}};
  }
  for (size_t i = 0; i < moves.size(); ++i) {
    // Checked before each move, so the last move may end the game, but any move after the end is
    // refused.
    if (rules_outcome(game, 0).over()) {
      error = "move " + std::to_string(i + 1) + " comes after the game has ended";
      return false;
    }
    std::vector<LegalMove> legal = legal_moves(game.position(), game.side_to_move());
    // `m.index` indexes `legal` only when the status is FOUND.
    MoveMatch m = find_move(moves[i], legal);
    if (m.status != MoveLookup::FOUND) {
      error = "move " + std::to_string(i + 1) + " '" + moves[i] + "' is " +
              (m.status == MoveLookup::AMBIGUOUS ? "ambiguous" : "not a legal move") + " for " +
              side_name(game.side_to_move()) + "; legal: " + move_list_text(legal);
      return false;
    }
    game.play(legal[m.index]);
  }
  return true;
}

Json game_state(const GameRecord& game) {
  Json positions = Json::array(), played = Json::array();
  // positions[k] is the position after k moves, so there is one more position than moves.
  positions.push_back({{"fen", qb::position_text(game.start, qb::Side(game.start_side))},
                       {"board", board_squares(game.start)}});
  for (size_t i = 0; i < game.moves.size(); ++i) {
    // Sides alternate by flipping the low bit: with start_side 1, move 0 is played by side 1 and
    // leaves side 0 to move.
    int side = game.start_side ^ int(i & 1);
    played.push_back(game.moves[i].text);
    positions.push_back({{"fen", qb::position_text(game.moves[i].after, qb::Side(side ^ 1))},
                         {"board", board_squares(game.moves[i].after)}});
  }
  Json legal = Json::array();
  for (const LegalMove& m : legal_moves(game.position(), game.side_to_move())) legal.push_back(move_json(m));
  Outcome outcome = rules_outcome(game, 0);
  return {
      {"start", positions[0]["fen"]}, {"start_side", side_word(game.start_side)}, {"moves", played},
      {"positions", positions},       {"side", side_word(game.side_to_move())},   {"legal", legal},
      {"over", outcome.over()},       {"result", result_text(outcome.result)},    {"reason", outcome.reason}};
}

Json status_json(const std::string& status) {
  Json out = {{"text", status_words(status)}};
  if (auto p = parse_progress(status)) {
    out["depth"] = p->depth;
    out["value"] = p->value;
    // As a one-character string, because nlohmann::json would store a bare char as a number.
    out["bound"] = std::string(1, p->bound);
    out["seconds"] = p->seconds;
    out["knps"] = p->knps;
    out["pv"] = p->pv;
  }
  return out;
}

std::string game_pdn(const GameRecord& game, const Json& tags, const std::string& result) {
  PdnGame pdn;
  pdn.record = game;
  // A result text that matches no finished result leaves the game as ONGOING.
  pdn.result = result_from_text(result);
  // Malformed tags or bad tag names are skipped rather than failing the export.
  if (tags.is_array())
    for (const Json& tag : tags)
      if (tag.is_array() && tag.size() == 2 && tag[0].is_string() && tag[1].is_string() &&
          is_tag_name(tag[0]))
        pdn.set_tag(tag[0], tag[1]);
  pdn.set_tag("Result", "");
  return write_pdn(pdn);
}

bool add_notes(const Json& notes, GameRecord& game, std::string& error) {
  // Fewer notes than moves is allowed; moves past the last entry keep the notes they had.
  if (!notes.is_array() || notes.size() > game.moves.size()) {
    error = "'notes' must be a list with at most one entry a move";
    return false;
  }
  for (size_t i = 0; i < notes.size(); ++i) {
    const Json& note = notes[i];
    // A null entry leaves that move's note as it was.
    if (note.is_null()) continue;
    if (!note.is_object()) {
      error = note_error(i, "' must be null or an object {nag, comment}");
      return false;
    }
    // A missing field counts as "".
    Json nag = note.value("nag", Json("")), comment = note.value("comment", Json(""));
    if (!nag.is_string() || !(nag == "" || is_glyph(nag))) {
      error = note_error(i, ".nag' must be one of \"!\", \"?\", \"!!\", \"??\", \"!?\", \"?!\" or \"\"");
      return false;
    }
    if (!comment.is_string()) {
      error = note_error(i, ".comment' must be a text");
      return false;
    }
    // Entries before a failing one have already been written into `game` when it returns false.
    game.moves[i].nag = nag;
    game.moves[i].comment = comment;
  }
  return true;
}

bool read_one_pdn(const std::string& text, Json& out, std::string& error) {
  std::vector<PdnGame> games;
  if (!read_pdn(text, games, error)) return false;
  if (games.empty()) {
    error = "no game found in the PDN text";
    return false;
  }
  // Only the first game is loaded; any later ones in the text are ignored.
  const PdnGame& g = games.front();
  // The board refuses such a start as a FEN, so a game from it would load
  // and then fail at its first request.
  if (qb::has_man_on_crown_row(g.record.start)) {
    error = "a man stands on its own crowning row in the game's FEN '" +
            qb::position_text(g.record.start, qb::Side(g.record.start_side)) + "'";
    return false;
  }
  Json moves = Json::array(), tags = Json::object(), notes = Json::array();
  for (const PlayedMove& m : g.record.moves) {
    moves.push_back(m.text);
    // One entry per move, null where it has none, which is the shape add_notes accepts.
    notes.push_back(note_json(m));
  }
  // A repeated tag name keeps the last value, and nlohmann::json's default object orders keys by
  // name, not as they appear in the file.
  for (const PdnTag& t : g.tags) tags[t.name] = t.value;
  out = {{"fen", qb::position_text(g.record.start, qb::Side(g.record.start_side))},
         {"moves", moves},
         {"tags", tags},
         {"result", result_text(g.result)},
         {"notes", notes}};
  return true;
}

}  // namespace host::web
