#include "score_words.h"

#include <cstdlib>

#include "search/score.h"

namespace host {

ScoreOutcome score_outcome(int score) {
  if (qb::is_draw_value(score)) return ScoreOutcome::DRAW;
  if (score >= qb::DECIDED_SCORE) return ScoreOutcome::WIN;
  if (score <= -qb::DECIDED_SCORE) return ScoreOutcome::LOSS;
  return ScoreOutcome::OPEN;
}

std::string score_words(int score) {
  ScoreOutcome outcome = score_outcome(score);
  if (outcome == ScoreOutcome::DRAW) return "draw";
  if (outcome == ScoreOutcome::OPEN) return "";
  std::string verb = outcome == ScoreOutcome::WIN ? "wins" : "loses";
  int distance = std::abs(score);
  if (distance <= qb::DISTANCE_SCORE) return verb;
  int plies = qb::MATE - distance;
  return verb + " in " + std::to_string((plies + 1) / 2);
}

}  // namespace host
