#include "review.h"

#include <algorithm>

#include "game/score.h"
#include "notation.h"
#include "progress.h"
#include "score_words.h"

namespace host {
namespace {

constexpr int MARGIN_BEST_ONLY = 0;  // the review wants the best move; the others only cost time
constexpr int NO_MIN_DEPTH = 0;

}  // namespace

MoveMark judge_move(int before, int after, bool played_best) {
  if (played_best) return MoveMark::NONE;
  // A decided score is a proof (the databases, or a forced end the search
  // saw); a draw value is as near to one as a search comes.
  ScoreOutcome was = score_outcome(before), is = score_outcome(after);
  if (was == ScoreOutcome::WIN && is != ScoreOutcome::WIN) return MoveMark::LOST_WIN;
  if (was == ScoreOutcome::DRAW && is == ScoreOutcome::LOSS) return MoveMark::LOST_DRAW;
  if (was != ScoreOutcome::OPEN && was == is) return MoveMark::NONE;
  int loss = before - after;
  if (loss >= BLUNDER_LOSS) return MoveMark::BLUNDER;
  if (loss >= MISTAKE_LOSS) return MoveMark::MISTAKE;
  if (loss >= INACCURACY_LOSS) return MoveMark::INACCURACY;
  return MoveMark::NONE;
}

const char* mark_name(MoveMark mark) {
  switch (mark) {
    case MoveMark::INACCURACY:
      return "inaccuracy";
    case MoveMark::MISTAKE:
      return "mistake";
    case MoveMark::BLUNDER:
      return "blunder";
    case MoveMark::LOST_WIN:
      return "lost the win";
    case MoveMark::LOST_DRAW:
      return "lost the draw";
    default:
      return "";
  }
}

const char* mark_nag(MoveMark mark) {
  switch (mark) {
    case MoveMark::NONE:
      return "";
    case MoveMark::INACCURACY:
      return "?!";
    case MoveMark::MISTAKE:
      return "?";
    default:
      return "??";
  }
}

std::string review_comment(const ReviewedMove& move) {
  if (move.mark == MoveMark::NONE) return "";
  std::string best = move.best.empty() ? "" : move.best + " was best, ";
  return std::string(mark_name(move.mark)) + ": " + best + describe_score(move.before) + " before, " +
         describe_score(move.after) + " after";
}

// Captures are compulsory, so many positions of a game have one move only.
// Their score is the next position's, turned round: they need no search of
// their own, and the time goes to the positions where there was a choice.
// The game's last position is searched whatever it holds.
GameReview::GameReview(const GameRecord& game, double seconds_per_position)
    : game_(game), seconds_(seconds_per_position), scores_(game.moves.size() + 1) {
  for (int i = total() - 1; i >= 0; --i) {
    std::vector<LegalMove> legal = legal_moves(position_at(i), side_at(i));
    Score& s = scores_[size_t(i)];
    s.forced = legal.size() == 1 && i + 1 < total();
    if (!s.forced) {
      waiting_.push_back(i);
      continue;
    }
    s.best_after = legal.front().after;
    s.best = move_notation(legal.front());
  }
}

qb::Position GameReview::position_at(int index) const {
  return index == 0 ? game_.start : game_.moves[size_t(index - 1)].after;
}

// The forced positions just before `index`, now that it has its score.
void GameReview::take_forced_scores_from(int index) {
  for (int i = index - 1; i >= 0 && scores_[size_t(i)].forced && !scores_[size_t(i)].done; --i) {
    int value = -scores_[size_t(i) + 1].value;
    // A win or loss counted in plies is one ply further away from here.
    if (value > qb::DISTANCE_SCORE) --value;
    if (value < -qb::DISTANCE_SCORE) ++value;
    scores_[size_t(i)].value = value;
    scores_[size_t(i)].done = true;
    ++done_;
  }
}

void GameReview::stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopping_ = true;
  for (Engine* engine : searching_) engine->request_stop();
}

bool GameReview::score_next(Engine& engine, const ReviewProgress& progress) {
  int index;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_ || waiting_.empty()) return false;
    index = waiting_.back();
    waiting_.pop_back();
    searching_.push_back(&engine);
  }
  Score score;
  std::string failure;
  bool ok = score_position(engine, index, score, failure);
  std::lock_guard<std::mutex> lock(mutex_);
  searching_.erase(std::find(searching_.begin(), searching_.end(), &engine));
  if (stopping_) return false;  // a search cut short is no score
  if (!ok) {
    waiting_.push_back(index);
    failure_ = failure;
    return false;
  }
  score.done = true;
  scores_[size_t(index)] = score;
  ++done_;
  take_forced_scores_from(index);
  if (progress) progress(done_, total());
  return true;
}

ReviewOutcome GameReview::outcome() {
  std::lock_guard<std::mutex> lock(mutex_);
  return outcome_locked();
}

bool GameReview::score_position(Engine& engine, int index, Score& score, std::string& failure) {
  qb::Position p = position_at(index);
  int side = side_at(index);
  std::vector<LegalMove> legal = legal_moves(p, side);
  if (legal.empty()) {
    score.value = -qb::MATE;  // the game is over: the side to move has lost
    return true;
  }
  // The engine's own schedule gives a search up to several times maxtime
  // when the moves lie close; a review promises its time a position, so the
  // host asks for the answer when that is up. A stop() can reach the engine
  // just before the search it was meant for and be forgotten when the
  // search begins: every report of a search still running repeats it.
  BestMoves found = engine.best_moves(
      p, side, seconds_, MARGIN_BEST_ONLY, NO_MIN_DEPTH,
      [&](const std::string&) {
        if (stopping_) engine.request_stop();
      },
      seconds_);
  if (!found.ok || found.moves.empty()) {
    failure = "the engine " + (found.ok ? std::string("found no move") : found.failure);
    return false;
  }
  score.value = value_for(found.moves.front().second, side);
  score.best_after = found.moves.front().first;
  for (const LegalMove& m : legal)
    if (m.after == score.best_after) score.best = move_notation(m);
  return true;
}

ReviewOutcome GameReview::outcome_locked() const {
  ReviewOutcome out;
  out.stopped = stopping_;
  if (done_ < total() && !stopping_) out.failure = failure_;
  for (size_t i = 0; i < game_.moves.size(); ++i) {
    const Score &from = scores_[i], &to = scores_[i + 1];
    if (!from.done || !to.done) continue;
    ReviewedMove m;
    m.ply = int(i) + 1;
    m.move = game_.moves[i].text;
    m.side = side_at(int(i));
    m.before = from.value;
    m.after = -to.value;
    bool played_best = game_.moves[i].after == from.best_after;
    if (!played_best) m.best = from.best;
    m.mark = judge_move(m.before, m.after, played_best);
    out.moves.push_back(m);
  }
  return out;
}

}  // namespace host
