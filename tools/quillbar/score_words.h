// Scores as players read them, in the same words as the board page: the
// engine counts in hundredths of a man, from the side to move's view here.
#pragma once

#include <string>

namespace host {

// "wins in 3", "loses", "draw" for a decided or drawn score; empty for a
// score that is only an estimate.
std::string score_words(int score);

// The words when there are any, else "+1.20 men", "−0.40 men", "0.00 men".
std::string describe_score(int score);

}  // namespace host
