// Scores as players read them: the words the board page shows
// (page/score.js) wherever the host words a score.
#pragma once

#include <string>

namespace host {

enum class ScoreOutcome { OPEN, WIN, DRAW, LOSS };

// What a score says of the game for the side it belongs to: a win or a loss
// once it is decided, a draw for the draw values, otherwise still open.
ScoreOutcome score_outcome(int score);

// "wins in 5", "loses", "draw" for a decided or drawn score (moves, not
// plies, counted for the side the score belongs to); empty otherwise.
std::string score_words(int score);

// The words when there are any, else "+1.20 men", "−0.40 men", "0.00 men".
std::string describe_score(int score);

}  // namespace host
