// A match between two engines, as `quillbar match` plays it and as the
// gauntlet plays one for each opponent: the options both commands take,
// and the match's outcome for a caller that reports on several.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

#include "elo.h"
#include "sprt.h"
#include "time_control.h"

namespace host {

// The command line's match options, as given.
struct MatchOptions {
  std::vector<std::string> commands[2];  // enginecommand lines for A and B
  TimeControl time;                      // 1 s a move unless --time or --tc says otherwise
  std::string deck;
  int level_numbers[2] = {0, 0};
  int games = 0;        // 0: the whole deck
  int concurrency = 0;  // 0: one game a core
  int max_moves = 200;
  double hang_timeout = 30;
  std::string pdn;
  bool resume = false;
  bool user_settings = false;
  std::vector<double> sprt_elos;  // ELO0 ELO1, or none
  double alpha = 0.05, beta = 0.05;
};

// Adds the options shared by match and gauntlet. `pdn_help` tells what
// --pdn names for the command at hand.
void add_match_options(CLI::App& app, MatchOptions& options, const std::string& pdn_help);

// Checks what parsing alone cannot (the SPRT's hypotheses, the deck);
// returns the status to end with on a mistake, reported as `who`.
std::optional<int> check_match_options(const MatchOptions& options, const std::string& who);

struct MatchOutcome {
  bool played = false;  // false: the match could not start or its record does not read back
  std::string labels[2];
  MatchScore score;  // engine A's view
  std::optional<SequentialTest> test;
};

// Plays library A against library B under `options`, printing its progress
// and result, with the games going to `pdn` (a fresh name when empty).
MatchOutcome play_match(const std::string& library_a, const std::string& library_b,
                        const MatchOptions& options, const std::string& pdn);

}  // namespace host
