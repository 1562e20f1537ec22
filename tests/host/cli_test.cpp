// The quillbar program end to end, run from build/ as a user would.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "levels.h"
#include "pdn.h"
#include "support/temp_env.h"

namespace {

// exit_code stays -1 when the pipe cannot be opened or the program does not exit normally.
struct ProgramRun {
  int exit_code = -1;
  std::string output;
};

// Path of the fake engine library built for the given mode.
std::string fake(const std::string& mode) {
  return std::string(QB_FAKE_ENGINE_DIR) + "/libfake_engine_" + mode + ".so";
}

// Runs "quillbar ARGS" in build/, with `input` on its standard input.
ProgramRun quillbar(const std::string& args, const std::string& input = "") {
  // Input goes through a file in a fresh temp directory, so the program reads exactly `input` and
  // then end of file.
  std::string in_path = qbtest::make_temp_dir("cli") + "/input.txt";
  std::ofstream(in_path) << input;
  std::string command =
      "cd '" + std::string(QB_BINARY_DIR) + "' && ./quillbar " + args + " < '" + in_path + "' 2>&1";
  ProgramRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) run.output.append(buf, n);
  // pclose returns the wait status, which is decoded with WIFEXITED and WEXITSTATUS.
  int status = pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A read error is recorded with EXPECT but the games are still returned, so callers follow up with
// a size assertion.
std::vector<host::PdnGame> read_games(const std::string& path) {
  std::vector<host::PdnGame> games;
  std::string error;
  EXPECT_TRUE(host::read_pdn(file_text(path), games, error)) << error;
  return games;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(Cli, SelfPlayEndsWithAResult) {
  // A very short move time keeps the whole game quick.
  ProgramRun r = quillbar("play --self --time 0.01 --engine " + fake("first"));
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "\nResult: ")) << r.output;
  // The fake also prints to its standard output; the server keeps that off
  // the protocol, so the game still runs to its end.
  EXPECT_TRUE(contains(r.output, "Fake engine plays 9-14")) << r.output;
}

// The shipped engine, found by the default path from build/, once it plays.
TEST(Cli, SelfPlayWithTheDefaultEngine) {
  // Probes the shipped library with RTLD_LOCAL and closes it before the run, skipping the test
  // while getmove or enginecommand are not exported.
  void* lib = dlopen((std::string(QB_ENGINE_DIR) + "/libquillbar.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  bool plays = lib && dlsym(lib, "getmove") && dlsym(lib, "enginecommand");
  if (lib) dlclose(lib);
  if (!plays) GTEST_SKIP() << "the engine library does not export getmove yet";
  ProgramRun r = quillbar("play --self --time 0.05 --max-moves 40");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "\nResult: ")) << r.output;
}

// Input script: 11-17 is illegal and must be answered with the legal list. 11-15 is played, then
// undone together with the engine's reply. After that come help, 10-14, moves, and 99, which must
// be reported as not understood.
TEST(Cli, PlayerMovesAreCheckedAndCanBeTakenBack) {
  std::string pdn = qbtest::make_temp_dir("play") + "/game.pdn";
  ProgramRun r = quillbar("play --time 0.01 --engine " + fake("first") + " --pdn " + pdn,
                          "11-17\n11-15\nundo\nhelp\n10-14\nmoves\n99\nquit\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(contains(r.output,
                       "Not a legal move: '11-17'. Legal moves: 9-13 9-14 10-14 10-15 "
                       "11-15 11-16 12-16"))
      << r.output;
  EXPECT_TRUE(contains(r.output, "Not understood: '99'")) << r.output;
  EXPECT_TRUE(contains(r.output, "Fake engine plays 21-17")) << r.output;
  std::vector<host::PdnGame> games = read_games(pdn);
  ASSERT_EQ(games.size(), 1u);
  // 11-15 was taken back with the reply to it; 10-14 stands.
  ASSERT_EQ(games[0].record.moves.size(), 2u);
  EXPECT_EQ(games[0].record.moves[0].text, "10-14");
  EXPECT_EQ(games[0].tag("Black"), "Player");
}

