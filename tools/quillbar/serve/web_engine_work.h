// What the board's games ask of an engine, whichever way it runs: the
// request for a move, the move as the page reads it, and the analysis that
// scores every legal move.
#pragma once

#include <string>

#include "engine.h"
#include "web_analysis.h"
#include "web_api.h"

namespace host::web {

// Seconds past the move time before the host says "move now".
constexpr double MOVE_NOW_SLACK = 0.2;

// The engine's request for the move of `game`: the clock's remaining time
// and increment packed as getmove's incremental mode has them, or the
// seconds per move; "move now" just after either runs out.
MoveRequest think_request(const GameRecord& game, const ThinkTime& time, bool new_game);

// The engine's reply as the page's "move" event; false with the failure
// when the reply is one or its move is not legal.
bool move_event(const MoveRequest& request, const MoveReply& reply, const std::string& engine_name,
                Json& move, std::string& failure);

// Runs the all-scores search into `input`, giving the engine up
// `hang_timeout` seconds past its time; the failure, or empty.
std::string all_scores(Engine& engine, AnalysisInput& input, double seconds, double hang_timeout);

}  // namespace host::web
