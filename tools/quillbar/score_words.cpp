#include "score_words.h"

#include <cstdio>
#include <cstdlib>

#include "search/score.h"

namespace host {

std::string score_words(int score) {
  if (qb::is_draw_value(score)) return "draw";
  int size = std::abs(score);
  if (size < qb::DECIDED_SCORE) return "";
  std::string verb = score > 0 ? "wins" : "loses";
  // A game already over (no moves left, MATE itself) has no distance to tell.
  if (size <= qb::DISTANCE_SCORE || size >= qb::MATE) return verb;
  // Beyond DISTANCE_SCORE the score counts plies to the end; players count
  // their own moves.
  int moves = (qb::MATE - size + 1) / 2;
  return verb + " in " + std::to_string(moves);
}

std::string describe_score(int score) {
  std::string words = score_words(score);
  if (!words.empty()) return words;
  if (score == 0) return "0.00 men";
  char number[32];
  std::snprintf(number, sizeof number, "%d.%02d men", std::abs(score) / 100, std::abs(score) % 100);
  return (score > 0 ? "+" : "\u2212") + std::string(number);
}

}  // namespace host