// Against a person the engine's verdict is news, told once; the game goes
// on until the player ends it.
TEST(Cli, TheEnginesClaimDoesNotEndAGameAgainstAPlayer) {
  // The player plays 11-15 and 9-13 and resigns as Black. The later 12-16 is answered with "The
  // game is over", so four plies are recorded and White wins.
  std::string pdn = qbtest::make_temp_dir("claim") + "/game.pdn";
  ProgramRun r = quillbar("play --time 0.01 --engine " + fake("first") + " --cmd 'set claim 1' --pdn " + pdn,
                          "11-15\n9-13\nresign\n12-16\nquit\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const std::string news = "Fake engine thinks it is winning; the game goes on.";
  size_t first = r.output.find(news);
  ASSERT_NE(first, std::string::npos) << r.output;
  // A second search from just past the first hit must find nothing.
  EXPECT_EQ(r.output.find(news, first + 1), std::string::npos) << "told once until it changes";
  EXPECT_TRUE(contains(r.output, "Result: White wins (0-1): Player resigns")) << r.output;
  EXPECT_TRUE(contains(r.output, "The game is over")) << r.output;
  std::vector<host::PdnGame> games = read_games(pdn);
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].record.moves.size(), 4u) << "both sides moved twice";
  EXPECT_EQ(games[0].result, host::GameResult::WHITE_WINS);
}

// The engine takes a draw only when it does not think it stands better.
TEST(Cli, TheEngineWeighsADrawOffer) {
  // Default and offset 2 accept the draw; offset -50 makes the fake decline while rating itself
  // +0.50 men.
  struct Case {
    const char* commands;
    const char* answer;
  } cases[] = {
      {"", "Result: Draw (1/2-1/2): draw agreed"},
      {"--cmd 'set offset 2'", "Result: Draw (1/2-1/2): draw agreed"},
      {"--cmd 'set offset -50'", "Fake engine declines the draw: it rates its position +0.50 men."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commands);
    ProgramRun r = quillbar("play --time 0.01 --engine " + fake("first") + " " + c.commands, "draw\nquit\n");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(contains(r.output, c.answer)) << r.output;
  }
}

TEST(Cli, AnalyseListsEveryMoveAndMarksTheGoodOnes) {
  // With a margin of 15 below the best score of 0, -10 is listed with its score and -20 falls
  // outside.
  ProgramRun r = quillbar("analyse --engine " + fake("first") + " --fen W:W21-32:B1-10,12,15 --margin 15");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  // The fake scores moves 0, -10, -20, ... for the side to move, in its
  // generation order; the list shows them from White's side.
  EXPECT_TRUE(contains(r.output,
                       "Scores from White's side (White to move): higher is better for White.\n"
                       "  21-17      +0\n  22-18      -10\n  23-19      outside the margin\n"))
      << r.output;
  EXPECT_TRUE(contains(r.output, "fake best moves")) << r.output;

  // The run must fail and report a lost game for this position.
  r = quillbar("analyse --engine " + fake("first") + " --fen B:W1:B29");
  EXPECT_NE(r.exit_code, 0);
  EXPECT_TRUE(contains(r.output, "Lost game")) << r.output;
}

// The shipped engine judges a short game in which 10-14 gives a man away
// (17 jumps it); the marks come back through the PDN reader.
TEST(Cli, ReviewWritesTheGameWithItsMarks) {
  // The game has seven plies and ends in "*", so the review covers eight positions counting the
  // start. Index 6 is the seventh ply, 10-14.
  std::string dir = qbtest::make_temp_dir("review");
  std::ofstream(dir + "/game.pdn")
      << "[Event \"club\"]\n1. 9-13 21-17 2. 6-9 25-21 3. 1-6 24-19 4. 10-14 *\n";
  ProgramRun r = quillbar("review " + dir + "/game.pdn --time 0.2 --out " + dir + "/reviewed.pdn");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "review: 8 positions in ")) << r.output;
  std::vector<host::PdnGame> games = read_games(dir + "/reviewed.pdn");
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].tag("Event"), "club");
  ASSERT_EQ(games[0].record.moves.size(), 7u);
  const host::PlayedMove& lost = games[0].record.moves[6];
  ASSERT_TRUE(lost.nag == "?" || lost.nag == "??") << lost.nag;
  EXPECT_EQ(lost.comment.rfind(lost.nag == "?" ? "mistake: " : "blunder: ", 0), 0u) << lost.comment;
  EXPECT_TRUE(contains(lost.comment, " was best, ")) << lost.comment;
}

