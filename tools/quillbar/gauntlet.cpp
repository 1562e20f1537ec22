// gauntlet: one candidate engine plays a match against each of several
// opponents in turn (the shipped engine, an independent one), under the
// same deck, clock and test, and the results end in one table. A change
// is judged by all of its rows: a gain against its own predecessor need not
// be a gain against anyone else.

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "command_line.h"
#include "commands.h"
#include "match.h"
#include "os.h"

namespace host {
namespace {

std::string default_prefix() {
  std::tm tm = os::local_time(std::time(nullptr));
  char buf[64];
  std::strftime(buf, sizeof buf, "gauntlet-%Y%m%d-%H%M%S", &tm);
  return buf;
}

void print_table(const std::string& candidate, const std::vector<MatchOutcome>& rows, bool sprt) {
  size_t width = std::string("Opponent").size();
  for (const MatchOutcome& row : rows) width = std::max(width, row.labels[1].size());
  const int w = int(width);
  std::printf("\nGauntlet of %s\n", candidate.c_str());
  std::printf("%-*s  %5s  %5s  %5s  %5s  %6s  %-24s%s\n", w, "Opponent", "Games", "W", "L", "D", "Score",
              "Elo [95% interval]", sprt ? "  LLR" : "");
  for (const MatchOutcome& row : rows) {
    const MatchScore& s = row.score;
    double percent = s.games() ? 100.0 * s.points() / s.games() : 0.0;
    std::printf("%-*s  %5d  %5d  %5d  %5d  %5.1f%%  %-24s", w, row.labels[1].c_str(), s.games(), s.wins,
                s.losses, s.draws, percent, elo_interval_text(elo_estimate(s)).c_str());
    if (row.test)
      std::printf("  %+.2f %s", row.test->decided() ? row.test->llr_at_decision() : row.test->llr(),
                  verdict_text(row.test->verdict()));
    std::printf("%s\n", row.played ? "" : "  (not finished)");
  }
}

}  // namespace
}  // namespace host

int run_gauntlet(const Args& args) {
  using namespace host;
  MatchOptions options;
  std::vector<std::string> engines;
  CLI::App app{"One candidate engine plays a match against each opponent in turn; one table of results.",
               "quillbar gauntlet"};
  cli::describe(app, "usage: quillbar gauntlet CANDIDATE OPPONENT [OPPONENT...] [options]");
  app.add_option("engines", engines,
                 "engine libraries: the candidate (engine A of every match), then its opponents "
                 "(engine B)")
      ->type_name("LIBRARY")
      ->required();
  add_match_options(app, options, "games against opponent N go to PREFIX-N.pdn (default gauntlet-DATE-TIME)");
  app.get_option("--pdn")->type_name("PREFIX");
  if (std::optional<int> status = cli::parse(app, args)) return *status;
  if (engines.size() < 2) return cli::refuse("gauntlet", "a candidate and at least one opponent");
  if (std::optional<int> status = check_match_options(options, "gauntlet")) return *status;

  const std::string prefix = options.pdn.empty() ? default_prefix() : options.pdn;
  std::vector<MatchOutcome> rows;
  for (size_t i = 1; i < engines.size(); ++i) {
    std::string pdn = prefix + "-" + std::to_string(i) + ".pdn";
    rows.push_back(play_match(engines.front(), engines[i], options, pdn));
    std::printf("\n");
  }
  std::string candidate = rows.front().labels[0].empty() ? engines.front() : rows.front().labels[0];
  print_table(candidate, rows, !options.sprt_elos.empty());
  std::fflush(stdout);
  return std::all_of(rows.begin(), rows.end(), [](const MatchOutcome& r) { return r.played; }) ? 0 : 1;
}
