// A game review for the board page: it runs in the background on the game's
// worker, with the game's own engine and one more process beside it, and
// reports on the game's event stream ("review" after each position,
// "reviewed" at the end). The game's engine counts as busy meanwhile.
#pragma once

#include <string>

#include "engine_process.h"
#include "game.h"
#include "web_game.h"
#include "web_engine_work.h"
#include "web_games.h"

namespace host::web {

// Starts the review of every move of `game` at `seconds` a position; its
// positions (moves + 1) go into `total`. False with the reason when the
// game's engine is busy or the game has ended.
// An engine the review has to start (the game's own may have ended, and
// the review starts one more) is configured by `configs`.
bool start_review(GameSlot& slot, const GameRecord& game, double seconds, const EngineConfigs& configs,
                  int& total, std::string& error);

}  // namespace host::web
