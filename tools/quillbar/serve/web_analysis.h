// The analysis a player reads: every legal move with its score from the
// side to move's view, best first, the best and the good moves marked,
// decided and drawn scores in words, the engine's line, and the endgame
// databases' verdict when the position lies inside them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "web_game.h"

namespace host::web {

// A move as the engine scored it: the position it leads to and its score
// from Black's view, as every engine report gives it.
using EngineScore = std::pair<qb::Position, int>;

struct AnalysisInput {
  qb::Position position;
  int side = qb::BLACK;
  std::vector<EngineScore> scores;
  std::string line;           // the principal variation, plain moves
  bool in_databases = false;  // the position lies inside the endgame databases
};

// Scores short of this below the best still make a good move, unless the
// move gives up a result the best move keeps.
constexpr int GOOD_MARGIN = 10;

// Whether a move scoring `score` is good beside the best move's `best`,
// both from the mover's view: within the margin, and keeping a win or a
// draw the best move keeps; in a lost position only the best is good.
bool good_move(int score, int best);

// Reads the all-scores search's final status line, "depth 11,  0.8s,
// 11-15,12  9-13,-5  pv 11-15 23-19", into the input's scores and line.
// Two capture routes with the same ends share a text; their scores go to
// them in the order the engine lists them. False when the line is not one.
bool read_all_scores(const std::string& status, AnalysisInput& input);

Json analysis_json(const AnalysisInput& input);

}  // namespace host::web
