// Strength levels: how the engine plays weaker than it can, for a person to
// beat. The top level is the engine itself at the time it is given. Every
// level below asks the engine for a score of every legal move, searched for
// a short time of its own, and then picks among the moves the way a weaker
// player would: it overlooks small differences (score noise), never
// considers moves that lose more than its worst mistake (the largest loss),
// and now and then plays any one of those without looking (the error rate).
// The choice is only ever among the legal moves the engine scored, so a
// level never plays an illegal move or skips a forced capture.
#pragma once

#include <random>
#include <span>
#include <string>
#include <vector>

#include "engine.h"

namespace host {

struct Level {
  int number;
  const char* name;
  const char* about;  // one sentence for the player
  // Knobs. A level with `full_strength` ignores the rest and plays the
  // engine's own move at the time it is asked for.
  bool full_strength;
  double time_cap;    // seconds the engine searches the scores, at most
  int noise;          // spread of the random error added to each score, hundredths of a man
  int largest_loss;   // the most a move may score below the best and still be chosen
  int error_percent;  // moves chosen at random among those within the largest loss
};

// Every level, weakest first, numbered 1 up; the last is full strength.
std::span<const Level> strength_levels();
// The level numbered `number`, or nullptr.
const Level* find_level(int number);

struct ScoredMove {
  qb::Position after;
  int score;  // the mover's view, hundredths of a man
};

// The index in `moves` (best first or in any order, at least one) a level
// plays.
size_t choose_move(const Level& level, const std::vector<ScoredMove>& moves, std::mt19937_64& rng);

// The result code (as getmove gives it, for the mover) that a level may
// claim: a win or a loss only when every move it might choose has that
// outcome; otherwise 3, no claim.
int level_claim(const Level& level, const std::vector<ScoredMove>& moves);

// One move at `level` for the request's position, through the engine. A
// full-strength level is the engine's getmove; the others ask for every
// move's score and choose as above. The reply reads as getmove's would.
MoveReply play_at_level(Engine& engine, const Level& level, const MoveRequest& request, std::mt19937_64& rng,
                        const StatusListener& on_status = {});

}  // namespace host
