// Where an engine lost its games: for each game of a match record that the
// engine lost, the move at which its score swung against it, and the phase
// of the game there (the pieces left on the board). The scores are the
// ones the engines recorded in the move comments while they played.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pdn.h"

namespace host {

// Below this (hundredths of a man, the loser's view) a score says the game
// is being lost; the swing is where the score fell under it for good.
constexpr int LOSING_SCORE = -100;

// Pieces on the board up to which a position counts as an ending, and from
// which it still counts as the opening.
constexpr int ENDGAME_PIECES = 10;
constexpr int OPENING_PIECES = 20;

enum class GamePhase { OPENING, MIDDLEGAME, ENDGAME };
GamePhase phase_of(int pieces);
const char* phase_name(GamePhase phase);  // "opening", "middlegame", "endgame"

// The score in a move comment the host wrote during a match: the engine's
// "value=N" (also "value<N", "value>N"), from Black's view. None when the
// move came from a book or the comment has no score.
std::optional<int> recorded_score(const std::string& comment);

enum class ScoreSource { NONE, LOSER, WINNER };  // whose recorded scores show the swing

struct LostGame {
  const PdnGame* game = nullptr;
  int side = qb::BLACK;  // the loser's colour
  ScoreSource source = ScoreSource::NONE;
  int ply = -1;               // index in game->record.moves of the move where the score swung
  int before = 0, after = 0;  // the scores around the swing, the loser's view
  int pieces = 0;             // on the board before that move
};

// "12. 14-18" or "12... 23-19" for move `ply` of `record`.
std::string numbered_move(const GameRecord& record, int ply);

// Plies before the swing of the positions `losses --fen-out` writes: far
// enough back that the mistake is still to be made, near enough that the
// game is still the one that went wrong.
constexpr int DEFAULT_PLIES_BEFORE_SWING = 4;

// Every game of `games` that `engine` (a Black or White tag) lost, in order,
// with its swing. The loser's own scores are read first; a loser that
// recorded none (another program's engine) is judged by the winner's
// scores turned round.
std::vector<LostGame> lost_games(const std::vector<PdnGame>& games, const std::string& engine);

// The position `plies_before` plies before each swing of `lost` (the
// game's start when the swing comes sooner), in FEN form, each position
// once, in the order of the games. Games without scores have no swing and
// give none.
std::vector<std::string> positions_before_swings(const std::vector<LostGame>& lost, int plies_before);

}  // namespace host
