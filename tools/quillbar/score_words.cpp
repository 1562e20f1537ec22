/*
 * Turns engine scores into the words players read. score_outcome sorts a score into draw, win,
 * loss or still open by the draw values and the decided-score bounds; score_words adds a move
 * count to a decided score; describe_score falls back to hundredths of a man when there are no
 * words.
 */
#include "score_words.h"

#include <cstdio>
#include <cstdlib>

#include "game/score.h"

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
  // A game already over (MATE itself: no moves left) has no distance to tell.
  if (distance <= qb::DISTANCE_SCORE || distance >= qb::MATE) return verb;
  // Plies left become moves for this side, rounded up: 9 plies give (9 + 1) / 2 = 5 moves, and 10
  // plies also give 5.
  int plies = qb::MATE - distance;
  return verb + " in " + std::to_string((plies + 1) / 2);
}

std::string describe_score(int score) {
  std::string words = score_words(score);
  if (!words.empty()) return words;
  if (score == 0) return "0.00 men";
  char number[32];
  // Hundredths are split into men and a two-digit remainder: −40 becomes "0.40 men" and then
  // "−0.40 men"; 120 becomes "+1.20 men".
  std::snprintf(number, sizeof number, "%d.%02d men", std::abs(score) / 100, std::abs(score) % 100);
  return (score > 0 ? "+" : "\u2212") + std::string(number);
}

}  // namespace host