TEST(Cli, MovePrintsTheEnginesMoveOrRefusesAnIllegalBoard) {
  // The fake's first move in generation order is 21-17. The illegal-mode fake must make the
  // command exit with status 1.
  ProgramRun r = quillbar("move --engine " + fake("first") + " --fen W:W21-32:B1-10,12,15 --time 0.01");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "move 21-17\nresult ")) << r.output;

  r = quillbar("move --engine " + fake("illegal") + " --time 0.01");
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_TRUE(contains(r.output, "move: ")) << r.output;
}

TEST(Cli, CommandPrintsTheReplyAndTheReturnValue) {
  // The output holds the engine's reply, then the return value on its own line; an unknown command
  // returns 0 and the program exits with status 1.
  ProgramRun r = quillbar("command 'get cl'");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "5\n1\n")) << r.output;
  r = quillbar("command frobnicate");
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_TRUE(contains(r.output, "Unrecognized command 'frobnicate', ignored\n0\n")) << r.output;
}

// An engine folder of its own: a library copied into <root>/engines, with
// `files` (name and contents) beside it.
std::string engine_folder(const std::string& library,
                          const std::vector<std::pair<std::string, std::string>>& files) {
  // Each call uses a fresh temp directory, so copy_file never meets an existing target.
  // libtbdrv.so is copied beside the library, and the path of the copied library is returned.
  std::string dir = qbtest::make_temp_dir("own") + "/engines";
  std::filesystem::create_directories(dir);
  for (const std::string& name : {std::string(library), std::string(QB_ENGINE_DIR) + "/libtbdrv.so"})
    std::filesystem::copy_file(name, dir + "/" + std::filesystem::path(name).filename().string());
  for (const auto& [name, contents] : files) std::ofstream(dir + "/" + name, std::ios::binary) << contents;
  return dir + "/" + std::filesystem::path(library).filename().string();
}

// Damaged weights and a missing book leave the engine weak; the host says so
// from what the engine reports, not from the files being there. Another
// program's engine, with its data under other names, gets no such word.
TEST(Cli, HostsSayWhatDataTheEngineLacks) {
  const std::string material = "evaluates by material only";
  const std::string no_book = "plays without an opening book";
  // Two weight files with unusable contents and no book file: the warning must name the engine
  // path and both shortcomings.
  std::string damaged =
      engine_folder(std::string(QB_ENGINE_DIR) + "/libquillbar.so",
                    {{"weights_v3.bin", "truncated"}, {"weights_nk_v3.bin", std::string(64, '\0')}});
  ProgramRun r = quillbar("command --engine " + damaged + " name");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "command: warning: the engine " + damaged + " " + material)) << r.output;
  EXPECT_TRUE(contains(r.output, no_book)) << r.output;

  // A different engine with unrelated data files must get no warning at all.
  std::string other = engine_folder(fake("first"), {{"its_own_data.bin", "x"}});
  r = quillbar("command --engine " + other + " name");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_FALSE(contains(r.output, "warning")) << r.output;

  r = quillbar("command name");  // the engine of the build, with all its data
  EXPECT_FALSE(contains(r.output, "warning")) << r.output;
}

// Each bad option must exit nonzero and print its message. The level messages are matched only up
// to the top of their range.
TEST(Cli, BadOptionsAreRefused) {
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {"play --time never", "play: --time wants seconds"},
      {"play --fen B:W1-40", "play: cannot read the position"},
      {"play --fen B:W5:B30", "play: a man stands on its own crowning row"},
      {"play --engine /no/such.so", "play: the engine /no/such.so does not start: cannot load"},
      {"match --games", "match: --games: 1 required"},
      {"match --tc 60", "match: cannot read the time '60'"},
      {"match --openings /no/deck.txt", "match: cannot read /no/deck.txt"},
      {"match --level-b 0", "match: --level-b wants a level from 1 to "},
      {"play --level 99", "play: --level wants 1 to "},
      {"move --fen B:W1-40", "move: cannot read the position"},
      {"nonsense", "quillbar: The following argument was not expected: nonsense"},
  };
  for (const auto& c : cases) {
    ProgramRun r = quillbar(c.args);
    EXPECT_NE(r.exit_code, 0) << c.args;
    EXPECT_TRUE(contains(r.output, c.message)) << c.args << "\n" << r.output;
  }
}

