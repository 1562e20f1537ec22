// The engine's status line in words a player reads: its search progress,
// its book and endgame-database moves and its start-up arrive in the
// engine's own shorthand ("22-17(8/8)*", "Wait for db init; ...",
// "4-8 (black wins in 7)*"), which means nothing to a person at a board.
#pragma once

#include <string>

namespace host {

// The first line of `status` in plain words: "depth 12: 11-15 23-19",
// "book move", "loading the endgame databases…", "endgame databases:
// White wins in 4", "endgame databases: a draw". A line of another kind is
// kept as the engine wrote it.
std::string status_words(const std::string& status);

}  // namespace host
