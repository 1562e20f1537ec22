// quillbar: play, test and compare checkers engines from the terminal.
#include <cstdio>

#include "command_line.h"
#include "commands.h"

namespace {

// One subcommand: the word typed after "quillbar", the function that receives the rest of the
// words, and its line in the help list.
struct Command {
  const char* name;
  int (*run)(const Args&);
  const char* summary;
};

// "serve" is in the table only when QB_WEB_SERVER is defined, so it neither shows in help nor
// dispatches otherwise.
const Command COMMANDS[] = {
    {"perft", run_perft, "count leaf positions: perft [--fen FEN] [--depth N] [--divide]"},
    {"play", run_play, "play the engine in the terminal: play [--white] [--self] [--time S]"},
    {"match", run_match, "engine against engine over an opening deck: match [LIB_A [LIB_B]] [--sprt E0 E1]"},
    {"gauntlet", run_gauntlet, "a candidate against each opponent, one table: gauntlet CAND OPP..."},
#ifdef QB_WEB_SERVER
    {"serve", run_serve, "the board in the browser: serve [--port N] [--open] [--time S]"},
#endif
    {"losses", run_losses, "where an engine lost a match's games: losses MATCH.pdn [--engine NAME]"},
    {"analyse", run_analyse, "score every move of a position: analyse --fen FEN [--time S] [--margin M]"},
    {"review", run_review, "judge every move of a game: review GAME.pdn [--time S] [--out FILE]"},
    {"move", run_move, "one getmove through the exports: move [--fen FEN] [--time S]"},
    {"command", run_command, "send one enginecommand line: command \"get hashsize\""},
    {"engine-server", run_engine_server, "serve one engine library on stdin/stdout (internal)"},
    {"bench", run_bench,
     "search fixed positions to a fixed depth: bench [--depth N] [--threads N] [--verbose]"},
    {"eval", run_eval, "the static evaluation term by term: eval [--fen FEN]"},
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"", "quillbar"};
  cli::describe(app, "usage: quillbar <command> [options]");
  app.footer("'quillbar <command> --help' shows a command's options.");
  // Zero commands are allowed here so that a bare "quillbar" reaches the usage message below, not
  // a parse error; more than one is refused.
  app.require_subcommand(0, 1);
  // Each command reads its own options: everything after its name goes to it,
  // --help included.
  for (const Command& c : COMMANDS) app.add_subcommand(c.name, c.summary)->prefix_command()->set_help_flag();
  // "help" is kept out of COMMANDS, so the dispatch loop never matches it and it is handled on its
  // own below.
  CLI::App* help = app.add_subcommand("help", "show this list");
  // Any status from parsing (a help request or a parse error) ends the program with it.
  if (std::optional<int> status = cli::parse(app, argc, argv)) return *status;
  // No command given: the list goes to stderr with a usage error, unlike an explicit "help", which
  // goes to stdout with 0.
  if (app.get_subcommands().empty()) {
    std::fputs(app.help().c_str(), stderr);
    return cli::USAGE_ERROR;
  }
  CLI::App* chosen = app.get_subcommands().front();
  if (chosen == help) {
    // The whole list: help() would describe the chosen "help" command alone.
    std::fputs(app.get_formatter()->make_help(&app, "quillbar", CLI::AppFormatMode::Normal).c_str(), stdout);
    return 0;
  }
  for (const Command& c : COMMANDS)
    if (chosen->get_name() == c.name) return c.run(chosen->remaining());
  // Reached only if a subcommand name matches neither COMMANDS nor "help".
  return cli::USAGE_ERROR;
}