// Asking for the usage is no mistake: it answers on standard output with
// status 0, for every spelling a user tries first.
TEST(Cli, HelpListsTheCommandsAndSucceeds) {
  // All three spellings must succeed and print the usage with the command list.
  for (const char* word : {"--help", "-h", "help"}) {
    ProgramRun r = quillbar(word);
    EXPECT_EQ(r.exit_code, 0) << word << "\n" << r.output;
    EXPECT_TRUE(contains(r.output, "usage: quillbar <command> [options]")) << word;
    EXPECT_TRUE(contains(r.output, "  play ")) << r.output;
  }
}

TEST(Cli, MatchPlaysBothColoursAndWritesPdn) {
  // Engine B gets 'set pick 1'. Odd rounds put A on Black, and rounds 1-2 and 3-4 share an opening
  // with the colours swapped.
  std::string pdn = qbtest::make_temp_dir("match") + "/games.pdn";
  ProgramRun r = quillbar("match " + fake("first") +
                          " --cmd-b 'set pick 1' --games 4 --time 0.01 "
                          "--pdn " +
                          pdn);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "Score of Fake engine A vs Fake engine B: ")) << r.output;
  EXPECT_TRUE(contains(r.output, "Elo difference: ")) << r.output;
  std::vector<host::PdnGame> games = read_games(pdn);
  ASSERT_EQ(games.size(), 4u);
  std::set<std::string> rounds;
  for (const host::PdnGame& g : games) {
    rounds.insert(g.tag("Round"));
    EXPECT_NE(g.result, host::GameResult::ONGOING);
    EXPECT_FALSE(g.tag("Termination").empty());
    int round = std::stoi(g.tag("Round"));
    EXPECT_EQ(g.tag("Black"), round % 2 ? "Fake engine A" : "Fake engine B");
    EXPECT_EQ(g.tag("Opening"), round <= 2 ? "9-13 21-17 5-9" : "9-13 21-17 6-9");
    ASSERT_GT(g.record.moves.size(), 3u);
    // rfind with position 6 returning 6 means "fake picks" starts exactly at index 6 of the first
    // move after the opening.
    EXPECT_EQ(g.record.moves[3].comment.rfind("fake picks", 6), 6u) << g.record.moves[3].comment;
  }
  EXPECT_EQ(rounds.size(), 4u);
}

