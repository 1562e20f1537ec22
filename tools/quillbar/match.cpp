// match: two engines (or one engine under two sets of settings, or at two
// strength levels) play each opening of a deck with both colours. Every game
// runs in engine processes of its worker's own, as many workers as cores;
// every finished game goes to the PDN file at once, so an interrupted match
// loses nothing played, and --resume goes on from that file where the match
// stopped. Under a sequential test (--sprt) no new game starts once the
// result is clear.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "board/fen.h"
#include "command_line.h"
#include "commands.h"
#include "elo.h"
#include "engine_data.h"
#include "engine_game.h"
#include "match.h"
#include "os.h"
#include "paths.h"
#include "pdn.h"

namespace host {
namespace {

namespace fs = std::filesystem;

constexpr double WARM_UP_TIME = 0.01;
constexpr uint64_t GAME_SEED_STEP = 0x9E3779B97F4A7C15ull;  // spreads the games' seeds over 64 bits

struct MatchConfig {
  EngineConfig engines[2];
  std::string labels[2];
  const Level* levels[2] = {nullptr, nullptr};  // A's and B's strength level, if any
  std::vector<Opening> openings;
  int games = 0;
  int concurrency = 1;
  GameSetup setup;
  std::string pdn_path;
  bool resume = false;
  std::optional<SprtHypotheses> sprt;
};

// Shared by the workers: which game comes next, and everything reported.
struct Match {
  const MatchConfig& config;
  std::atomic<int> next_game{0};
  std::vector<bool> played;  // by game index: already in the PDN file when resumed
  std::mutex mutex;
  MatchScore score;  // engine A's view
  std::optional<SequentialTest> test;
  std::atomic<bool> decided{false};  // the test's verdict is in: no game starts after it
  int finished = 0;
  std::FILE* pdn = nullptr;
  bool live_line = false;  // progress rewritten in place on a terminal
};

// Games 2k and 2k+1 play opening k, with the colours swapped.
const Opening& opening_for(const MatchConfig& c, int index) {
  return c.openings[size_t(index / 2) % c.openings.size()];
}

std::string today() {
  std::tm tm = os::local_time(std::time(nullptr));
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y.%m.%d", &tm);
  return buf;
}

std::string default_pdn_name() {
  std::tm tm = os::local_time(std::time(nullptr));
  char buf[64];
  std::strftime(buf, sizeof buf, "match-%Y%m%d-%H%M%S.pdn", &tm);
  return buf;
}

std::string elo_line(const MatchScore& s) { return "Elo " + elo_interval_text(elo_estimate(s)); }

// Starts engine `which` if it is not running, and lets it do its one-time
// start-up (weights, book, databases, hash table) before any clock runs.
bool ready_engine(EngineProcess& engine, const EngineConfig& config, std::string& error) {
  if (engine.running()) return true;
  if (!engine.start(config, error)) return false;
  MoveRequest warm_up;
  warm_up.position = qb::start_position();
  warm_up.maxtime = WARM_UP_TIME;
  warm_up.info = INFO_NEW_GAME;
  warm_up.give_up_after = EngineProcess::START_TIMEOUT;
  MoveReply reply = engine.getmove(warm_up);
  if (!reply.ok) error = reply.failure;
  return reply.ok;
}

// Game `index`'s result in the score and the test; `black` is the engine
// (0 for A) that had Black. With the mutex held, once the workers run.
void count_result(Match& m, int index, int black, GameResult result) {
  int a_side = black == 0 ? qb::BLACK : qb::WHITE;
  double points = 0.5;
  if (result == GameResult::DRAW) ++m.score.draws;
  else if (result == win_for(a_side)) ++m.score.wins, points = 1;
  else if (result == win_for(a_side ^ 1)) ++m.score.losses, points = 0;
  else return;
  if (!m.test) return;
  m.test->add_game(index, points);
  if (m.test->decided()) m.decided = true;
}

// The game of `index` as this match plays it: Round, colours, opening and
// clock. A resumed match counts only games that agree with all four.
bool belongs_to_match(const MatchConfig& c, int index, const PdnGame& game) {
  int black = index % 2;
  return game.tag("Black") == c.labels[black] && game.tag("White") == c.labels[black ^ 1] &&
         game.tag("Opening") == opening_for(c, index).moves &&
         game.tag("TimeControl") == c.setup.time.text() && game.result != GameResult::ONGOING;
}

// Reads back the games an earlier run of this match wrote to its PDN file and
// counts them as played. A file that does not read back, or holds a game
// this match would not have played (other engines, deck, clock or number of
// games), is refused, not mixed into the score: the user then picks another
// file or mends this one, and nothing in it is lost.
bool resume_from_pdn(Match& m, std::string& error) {
  const MatchConfig& c = m.config;
  std::ifstream in(c.pdn_path, std::ios::binary);
  if (!in) return true;  // nothing played yet
  std::stringstream text;
  text << in.rdbuf();
  std::vector<PdnGame> games;
  if (!read_pdn(text.str(), games, error)) {
    error = c.pdn_path + " does not read back: " + error;
    return false;
  }
  for (const PdnGame& game : games) {
    const std::string round = game.tag("Round");
    int index = -1;
    if (!round.empty() && round.size() < 8 && round.find_first_not_of("0123456789") == std::string::npos)
      index = std::stoi(round) - 1;
    if (index < 0 || index >= c.games || m.played[size_t(index)] || !belongs_to_match(c, index, game)) {
      error = c.pdn_path + " holds a game this match does not play (Round \"" + round +
              "\"): resume with the engines, deck, clock and --games of the match that wrote it";
      return false;
    }
    m.played[size_t(index)] = true;
    count_result(m, index, index % 2, game.result);
    ++m.finished;
  }
  return true;
}

void record_game(Match& m, int index, int black, const GameRecord& record, const Outcome& outcome) {
  const MatchConfig& c = m.config;
  PdnGame game;
  game.record = record;
  game.result = outcome.result;
  game.set_tag("Event", "Quillbar match");
  game.set_tag("Site", os::host_name());
  game.set_tag("Date", today());
  game.set_tag("Round", std::to_string(index + 1));
  game.set_tag("Black", c.labels[black]);
  game.set_tag("White", c.labels[black ^ 1]);
  game.set_tag("Result", "");
  game.set_tag("Opening", opening_for(c, index).moves);
  game.set_tag("TimeControl", c.setup.time.text());
  game.set_tag("Termination", outcome.reason);

  std::lock_guard<std::mutex> lock(m.mutex);
  if (m.pdn) {
    std::fputs(write_pdn(game).c_str(), m.pdn);
    std::fflush(m.pdn);
  }
  bool was_decided = m.decided;
  count_result(m, index, black, outcome.result);
  ++m.finished;

  if (m.live_line) std::printf("\r\033[K");
  if (outcome.engine_fault || !m.live_line)
    std::printf("game %d (%s vs %s): %s, %s\n", index + 1, c.labels[black].c_str(),
                c.labels[black ^ 1].c_str(), result_text(outcome.result), outcome.reason.c_str());
  std::printf("%d/%d  %s %.1f - %.1f %s  (+%d -%d =%d)  %s", m.finished, c.games, c.labels[0].c_str(),
              m.score.points(), m.score.games() - m.score.points(), c.labels[1].c_str(), m.score.wins,
              m.score.losses, m.score.draws, elo_line(m.score).c_str());
  if (m.test) std::printf("  LLR %+.2f", m.test->llr());
  std::printf(m.live_line ? "" : "\n");
  if (m.decided && !was_decided)
    std::printf("%sSPRT: %s after %d games; no new game starts\n", m.live_line ? "\n" : "",
                verdict_text(m.test->verdict()), m.finished);
  std::fflush(stdout);
}

void worker(Match& m) {
  const MatchConfig& c = m.config;
  EngineProcess engines[2];  // A and B
  while (true) {
    if (m.decided) return;
    int index = m.next_game.fetch_add(1);
    if (index >= c.games) return;
    if (m.played[size_t(index)]) continue;
    int black = index % 2;  // engine A has Black in the first game of each opening
    GameSetup setup = c.setup;
    setup.opening = &opening_for(c, index);
    setup.levels[qb::BLACK] = c.levels[black];
    setup.levels[qb::WHITE] = c.levels[black ^ 1];
    // One seed a game: a resumed match plays each game's levels as the
    // first run would have.
    setup.seed = GAME_SEED_STEP * uint64_t(index + 1);
    GameRecord record = new_game();
    Outcome outcome;
    for (int e = 0; e < 2 && !outcome.over(); ++e) {
      std::string error;
      if (!ready_engine(engines[e], c.engines[e], error)) {
        int side = e == black ? qb::BLACK : qb::WHITE;
        outcome = {win_for(side ^ 1), std::string(side_name(side)) + " engine could not start: " + error,
                   true};
      }
    }
    if (!outcome.over()) {
      EngineProcess* by_side[2] = {&engines[black], &engines[black ^ 1]};
      outcome = play_engine_game(by_side, setup, record);
    }
    record_game(m, index, black, record, outcome);
  }
}

// Checks that an engine starts and answers, and learns its name.
// Starts the engine once to learn its name and to tell what it lacks of its
// data, as `who`.
bool probe(const EngineConfig& config, const std::string& who, std::string& name, std::string& error) {
  EngineProcess engine;
  if (!engine.start(config, error)) return false;
  name = engine.name();
  warn_of_missing_data("match", who, engine);
  return true;
}

// The match `options` describe between libraries A and B, into `c`;
// returns the status to end with on a mistake.
std::optional<int> configure(const MatchOptions& o, const std::string& library_a,
                             const std::string& library_b, const std::string& pdn, MatchConfig& c) {
  const std::string libraries[2] = {library_a, library_b};
  for (int e = 0; e < 2; ++e) {
    EngineLocation where = locate_engine(libraries[e]);
    c.engines[e].library = where.library;
    c.engines[e].workdir = where.workdir;
    c.engines[e].commands = o.commands[e];
    c.levels[e] = find_level(o.level_numbers[e]);
  }
  c.setup.time = o.time;
  c.setup.hang_timeout = o.hang_timeout;
  c.setup.max_plies = 2 * o.max_moves;
  std::string error;
  std::string deck = o.deck.empty() ? find_data_file(DEFAULT_DECK) : o.deck;
  if (!load_openings(deck, c.openings, error)) return cli::refuse("match", error);
  int all = int(c.openings.size()) * 2;
  c.games = o.games > 0 ? std::min(o.games, all) : all;
  c.concurrency = o.concurrency > 0 ? o.concurrency : int(std::max(1u, std::thread::hardware_concurrency()));
  c.concurrency = std::min(c.concurrency, c.games);
  c.pdn_path = pdn.empty() ? default_pdn_name() : pdn;
  c.resume = o.resume;
  if (!o.sprt_elos.empty()) c.sprt = SprtHypotheses{o.sprt_elos[0], o.sprt_elos[1], o.alpha, o.beta};
  return std::nullopt;
}

// Starts each engine once to learn its name; the labels tell A from B when
// the names are the same.
bool label_engines(MatchConfig& config) {
  for (int e = 0; e < 2; ++e) {
    const EngineConfig& engine = config.engines[e];
    std::string who = std::string("engine ") + char('A' + e) + " (" + engine.library + ")";
    std::string error;
    if (!probe(engine, who, config.labels[e], error)) {
      std::fprintf(stderr, "match: engine %c (%s) does not start: %s\n", 'A' + e, engine.library.c_str(),
                   error.c_str());
      return false;
    }
  }
  for (int e = 0; e < 2; ++e)
    if (config.levels[e]) config.labels[e] += " level " + std::to_string(config.levels[e]->number);
  if (config.labels[0] == config.labels[1]) {
    config.labels[0] += " A";
    config.labels[1] += " B";
  }
  return true;
}

// Plays the configured match and prints its result; false when it cannot
// start or its record does not read back.
bool play(Match& match) {
  const MatchConfig& config = match.config;
  match.played.assign(size_t(config.games), false);
  if (config.sprt) match.test.emplace(*config.sprt, true);
  if (config.resume) {
    std::string error;
    if (!resume_from_pdn(match, error)) {
      std::fprintf(stderr, "match: cannot resume: %s\n", error.c_str());
      return false;
    }
    std::printf("Resuming: %d of %d games already in %s\n", match.finished, config.games,
                config.pdn_path.c_str());
  }
  match.pdn = std::fopen(config.pdn_path.c_str(), "a");
  if (!match.pdn) {
    std::fprintf(stderr, "match: cannot write %s\n", config.pdn_path.c_str());
    return false;
  }
  match.live_line = os::is_terminal(stdout);
  std::printf("%s vs %s: %d games, %s, %d at once, games to %s\n", config.labels[0].c_str(),
              config.labels[1].c_str(), config.games, config.setup.time.text().c_str(), config.concurrency,
              config.pdn_path.c_str());
  if (match.test) std::printf("SPRT: %s\n", match.test->summary().c_str());
  std::fflush(stdout);

  std::vector<std::thread> workers;
  for (int i = 0; i < config.concurrency; ++i) workers.emplace_back(worker, std::ref(match));
  for (std::thread& t : workers) t.join();
  std::fclose(match.pdn);

  const MatchScore& s = match.score;
  EloEstimate e = elo_estimate(s);
  if (match.live_line) std::printf("\n");
  std::printf("Score of %s vs %s: %.1f - %.1f (+%d -%d =%d), %.1f%%\n", config.labels[0].c_str(),
              config.labels[1].c_str(), s.points(), s.games() - s.points(), s.wins, s.losses, s.draws,
              s.games() ? 100.0 * s.points() / s.games() : 0.0);
  std::printf("Elo difference: %s (95%% interval %s to %s)\n", elo_text(e.elo).c_str(),
              elo_text(e.low).c_str(), elo_text(e.high).c_str());
  if (match.test)
    std::printf("SPRT: %s%s\n", match.test->summary().c_str(),
                match.test->decided() ? "" : "; the games ran out first");
  // The record is checked the way a reader would take it: every game parsed
  // and replayed under the rules.
  std::ifstream written(config.pdn_path, std::ios::binary);
  std::stringstream text;
  text << written.rdbuf();
  std::vector<PdnGame> games;
  std::string error;
  if (!read_pdn(text.str(), games, error)) {
    std::printf("Games written to %s, which does not read back: %s\n", config.pdn_path.c_str(),
                error.c_str());
    return false;
  }
  std::printf("Games written to %s (%zu games read back)\n", config.pdn_path.c_str(), games.size());
  return true;
}

}  // namespace

void add_match_options(CLI::App& app, MatchOptions& o, const std::string& pdn_help) {
  o.time = *fixed_time("1");
  // The command options and the two clocks share their targets, so they
  // take effect in the order given.
  auto commands_for = [&o](bool a, bool b) {
    return [&o, a, b](const std::string& line) {
      if (a) o.commands[0].push_back(line);
      if (b) o.commands[1].push_back(line);
    };
  };
  cli::add_each(app, "--cmd-a", commands_for(true, false),
                "enginecommand line for engine A (repeatable), e.g. \"set book 0\"");
  cli::add_each(app, "--cmd-b", commands_for(false, true), "enginecommand line for engine B (repeatable)");
  cli::add_each(app, "--cmd", commands_for(true, true), "enginecommand line for both (repeatable)")
      ->type_name("TEXT");
  auto clock = [&o](std::optional<TimeControl> (*read)(const std::string&)) {
    return [&o, read](const std::string& text) {
      std::optional<TimeControl> tc = read(text);
      if (!tc) throw CLI::ValidationError("cannot read the time '" + text + "'");
      o.time = *tc;
    };
  };
  cli::add_each(app, "--time", clock(fixed_time), "fixed seconds per move (default 1)")->type_name("S");
  cli::add_each(app, "--tc", clock(incremental_clock), "incremental clock in seconds, e.g. 60+0.5")
      ->type_name("BASE+INC");
  app.add_option("--openings", o.deck, "opening deck (default openings/three-move-deck.txt)")
      ->type_name("FILE");
  const int top_level = strength_levels().back().number;
  const std::string level_complaint = "wants a level from 1 to " + std::to_string(top_level);
  cli::add_int(app, "--level-a", o.level_numbers[0], 1, top_level, "--level-a " + level_complaint,
               "engine A plays at this strength level (default: its own move)")
      ->type_name("N");
  cli::add_int(app, "--level-b", o.level_numbers[1], 1, top_level, "--level-b " + level_complaint,
               "engine B plays at this strength level")
      ->type_name("N");
  cli::add_int(app, "--games", o.games, 1, 1000000, "--games wants a positive number",
               "play only the first N games");
  cli::add_int(app, "--concurrency", o.concurrency, 1, 1000000, "--concurrency wants a positive number",
               "games at once (default: the number of cores)");
  cli::add_int(app, "--max-moves", o.max_moves, 1, 1000000, "--max-moves wants a positive number",
               "a game reaching N moves is drawn (default 200)");
  cli::add_double(app, "--hang-timeout", o.hang_timeout, 0.1, 86400, "--hang-timeout wants seconds",
                  "seconds past its time before an engine is hung (30)")
      ->type_name("S");
  CLI::Option* pdn = app.add_option("--pdn", o.pdn, pdn_help)->type_name("FILE");
  app.add_flag("--resume", o.resume,
               "count the games already in the --pdn file, written by this match before it was "
               "stopped, and play only the rest")
      ->needs(pdn);
  app.add_flag("--user-settings", o.user_settings,
               "let the engines read and change the user's stored settings (by default each gets "
               "a private folder)");
  CLI::Option* sprt = app.add_option("--sprt", o.sprt_elos,
                                     "sequential test of H0 \"A is ELO0 stronger\" against H1 \"A is ELO1 "
                                     "stronger\" (logistic Elo) on the pairs of games of each opening: the "
                                     "match stops once one is accepted")
                          ->expected(2)
                          ->allow_extra_args(false)
                          ->type_name("ELO0 ELO1");
  cli::add_double(app, "--alpha", o.alpha, 1e-6, 0.5, "--alpha wants a chance between 0 and 0.5",
                  "the test's chance of accepting H1 when H0 holds (default 0.05)")
      ->type_name("A")
      ->needs(sprt);
  cli::add_double(app, "--beta", o.beta, 1e-6, 0.5, "--beta wants a chance between 0 and 0.5",
                  "the test's chance of accepting H0 when H1 holds (default 0.05)")
      ->type_name("B")
      ->needs(sprt);
}

std::optional<int> check_match_options(const MatchOptions& o, const std::string& who) {
  if (!o.sprt_elos.empty() && o.sprt_elos.size() != 2)
    return cli::refuse(who, "--sprt wants two Elo differences, ELO0 and ELO1");
  if (!o.sprt_elos.empty() && !(o.sprt_elos[0] < o.sprt_elos[1]))
    return cli::refuse(who, "--sprt wants ELO0 below ELO1");
  std::vector<Opening> openings;
  std::string error;
  if (!load_openings(o.deck.empty() ? find_data_file(DEFAULT_DECK) : o.deck, openings, error))
    return cli::refuse(who, error);
  return std::nullopt;
}

MatchOutcome play_match(const std::string& library_a, const std::string& library_b,
                        const MatchOptions& options, const std::string& pdn) {
  MatchOutcome outcome;
  MatchConfig config;
  if (configure(options, library_a, library_b, pdn, config)) return outcome;

  // Private settings folders: a match neither reads nor changes the user's
  // stored engine settings, and A's "set" commands never reach B's start-up.
  fs::path settings_root;
  if (!options.user_settings) {
    settings_root = os::make_private_temp_dir("quillbar-match-");
    if (settings_root.empty()) {
      std::perror("match: cannot make a settings folder");
      return outcome;
    }
    for (int e = 0; e < 2; ++e) config.engines[e].settings_dir = (settings_root / (e ? "b" : "a")).string();
  }
  struct Cleanup {
    fs::path dir;
    ~Cleanup() {
      std::error_code ec;
      if (!dir.empty()) fs::remove_all(dir, ec);
    }
  } cleanup{settings_root};

  if (!label_engines(config)) return outcome;
  Match match{config};
  outcome.played = play(match);
  for (int e = 0; e < 2; ++e) outcome.labels[e] = config.labels[e];
  outcome.score = match.score;
  outcome.test = match.test;
  return outcome;
}

}  // namespace host

int run_match(const Args& args) {
  using namespace host;
  MatchOptions options;
  std::vector<std::string> libraries;
  CLI::App app{"Two engines play each opening of a deck with both colours.", "quillbar match"};
  cli::describe(app, "usage: quillbar match [LIBRARY_A [LIBRARY_B]] [options]");
  app.add_option("libraries", libraries,
                 "engine libraries A and B; both default to engines/libquillbar.so, and one "
                 "library plays itself")
      ->type_name("LIBRARY");
  add_match_options(app, options, "where the games go (default match-DATE-TIME.pdn)");
  if (std::optional<int> status = cli::parse(app, args)) return *status;
  if (libraries.size() > 2) return cli::refuse("match", "at most two engine libraries");
  if (std::optional<int> status = check_match_options(options, "match")) return *status;
  std::string a = libraries.empty() ? "" : libraries.front(), b = libraries.empty() ? "" : libraries.back();
  return play_match(a, b, options, options.pdn).played ? 0 : 1;
}
