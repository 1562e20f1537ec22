#include "web_engine_work.h"

#include <bit>
#include <cstdlib>

#include "board/fen.h"
#include "game.h"
#include "notation.h"
#include "pdn.h"
#include "score_words.h"

namespace host::web {
namespace {

Json reviewed_move_json(const ReviewedMove& m) {
  Json out = {{"ply", m.ply},
              {"move", m.move},
              {"side", m.side == qb::WHITE ? "white" : "black"},
              {"before", m.before},
              {"after", m.after}};
  if (std::string words = score_words(m.before); !words.empty()) out["before_words"] = words;
  if (std::string words = score_words(m.after); !words.empty()) out["after_words"] = words;
  if (!m.best.empty()) out["best"] = m.best;
  if (m.mark != MoveMark::NONE) out["mark"] = mark_name(m.mark);
  return out;
}

}  // namespace

MoveRequest think_request(const GameRecord& game, const ThinkTime& time, bool new_game) {
  GetmoveTime t = encode_time(time.control, time.remaining, new_game);
  MoveRequest request;
  request.position = game.position();
  request.side = game.side_to_move();
  request.maxtime = t.maxtime;
  request.info = t.info;
  request.moreinfo = t.moreinfo;
  // A player waits for the time they set, not for the engine's own hard
  // limit of several times it, and an engine on a clock moves before it
  // falls: the host says "move now" just after either.
  request.stop_after = (time.control.incremental ? time.remaining : time.control.move_time) + MOVE_NOW_SLACK;
  return request;
}

bool move_event(const MoveRequest& request, const MoveReply& reply, const std::string& engine_name,
                Json& move, std::string& failure) {
  if (!reply.ok) {
    failure = "the engine " + reply.failure;
    return false;
  }
  for (const LegalMove& m : legal_moves(request.position, request.side)) {
    if (!(m.after == reply.after)) continue;
    move = Json{{"move", move_notation(m)},
                {"seconds", reply.seconds},
                {"result", reply.result},
                {"claim", result_text(claimed_result(reply.result, request.side))},
                {"status", status_json(reply.status)},
                {"engine", engine_name}};
    return true;
  }
  failure =
      "the engine played an illegal move, to " + qb::position_text(reply.after, qb::Side(request.side ^ 1));
  return false;
}

// Every move searched to its own score: the engine's all-scores search,
// with the book off so that an opening position is searched as well. Both
// settings go back at once; the engine's settings are its own, so no other
// program sees them change.
std::string all_scores(Engine& engine, AnalysisInput& input, double seconds, double hang_timeout) {
  CommandReply book = engine.command("get book");
  engine.command("set book 0");
  engine.command("set allscores 1");
  MoveRequest request;
  request.position = input.position;
  request.side = input.side;
  request.maxtime = seconds;
  request.info = INFO_NEW_GAME | INFO_EXACT_TIME;
  request.stop_after = seconds + MOVE_NOW_SLACK;
  request.give_up_after = request.stop_after + hang_timeout;
  MoveReply reply = engine.getmove(request);
  if (engine.running()) {
    engine.command("set allscores 0");
    if (book.ok) engine.command("set book " + book.text);
  }
  if (!reply.ok) return "the engine " + reply.failure;
  if (!read_all_scores(reply.status, input)) return "the engine's analysis is unreadable: " + reply.status;
  // Asked after the search, which opens the databases.
  CommandReply pieces = engine.command("get dbpieces");
  input.in_databases =
      pieces.ok && std::popcount(input.position.occupied()) <= std::atoi(pieces.text.c_str());
  return "";
}

Json reviewed_json(const ReviewOutcome& outcome) {
  Json plies = Json::array();
  for (const ReviewedMove& m : outcome.moves) plies.push_back(reviewed_move_json(m));
  return {{"stopped", outcome.stopped}, {"plies", plies}};
}

void post_review_progress(int done, int total, const PostEvent& post) {
  post("review", {{"done", done}, {"total", total}});
}

void post_review_end(ReviewOutcome outcome, const PostEvent& post) {
  if (!outcome.failure.empty()) outcome.stopped = true;
  post("reviewed", reviewed_json(outcome));
  if (!outcome.failure.empty()) post("failure", {{"error", "the review stopped: " + outcome.failure}});
}

}  // namespace host::web