// A stopped match goes on from its PDN file: the games there count, only the
// rest are played, and a file from another match is refused untouched.
TEST(Cli, MatchResumesFromItsPdnFile) {
  const std::string pdn = qbtest::make_temp_dir("resume") + "/games.pdn";
  const std::string match = "match " + fake("first") + " --cmd-b 'set pick 1' --pdn " + pdn;
  // A two-game run produces the file the resume attempts start from. Its text is kept so the tests
  // can check it is left untouched.
  ProgramRun first = quillbar(match + " --games 2 --time 0.01");
  ASSERT_EQ(first.exit_code, 0) << first.output;
  const std::string two_games = file_text(pdn);

  struct Refusal {
    const char* options;
    const char* reason;
  } refusals[] = {
      {"--games 4 --time 0.02", "holds a game this match does not play (Round \""},
      {"--games 1 --time 0.01", "(Round \"2\")"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.options);
    ProgramRun run = quillbar(match + " --resume " + r.options);
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_TRUE(contains(run.output, r.reason)) << run.output;
    EXPECT_EQ(file_text(pdn), two_games);
  }
  // Appends a cut-off game that cannot be read back; the file is restored afterwards for the real
  // resume.
  std::ofstream(pdn, std::ios::app) << "[Event \"cut off\"]\n1. 9-13 21-";
  ProgramRun damaged = quillbar(match + " --resume --games 4 --time 0.01");
  EXPECT_EQ(damaged.exit_code, 1) << damaged.output;
  EXPECT_TRUE(contains(damaged.output, "match: cannot resume: " + pdn + " does not read back"))
      << damaged.output;
  std::ofstream(pdn, std::ios::trunc) << two_games;

  // Only rounds 3 and 4 are played. The score line must still count all four games, and each round
  // must appear exactly once.
  ProgramRun resumed = quillbar(match + " --resume --games 4 --time 0.01");
  ASSERT_EQ(resumed.exit_code, 0) << resumed.output;
  EXPECT_TRUE(contains(resumed.output, "Resuming: 2 of 4 games already in")) << resumed.output;
  EXPECT_TRUE(contains(resumed.output, "(4 games read back)")) << resumed.output;
  int wins = -1, losses = -1, draws = -1;
  const size_t score = resumed.output.find("Score of Fake engine A vs Fake engine B: ");
  ASSERT_NE(score, std::string::npos) << resumed.output;
  const size_t counts = resumed.output.find("(+", score);
  ASSERT_NE(counts, std::string::npos);
  // Reads the win, loss and draw counts from the "(+W -L =D)" part of the score line.
  ASSERT_EQ(std::sscanf(resumed.output.c_str() + counts, "(+%d -%d =%d)", &wins, &losses, &draws), 3);
  EXPECT_EQ(wins + losses + draws, 4) << "the resumed games count in the score";
  std::vector<host::PdnGame> games = read_games(pdn);
  std::multiset<std::string> rounds;
  for (const host::PdnGame& g : games) rounds.insert(g.tag("Round"));
  EXPECT_EQ(rounds, (std::multiset<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(file_text(pdn).rfind(two_games, 0), 0u) << "the games played first stay as they were";
}

// Each engine plays at its own level, named in the record; the full
// strength level is the engine's own move and keeps its comments.
TEST(Cli, MatchPlaysEachEngineAtItsLevel) {
  std::string pdn = qbtest::make_temp_dir("levels") + "/games.pdn";
  // The number of the last, full-strength level.
  const std::string top = std::to_string(host::strength_levels().back().number);
  ProgramRun r = quillbar("match " + fake("first") + " --level-a 1 --level-b " + top +
                          " --games 2 --time 0.01 --pdn " + pdn);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  std::vector<host::PdnGame> games = read_games(pdn);
  ASSERT_EQ(games.size(), 2u);
  for (const host::PdnGame& g : games) {
    bool a_black = g.tag("Round") == "1";
    EXPECT_EQ(g.tag(a_black ? "Black" : "White"), "Fake engine level 1");
    EXPECT_EQ(g.tag(a_black ? "White" : "Black"), "Fake engine level " + top);
    EXPECT_NE(g.result, host::GameResult::ONGOING);
    // After the three opening moves (Black, White, Black) the full-strength
    // side's moves are getmove's, with its comment; the level-1 side's are
    // chosen from the scores.
    size_t b_move = a_black ? 3 : 4;
    ASSERT_GT(g.record.moves.size(), b_move + 1);
    EXPECT_TRUE(contains(g.record.moves[b_move].comment, "fake picks")) << g.record.moves[b_move].comment;
    EXPECT_FALSE(contains(g.record.moves[b_move + 1].comment, "fake picks"))
        << g.record.moves[b_move + 1].comment;
  }
}

// A result an engine reports ends the game only when the other engine's
// last report agrees.
TEST(Cli, MatchEndsOnResultsBothEnginesReport) {
  // Both claiming 0 agrees a draw after 5 plies. A claiming 1 with B conceding gives Black the
  // win. A lone claim is not agreed, so that game runs to threefold repetition and its length is
  // not checked.
  struct Case {
    const char* commands;
    size_t plies;  // of the first game, the opening's three included
    const char* termination;
    host::GameResult result;
  } cases[] = {
      {"--cmd 'set claim 0'", 5, "result agreed by both engines", host::GameResult::DRAW},
      // Black's engine (A) claims a win, White's concedes.
      {"--cmd-a 'set claim 1' --cmd-b 'set claim 2'", 5, "result agreed by both engines",
       host::GameResult::BLACK_WINS},
      {"--cmd-a 'set claim 1'", 0, "threefold repetition", host::GameResult::DRAW},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commands);
    std::string pdn = qbtest::make_temp_dir("claims") + "/games.pdn";
    ProgramRun r =
        quillbar("match " + fake("first") + " " + c.commands + " --games 1 --time 0.01 --pdn " + pdn);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    std::vector<host::PdnGame> games = read_games(pdn);
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].tag("Termination"), c.termination);
    EXPECT_EQ(games[0].result, c.result);
    if (c.plies) {
      EXPECT_EQ(games[0].record.moves.size(), c.plies);
    }
  }
}

