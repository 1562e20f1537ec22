// Positions to start self-play games from besides the opening deck: one a
// line in FEN form ("W:W18,21-24,K30:B1-3,9"), '#' starting a comment line.
// `quillbar losses --fen-out` writes such a file from a match: positions of
// the games an engine lost, a few moves before they turned.
#pragma once

#include <string>
#include <vector>

#include "board/fen.h"

namespace qb::train {

// Reads the positions of `text`. A line that is no position, one that cannot
// arise in play (a man on its own crowning row) or one whose side to move
// has no move is refused, naming the line in `error`; so is a text without
// positions.
bool parse_start_positions(const std::string& text, std::vector<FenPosition>& out, std::string& error);

// The same from a file; `error` then starts with its name.
bool load_start_positions(const std::string& path, std::vector<FenPosition>& out, std::string& error);

}  // namespace qb::train
