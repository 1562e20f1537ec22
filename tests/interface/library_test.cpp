// The engine as hosts load it: the shared library, in this process and in
// child processes that stand for separate program runs.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "board/fen.h"
#include "board/movegen.h"
#include "board/position.h"
#include "engine_library.h"
#include "interface/exports.h"
#include "interface/memory_rule.h"
#include "platform/platform.h"
#include "support/temp_env.h"

namespace {
namespace fs = std::filesystem;
using qbtest::EngineLibrary;

// Instance 0 reports this name. A second engine running at the same time inserts "[1]" after
// "(x64)", as SecondRunningEngineIsInstanceOne checks.
const char* const ENGINE_NAME = "Quillbar(x64) 1.19c";

// Points a child's settings store, documents and instance locks at fresh folders.
struct FreshUser {
  // Each member is a fresh temporary folder, made when the FreshUser is built in the parent.
  // Children that share one FreshUser share its settings store, log folder and instance locks.
  std::string config = qbtest::make_temp_dir("config");
  std::string documents = qbtest::make_temp_dir("documents");
  std::string runtime = qbtest::make_temp_dir("runtime");
  // Overwrites the three XDG variables. The tests call it in the child before the library is
  // loaded, so that start-up reads and writes only these folders.
  void apply() const {
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }
  // The default empty suffix gives the first instance's Quillbar.log. The suffix "[1]" gives
  // Quillbar[1].log, the second running instance's log.
  std::string log(const char* suffix = "") const {
    return documents + "/Orvandel/Quillbar/Quillbar" + suffix + ".log";
  }
};

// Sends the commands in order and appends a newline after each reply, so n commands give n lines.
// For example, replies "77" and "99" give "77\n99\n".
std::string join_replies(const EngineLibrary& engine, const std::vector<std::string>& commands) {
  std::string out;
  for (const std::string& c : commands) out += engine.command(c).reply + "\n";
  return out;
}

void set_start_position(int32_t board[8][8]) { qb::to_host_board(qb::start_position(), board); }

// The first loop needs every host entry point to be found by name. The second looks up the mangled
// names of members in namespace qb, and gets null for each, so internal C++ symbols are not
// exported. Asking for the name first shows that it needs no start-up.
TEST(Library, ExportsOnlyTheHostInterface) {
  EngineLibrary engine;
  ASSERT_TRUE(engine.loaded()) << dlerror();
  EXPECT_EQ(engine.name(), ENGINE_NAME);  // before any initialisation
  for (const char* name : {"getmove", "enginecommand", "enginename", "engineabout", "enginehelp",
                           "protocolversion", "staticevaluation", "DebugFunction1", "DebugFunction2"})
    EXPECT_NE(engine.symbol(name), nullptr) << name;
  for (const char* internal : {"_ZN2qb10g_settingsE", "_ZN2qb17initialise_engineEv",
                               "_ZN2qb11run_commandEPKcPc", "_ZN2qb8platform14cpu_infoEv"})
    EXPECT_EQ(engine.symbol(internal), nullptr) << internal;
}

TEST(Library, EveryExportAnswers) {
  EngineLibrary engine;
  ASSERT_TRUE(engine.loaded());
  EXPECT_EQ(engine.function<int32_t()>("protocolversion")(), 2);
  char text[qb::HOST_TEXT_SIZE] = "";
  int32_t board[8][8];
  set_start_position(board);
  // The start position with colour 0 returns 1 and the fixed text. None of these calls starts the
  // engine, which the later name check relies on.
  EXPECT_EQ(engine.function<int32_t(int32_t[8][8], int32_t, char*)>("staticevaluation")(board, 0, text), 1);
  EXPECT_STREQ(text, "This engine does not use static evaluation\n");
  EXPECT_GE(engine.function<int32_t()>("DebugFunction1")(), 0);
  engine.function<void()>("DebugFunction2")();
  EXPECT_EQ(engine.name(), ENGINE_NAME);  // none of these initialises

  EXPECT_EQ(engine.function<int32_t(char*)>("enginehelp")(text), 1);
  EXPECT_STREQ(text, "QuillbarHelp.htm");
  // A null argument is passed, and the call still returns 1.
  EXPECT_EQ(engine.function<int32_t(void*)>("engineabout")(nullptr), 1);
  EXPECT_EQ(engine.command("get protocolversion").reply, "2");

  // The pointer type comes from the declaration in exports.h, so a change to the export's
  // signature breaks the build here instead of at run time.
  auto getmove = engine.function<decltype(::getmove)>("getmove");
  int32_t stop = 0;
  // A stop flag of 0 and a time of 0.1 are passed. QB_UNKNOWN, together with a board that no
  // longer holds the start position, shows that a move was played and written back into board.
  EXPECT_EQ(getmove(board, 0, 0.1, text, &stop, 1, 0), QB_UNKNOWN);
  EXPECT_NE(qb::from_host_board(board), qb::start_position());

  // The exports that live with other subsystems, when the build has them.
  if (auto build_movelist = engine.function<decltype(::build_movelist)>("build_movelist")) {
    qb::Position start = qb::start_position();
    qb::HostMoveList list{};
    // Seven moves for side 0 from the start position, with a null last argument.
    EXPECT_EQ(build_movelist(&start, 0, &list, nullptr), 7);
  }
  // Only that the call returns is checked; its outputs are not compared.
  if (auto qsearch = engine.function<decltype(::qsearch)>("qsearch")) {
    qb::Position start = qb::start_position(), end{};
    int32_t end_side = -1;
    qsearch(&start, 0, &end, &end_side, nullptr);
  }
}

TEST(Library, UnloadingReleasesTheInstance) {
  std::string first_name;
  {
    EngineLibrary engine;
    first_name = engine.command("name").reply;
  }
  // With RTLD_NOLOAD, dlopen returns a handle only if the library is already mapped. Null
  // therefore means the engine's destructor dropped the last reference.
  EXPECT_EQ(dlopen(qbtest::engine_library_path().c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr)
      << "the library stayed loaded";
  EngineLibrary again;
  // If the instance number had not been given back, the reply would carry "[1]" and differ from
  // the first one.
  EXPECT_EQ(again.command("name").reply, first_name);
}

// Two children share one FreshUser, so the second child starts with the store the first one wrote.
TEST(Library, PersistedSettingsSurviveARestartOthersReset) {
  FreshUser user;
  std::string first = qbtest::run_in_child([&] {
    user.apply();
    EngineLibrary engine;
    return join_replies(
        engine, {"set hashsize 77", "set dbmbytes 99", "set dbpath end games", "set mtcpath mtc",
                 "set max_dbpieces 6", "set enable_wld 0", "set enable_mtc 1", "set book 3",
                 "set bookfile other.odb", "set drawpieces 4", "set allscores 1", "set cl 2", "set dither 1",
                 "set dither-offset 2", "set play_to_end 1", "set p1 1"});
  });
  // rfind with position 0 tests for a prefix: a child that failed returns text starting "child
  // failed".
  ASSERT_EQ(first.rfind("child failed", 0), std::string::npos) << first;
  // Reading back shows that hashsize through bookfile persisted. drawpieces (10), allscores (0),
  // cl (5), dither, dither-offset and play_to_end (0) come back at other values than were set, so
  // they are not kept across a restart.
  std::string second = qbtest::run_in_child([&] {
    user.apply();
    EngineLibrary engine;
    return join_replies(engine,
                        {"get hashsize", "get dbmbytes", "get dbpath", "get mtcpath", "get max_dbpieces",
                         "get enable_wld", "get enable_mtc", "get book", "get bookfile", "get drawpieces",
                         "get allscores", "get cl", "get dither", "get dither-offset", "get play_to_end"});
  });
  // other.odb cannot be loaded, but it was saved, and the start-up reads it back.
  EXPECT_EQ(second, "77\n99\nend games\nmtc\n6\n0\n1\n3\nother.odb\n10\n0\n5\n0\n0\n0\n");
}

TEST(Library, StartUpLogAndStoredDefaults) {
  FreshUser user;
  // An empty current directory: no "engines" folder, so no book or weights.
  std::string cwd = fs::canonical(qbtest::make_temp_dir("cwd")).string();
  // A command is sent because name alone does not run the start-up, and only the start-up writes
  // the log.
  std::string log = qbtest::run_in_child([&] {
    user.apply();
    fs::current_path(cwd);
    EngineLibrary engine;
    engine.command("get hashsize");
    return qbtest::read_file(user.log());
  });
  // The parent computes RAM and the memory rule's sizes itself, so the expected log matches
  // whatever machine runs the test.
  int ram = qb::platform::installed_ram_mb();
  qb::MemorySizes sizes = qb::memory_sizes_for_ram(ram);
  // The first line is a timestamp. It is checked against a pattern, and everything after it is
  // compared exactly.
  std::size_t first_line_end = log.find('\n');
  ASSERT_NE(first_line_end, std::string::npos) << log;
  // The pattern is weekday, month, a day padded with a space, hh:mm:ss and a four-digit year, then
  // the newline.
  EXPECT_TRUE(std::regex_match(log.substr(0, first_line_end + 1),
                               std::regex("(Sun|Mon|Tue|Wed|Thu|Fri|Sat) "
                                          "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                          "[ 1-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}\n")))
      << log;
  std::ostringstream expected;
  expected << ENGINE_NAME << "\ninstalled RAM: " << ram << "mb\n"
           << "current directory: " << cwd << "\n"
           << "Cannot open bookfile Quillbar.odb\n"
           << "Cannot open weights_v3.bin for reading *****************\n"
           << "Evaluating by material only\n"
           << "hashsize: " << sizes.hashsize << "\nWLD cachesize: " << sizes.dbmbytes
           << "\nlimit max WLD pieces: 24\nWLD directory: db\nMTC directory: \n"
           << "WLD enable: 1\nMTC enable: 0\n\n"
           << "total processors: " << qb::platform::processor_count() << "\nsearch threads: 1\n";
  EXPECT_EQ(log.substr(first_line_end + 1), expected.str());

  std::string store = qbtest::read_file(user.config + "/Orvandel/Quillbar/registry.reg");
  char line[64];
  // The store writes numbers as eight lowercase hex digits; a hashsize of 128, for example,
  // appears as dword:00000080.
  std::snprintf(line, sizeof line, "\"HashSize\"=dword:%08x\n", sizes.hashsize);
  EXPECT_NE(store.find(line), std::string::npos) << store;
  std::snprintf(line, sizeof line, "\"DBMbytes\"=dword:%08x\n", sizes.dbmbytes);
  EXPECT_NE(store.find(line), std::string::npos) << store;
  EXPECT_NE(store.find("\"Version\"=\"1.19c\"\n"), std::string::npos) << store;
}

TEST(Library, IniFileAndDataComeFromTheEnginesFolder) {
  FreshUser user;
  std::string dir = qbtest::make_temp_dir("host");
  fs::create_directory(dir + "/engines");
  // The ini has five lines: a comment, drawpieces 6, a quoted 1 with a trailing comment, an
  // invalid number, and an unterminated quote. The last two both target dither-offset.
  std::ofstream(dir + "/engines/quillbar.ini") << "# play options\n"
                                                  "drawpieces = 6\n"
                                                  "dither = \"1\" # on\n"
                                                  "dither-offset = x\n"
                                                  "dither-offset = \"4\n";
  std::string out = qbtest::run_in_child([&] {
    user.apply();
    // If chdir fails, a marker string is returned, which fails every later check.
    if (chdir(dir.c_str()) != 0) return std::string("no chdir");
    EngineLibrary engine;
    std::string replies = join_replies(engine, {"get drawpieces", "get dither", "get dither-offset"});
    return replies + qbtest::read_file(user.log());
  });
  EXPECT_EQ(out.substr(0, 6), "6\n1\n0\n") << out;
  EXPECT_NE(out.find("engines/quillbar.ini line 4 skipped: invalid stoi argument\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("engines/quillbar.ini line 5 skipped: unterminated quoted value\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("current directory: " + dir + "\n"), std::string::npos) << out;
  // The log goes to the documents folder, never to the engines folder.
  EXPECT_FALSE(fs::exists(dir + "/engines/Quillbar.log"));
}

// A second engine running at the same time takes instance 1: its own name
// and its own log; when the first ends, its number is free again.
TEST(Library, SecondRunningEngineIsInstanceOne) {
  FreshUser user;
  // The ready pipe carries the first child's name to the parent. The go pipe keeps the first
  // child, and so its instance 0, alive until the parent writes to it.
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  pid_t first = fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    user.apply();
    EngineLibrary engine;
    std::string name = engine.command("name").reply;
    // The name is sent without its terminator; the parent's buffer starts zeroed, and it reads one
    // byte less than its size, so the text stays terminated.
    ssize_t ignored = write(ready[1], name.data(), name.size());
    char c;
    // Blocks until the parent writes to go, which keeps the first engine loaded while the second
    // child runs.
    ignored = read(go[0], &c, 1);
    (void)ignored;
    // _exit leaves the forked copy without running atexit handlers or static destructors.
    _exit(0);
  }
  char buffer[128] = "";
  ssize_t n = read(ready[0], buffer, sizeof buffer - 1);
  ASSERT_GT(n, 0);
  EXPECT_STREQ(buffer, ENGINE_NAME);

  std::string second = qbtest::run_in_child([&] {
    user.apply();
    EngineLibrary engine;
    // Before start-up the name has no suffix. After the first command it carries "[1]", and that
    // instance's log uses the same name.
    std::string before = engine.name();
    std::string after = engine.command("name").reply;
    std::string log = qbtest::read_file(user.log("[1]"));
    return before + "|" + after + "|" +
           (log.find("Quillbar(x64)[1] 1.19c\n") != std::string::npos ? "log" : "no log");
  });
  EXPECT_EQ(second, "Quillbar(x64) 1.19c|Quillbar(x64)[1] 1.19c|log");

  // Releases the first child and waits for it, so that its instance has ended before the third
  // child loads.
  ASSERT_EQ(write(go[1], "x", 1), 1);
  int status = 0;
  waitpid(first, &status, 0);
  for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);

  std::string third = qbtest::run_in_child([&] {
    user.apply();
    EngineLibrary engine;
    return engine.command("name").reply;
  });
  EXPECT_EQ(third, ENGINE_NAME);
}

}  // namespace