// The faulty engine is A, so it must lose both games with the right termination. --hang-timeout
// bounds the wait for the hanging fake, and two games run at once.
TEST(Cli, FaultyEnginesLoseTheirGamesAndTheMatchGoesOn) {
  struct Case {
    const char* mode;
    const char* options;
    const char* reason;
  } cases[] = {
      {"crash", "", "engine crashed (signal 6: Aborted)"},
      {"illegal", "", "engine played an illegal move"},
      {"hang", "", "engine gave no move within"},
      {"first", "--cmd-a 'set sleep 800' --tc 0.5+0", "engine lost on time"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    std::string pdn = qbtest::make_temp_dir("faulty") + "/games.pdn";
    ProgramRun r =
        quillbar("match " + fake(c.mode) + " " + fake("first") +
                 " --games 2 --time 0.01 --hang-timeout 0.5 --concurrency 2 --pdn " + pdn + " " + c.options);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(contains(r.output, "(+0 -2 =0)")) << r.output;
    std::vector<host::PdnGame> games = read_games(pdn);
    ASSERT_EQ(games.size(), 2u);
    for (const host::PdnGame& g : games) {
      bool faulty_black = g.tag("Round") == "1";
      EXPECT_EQ(g.result, faulty_black ? host::GameResult::WHITE_WINS : host::GameResult::BLACK_WINS);
      EXPECT_TRUE(contains(g.tag("Termination"), c.reason)) << g.tag("Termination");
    }
  }
}

}  // namespace

// Under a sequential test a one-sided match stops once the test decides,
// each way, with no game started after the verdict (one game at a time).
TEST(Cli, MatchStopsWhenTheSequentialTestDecides) {
  // --sprt 0 30 sets elo0 and elo1, and the claims make every game one-sided. With one game at a
  // time, the PDN must hold exactly the games played before the verdict, an even count.
  struct Case {
    const char* commands;
    const char* verdict;
  } cases[] = {
      {"--cmd-a 'set claim 1' --cmd-b 'set claim 2'", "H1 accepted"},  // A wins every game
      {"--cmd-a 'set claim 2' --cmd-b 'set claim 1'", "H0 accepted"},  // A loses every game
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commands);
    std::string pdn = qbtest::make_temp_dir("sprt") + "/games.pdn";
    ProgramRun r = quillbar("match " + fake("first") + " " + c.commands +
                            " --sprt 0 30 --concurrency 1 --time 0.01 --pdn " + pdn);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    const std::string verdict = std::string("SPRT: ") + c.verdict + " after ";
    const size_t at = r.output.find(verdict);
    ASSERT_NE(at, std::string::npos) << r.output;
    int decided_after = 0;
    // Reads the game count printed right after the verdict text.
    ASSERT_EQ(std::sscanf(r.output.c_str() + at + verdict.size(), "%d", &decided_after), 1);
    EXPECT_TRUE(contains(r.output, "(elo0 +0.0, elo1 +30.0, pentanomial, after ")) << r.output;
    EXPECT_GT(decided_after, 2);
    EXPECT_LT(decided_after, 100) << "far short of the deck's 312 games";
    EXPECT_EQ(decided_after % 2, 0) << "the test decides on whole pairs";
    EXPECT_EQ(read_games(pdn).size(), size_t(decided_after));
  }
  struct Refusal {
    const char* options;
    const char* message;
  } refusals[] = {
      {"--sprt 10 0", "match: --sprt wants ELO0 below ELO1"},
      {"--sprt 10", "match: --sprt wants two Elo differences, ELO0 and ELO1"},
  };
  for (const Refusal& refusal : refusals) {
    ProgramRun r = quillbar("match " + fake("first") + " --games 2 " + refusal.options);
    // Malformed --sprt values exit with status 2.
    EXPECT_EQ(r.exit_code, 2) << refusal.options;
    EXPECT_TRUE(contains(r.output, refusal.message)) << r.output;
  }
}

