// What the board's games ask of an engine, whichever way it runs: the
// request for a move, the move as the page reads it, the analysis that
// scores every legal move, and a review's findings as the page reads them.
#pragma once

#include <functional>
#include <string>

#include "engine.h"
#include "review.h"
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

// A finished or stopped review as the page reads it.
Json reviewed_json(const ReviewOutcome& outcome);

// A review's events for the page: "review" with the positions done so far,
// then at the end "reviewed" with what it found and, when it failed,
// "failure" with why (a failed review ends like a stopped one).
using PostEvent = std::function<void(const std::string& type, Json data)>;
void post_review_progress(int done, int total, const PostEvent& post);
void post_review_end(ReviewOutcome outcome, const PostEvent& post);

}  // namespace host::web
