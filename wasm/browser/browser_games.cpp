/*
 * Holds the browser page's games and the one linked engine they share. think only stores the
 * request; run_pending later loads the engine's data on first use, searches and sends the move or
 * failure as events. review stores a review that run_review_step moves on one step per call. busy
 * turns away any new think, analysis or review while a move is pending or a review is under way.
 */
#include "browser_games.h"

#include <cstdio>

#include "engine_process.h"

namespace host::web {
namespace {

// A game's id as the native server makes them: 16 hexadecimal digits.
std::string new_id() {
  // Seeded once per process from the system's random device; the ids only need to differ.
  static std::mt19937_64 bits{std::random_device{}()};
  char text[17];
  // The 0 padding keeps every id at 16 digits, plus the NUL that text makes room for.
  std::snprintf(text, sizeof text, "%016llx", (unsigned long long)bits());
  return text;
}

}  // namespace

std::string BrowserGames::open() {
  // An empty id means refused, once MAX_GAMES games are open.
  if (int(games_.size()) >= MAX_GAMES) return "";
  std::string id = new_id();
  // Each game gets its own generator, which play_at_level uses for that game's level choices.
  games_.emplace(id, std::mt19937_64{std::random_device{}()});
  return id;
}

void BrowserGames::close(const std::string& id) {
  games_.erase(id);
  // A pending move of a closed game is not cleared here; run_pending finds the game gone and drops
  // it.
  if (review_ && review_->id == id) review_.reset();
}

bool BrowserGames::busy(std::string& error) const {
  if (!pending_ && !review_) return false;
  error = "the engine is busy with this game; wait for its move or press Move now";
  return true;
}

Started BrowserGames::think(const std::string& id, const GameRecord& game, const ThinkTime& time,
                            bool new_game, const Level* level, std::string& error) {
  if (busy(error)) return Started::BUSY;
  // Nothing is searched yet: run_pending does that after the request has been answered.
  pending_ = Pending{id, think_request(game, time, new_game), level};
  return Started::YES;
}

bool BrowserGames::warm_up(const MoveRequest& like, std::string& failure) {
  if (warm_) return true;
  MoveRequest request = like;
  // The warm-up search starts as a new game; warm_ stays false when it fails, so the next request
  // tries again.
  request.info |= INFO_NEW_GAME;
  warm_ = load_engine_data(engine_, request, failure);
  return warm_;
}

void BrowserGames::run_pending() {
  if (!pending_) return;
  Pending p = std::move(*pending_);
  // Cleared before the search, so every way out, a closed game included, leaves no move pending.
  pending_.reset();
  auto game = games_.find(p.id);
  if (game == games_.end()) return;  // closed meanwhile
  std::string failure;
  Json move;
  if (warm_up(p.request, failure)) {
    auto tell_page = [&](const std::string& text) { events_(p.id, "status", status_json(text)); };
    // With a level, the move comes from play_at_level using the game's own generator; otherwise
    // from a plain engine search.
    MoveReply reply = p.level ? play_at_level(engine_, *p.level, p.request, game->second, tell_page)
                              : engine_.getmove(p.request, tell_page);
    move_event(p.request, reply, engine_.name(), move, failure);
  }
  // A failure from the warm-up or from move_event sends a "failure" event instead of the move.
  if (failure.empty()) events_(p.id, "move", move);
  else events_(p.id, "failure", {{"error", failure}});
}

// The id is ignored: whatever search or review the shared engine is running is stopped.
void BrowserGames::move_now(const std::string&) {
  engine_.request_stop();
  if (review_) review_->positions->stop();
}

Json BrowserGames::analyse(const std::string&, const GameRecord& game, double seconds, int& status) {
  if (std::string error; busy(error)) {
    status = 409;
    return {{"error", error}};
  }
  AnalysisInput input{game.position(), game.side_to_move(), {}, "", false};
  std::string failure;
  // A position without legal moves is not searched; the analysis is then returned without scores.
  if (!legal_moves(input.position, input.side).empty()) failure = all_scores(engine_, input, seconds, 0);
  if (!failure.empty()) {
    status = 502;
    return {{"error", failure}};
  }
  status = 200;
  return analysis_json(input);
}

bool BrowserGames::review(const std::string& id, const GameRecord& game, double seconds, int& total,
                          int& status, std::string& error) {
  if (busy(error)) {
    status = 409;
    return false;
  }
  MoveRequest first;
  first.position = game.start;
  first.side = game.start_side;
  // The engine is not warmed here: run_review_step does that in its first step.
  review_ = Review{id, first, std::make_unique<GameReview>(game, seconds)};
  total = review_->positions->total();
  return true;
}

bool BrowserGames::run_review_step() {
  if (!review_) return false;
  std::string failure;
  if (!warm_) {
    // The first step only warms the engine; on success it returns true and scoring starts with the
    // next call. If warming fails, the review ends with that failure.
    if (warm_up(review_->first, failure)) return true;
  } else {
    auto progress = [this](int done, int total) {
      post_review_progress(done, total,
                           [this](const std::string& type, Json data) { events_(review_->id, type, data); });
    };
    // score_next gives false once the positions are done or stopped; the review then ends with no
    // failure of its own.
    if (review_->positions->score_next(engine_, progress)) return true;
  }
  end_review(failure);
  return false;
}

void BrowserGames::end_review(const std::string& failure) {
  ReviewOutcome outcome = review_->positions->outcome();
  if (!failure.empty()) outcome.failure = failure;
  // The id is copied because review_ is reset before the final events go out.
  std::string id = review_->id;
  review_.reset();
  post_review_end(outcome, [&](const std::string& type, Json data) { events_(id, type, data); });
}

}  // namespace host::web