// A gauntlet plays one match an opponent, each to its own file, and ends
// with one row an opponent.
TEST(Cli, GauntletPlaysEachOpponentAndPrintsOneTable) {
  // The first engine is A and the other two are its opponents, each with its own file,
  // prefix-1.pdn and prefix-2.pdn. A wins every game by the claims, yet two games are too few for
  // the SPRT to decide.
  std::string prefix = qbtest::make_temp_dir("gauntlet") + "/run";
  ProgramRun r = quillbar("gauntlet " + fake("first") + " " + fake("first") + " " + fake("first") +
                          " --cmd-b 'set pick 1' --cmd-a 'set claim 1' --cmd-b 'set claim 2' --games 2 "
                          "--time 0.01 --sprt 0 30 --concurrency 1 --pdn " +
                          prefix);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  for (const char* file : {"-1.pdn", "-2.pdn"}) EXPECT_EQ(read_games(prefix + file).size(), 2u) << file;
  const size_t table = r.output.find("Gauntlet of Fake engine A\n");
  ASSERT_NE(table, std::string::npos) << r.output;
  std::istringstream rows(r.output.substr(table));
  std::string line;
  // The first line read is the title and the second is the column header. Rows then run until the
  // first empty line.
  std::getline(rows, line);
  std::getline(rows, line);
  EXPECT_EQ(line.rfind("Opponent", 0), 0u) << line;
  EXPECT_TRUE(contains(line, "Elo [95% interval]") && contains(line, "LLR")) << line;
  int row_count = 0;
  while (std::getline(rows, line) && !line.empty()) {
    ++row_count;
    EXPECT_EQ(line.rfind("Fake engine B ", 0), 0u) << line;
    EXPECT_TRUE(contains(line, "      2      2      0      0  100.0%  +inf [")) << line;
    EXPECT_TRUE(contains(line, "no decision yet")) << line;
  }
  EXPECT_EQ(row_count, 2);
}

TEST(Cli, LossesListsEachLostGameWithItsSwing) {
  // The fixture holds five games Quillbar A lost. --engine picks the player whose losses are
  // listed, and an unknown name exits with status 2 listing the players.
  const std::string fixture = std::string(QB_SOURCE_DIR) + "/tests/host/fixtures/lost-games.pdn";
  ProgramRun r = quillbar("losses " + fixture);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "Quillbar A lost 5 of its games in ")) << r.output;
  EXPECT_TRUE(contains(r.output, "8. 4-8")) << r.output;
  EXPECT_TRUE(contains(r.output, "\u22120.60 men -> \u22122.00 men")) << r.output;
  EXPECT_TRUE(contains(r.output, "(the winner's scores)")) << r.output;
  EXPECT_TRUE(contains(r.output, "no scores recorded")) << r.output;
  EXPECT_TRUE(
      contains(r.output, "By phase of the swing: opening 2, middlegame 1, endgame 1, without scores 1"))
      << r.output;
  ProgramRun rival = quillbar("losses " + fixture + " --engine Rival");
  EXPECT_TRUE(contains(rival.output, "Rival lost 1 of its games")) << rival.output;
  ProgramRun nobody = quillbar("losses " + fixture + " --engine Nobody");
  EXPECT_EQ(nobody.exit_code, 2);
  EXPECT_TRUE(contains(nobody.output, "the players are \"Quillbar A\", \"Rival\"")) << nobody.output;
}

// The positions before the swings go to a file of their own, under a line
// that says where they came from; a file that cannot be written is refused.
TEST(Cli, LossesWritesThePositionsBeforeTheSwings) {
  const std::string fixture = std::string(QB_SOURCE_DIR) + "/tests/host/fixtures/lost-games.pdn";
  const std::string fens = qbtest::make_temp_dir("losses") + "/before.fen";
  // The file holds one comment line naming the source and then one FEN per listed game.
  ProgramRun r = quillbar("losses " + fixture + " --fen-out " + fens + " --plies-before 100");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "2 positions, 100 plies before the swings, written to " + fens)) << r.output;
  std::ifstream in(fens);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "# 100 plies before the swing of each game Quillbar A lost in " + fixture +
                            "\nB:W21-32:B1-12\nB:W27,28:B5,6\n");

  // A path in a missing folder cannot be opened, so the command must exit with status 2.
  ProgramRun unwritable = quillbar("losses " + fixture + " --fen-out /no/such/folder/before.fen");
  EXPECT_EQ(unwritable.exit_code, 2);
  EXPECT_TRUE(contains(unwritable.output, "cannot write /no/such/folder/before.fen")) << unwritable.output;
}
