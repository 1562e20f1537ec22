// A game reviewed by the engine: every position given its best move and
// score (searched, or for a forced move taken from the next position),
// every move judged by what it cost the side that played it. A native host
// shares the searches out among several engine processes, so that a review
// keeps every core busy; the browser's one engine scores one position a
// call, and its page stays answered between them.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine_process.h"
#include "game.h"

namespace host {

enum class MoveMark { NONE, INACCURACY, MISTAKE, BLUNDER, LOST_WIN, LOST_DRAW };

// What a move gave away, in hundredths of a man, for each mark.
constexpr int INACCURACY_LOSS = 30;
constexpr int MISTAKE_LOSS = 70;
constexpr int BLUNDER_LOSS = 150;

// The mark of a move from the scores of the positions before and after it,
// both from the mover's view. A move the engine would have played itself is
// never marked: the two searches differ a little, and that is no fault of
// the player's. Decided scores count as outcomes, not as hundredths: a win
// in 9 instead of a win in 5 is no mistake, a win turned into anything less
// is "lost the win", a draw turned into a loss "lost the draw".
MoveMark judge_move(int before, int after, bool played_best);

const char* mark_name(MoveMark mark);  // "inaccuracy" ... "lost the draw"; "" for none
const char* mark_nag(MoveMark mark);   // "?!", "?", "??"; "" for none

struct ReviewedMove {
  int ply = 0;  // 1 for the game's first move
  std::string move;
  int side = qb::BLACK;  // who played it
  int before = 0;        // the scores around it, from the mover's view
  int after = 0;
  std::string best;  // the engine's choice when the move played was another
  MoveMark mark = MoveMark::NONE;
};

// "mistake: 9-14 was best, +0.10 men before, −0.80 men after"; empty for an
// unmarked move.
std::string review_comment(const ReviewedMove& move);

struct ReviewOutcome {
  bool stopped = false;
  std::string failure;              // why the engines could not finish; empty when they did
  std::vector<ReviewedMove> moves;  // every move whose two positions were scored, in order
};

// The configuration of each engine a review has to start.
using EngineConfigs = std::function<EngineConfig()>;

// Called as positions are done with their count so far and their total;
// a search can complete several at once (the forced moves before it).
using ReviewProgress = std::function<void(int done, int total)>;

class GameReview {
 public:
  GameReview(const GameRecord& game, double seconds_per_position);
  GameReview(const GameReview&) = delete;
  GameReview& operator=(const GameReview&) = delete;

  int total() const { return int(scores_.size()); }  // the game's moves plus one

  // Scores every position, one thread per engine; an engine that is not
  // running is started first, from a configuration `configs` gives it.
  // Returns when all are done, on stop(), or when no engine is left
  // working. Progress calls come one at a time, from those threads.
  ReviewOutcome run(const std::vector<EngineProcess*>& engines, const EngineConfigs& configs,
                    const ReviewProgress& progress);

  // One position with `engine`, on the caller's thread: the next one nobody
  // has taken. False once none is left, the review has stopped, or the
  // engine failed (its position goes back for another engine).
  bool score_next(Engine& engine, const ReviewProgress& progress);

  // From any thread: the searches under way end now, no new one starts.
  void stop();

  // What has been found so far; complete once score_next says false.
  ReviewOutcome outcome();

 private:
  struct Score {
    bool done = false;
    bool forced = false;  // one legal move: the score is the next position's
    int value = 0;        // side to move's view
    qb::Position best_after{};
    std::string best;  // the best move's text; empty when there is no move
  };

  qb::Position position_at(int index) const;
  int side_at(int index) const { return game_.start_side ^ (index & 1); }
  bool start_engine(EngineProcess& engine, const EngineConfigs& configs, std::string& failure);
  void work(EngineProcess& engine, const EngineConfigs& configs, const ReviewProgress& progress);
  bool score_position(Engine& engine, int index, Score& score, std::string& failure);
  void take_forced_scores_from(int index);  // with the mutex held
  ReviewOutcome outcome_locked() const;

  GameRecord game_;
  double seconds_;
  std::mutex mutex_;  // guards everything below
  std::vector<Score> scores_;
  std::vector<int> waiting_;  // positions not yet taken, next one last
  std::vector<Engine*> searching_;
  int done_ = 0;
  std::atomic<bool> stopping_ = false;  // also read by the searches' status reports
  std::string failure_;
};

}  // namespace host
