/*
 * Tests the start-up steps that fill g_settings. These are the memory rule, which maps installed
 * RAM in MB to a hash size and a cache size, and the steps that read stored numbers and texts,
 * check them against their ranges and thread limit, count processors and find the engines folder.
 * The tests call load_stored_settings, then read_memory_settings with a RAM figure, then
 * read_play_settings. Each fixture test resets the engine state and points XDG_CONFIG_HOME at a
 * fresh folder, so the store starts empty.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine_state.h"
#include "interface/base/log.h"
#include "interface/memory_rule.h"
#include "interface/persist.h"
#include "interface/base/setting_text.h"
#include "interface/base/settings.h"
#include "interface/startup_steps.h"
#include "platform/platform.h"
#include "support/temp_env.h"

namespace {
namespace fs = std::filesystem;
using namespace qb;

TEST(MemoryRule, HashAndCacheFromInstalledRam) {
  struct Case {
    int32_t ram, hashsize, dbmbytes;
  };
  // Inside a band, the cache grows with RAM, but the rule is not monotonic across bands. For
  // example, 16000 gives 13568 while 16001 gives 12288, and 2000 gives 64 and 1536 while 2001
  // gives 128 and 1184. At 64 MB or less, the cache is 0.
  const Case cases[] = {
      {8192, 128, 5888},
      {512, 32, 192},
      {1024, 64, 544},
      {2048, 128, 1216},
      {4096, 128, 2464},
      {16384, 128, 12800},
      {32768, 128, 16384},
      {65536, 128, 16384},
      {200, 32, 32},
      {INT_MAX, 128, 16384},
      // Row edges.
      {16000, 128, 13568},
      {16001, 128, 12288},
      {8000, 128, 5888},
      {6000, 128, 4352},
      {2001, 128, 1184},
      {2000, 64, 1536},
      {700, 64, 224},
      {699, 32, 352},
      {250, 32, 32},
      {249, 32, 64},
      {64, 32, 0},
      {0, 32, 0},
  };
  for (const Case& c : cases) {
    MemorySizes sizes = memory_sizes_for_ram(c.ram);
    EXPECT_EQ(sizes.hashsize, c.hashsize) << c.ram;
    EXPECT_EQ(sizes.dbmbytes, c.dbmbytes) << c.ram;
  }
}

class StartupSteps : public testing::Test {
 protected:
  void SetUp() override {
    qbtest::reset_engine_state();
    setenv("XDG_CONFIG_HOME", qbtest::make_temp_dir("config").c_str(), 1);
  }
  static uint32_t stored_number(const char* name) {
    // The marker stays if read_setting_number does not write n, so an absent setting is not
    // mistaken for 0.
    uint32_t n = 0xDEADBEEF;
    platform::read_setting_number(name, &n);
    return n;
  }
};

TEST_F(StartupSteps, EmptyStoreGivesDefaultsAndStoresTheMemorySizes) {
  // These are set to non-default values first, so the checks below show that loading from an empty
  // store overwrites them.
  set_text_setting(g_settings.dbpath, "elsewhere");
  g_settings.enable_wld = 0;
  g_settings.book = 3;
  g_settings.allscores = 1;
  load_stored_settings();
  // 8192 MB gives 128 and 5888 from the rule, and both are written to the store.
  startup::read_memory_settings(8192);
  startup::read_play_settings();
  EXPECT_EQ(g_settings.hashsize, 128);
  EXPECT_EQ(g_settings.dbmbytes, 5888);
  EXPECT_EQ(stored_number("HashSize"), 128u);
  EXPECT_EQ(stored_number("DBMbytes"), 5888u);
  EXPECT_EQ(get_text_setting(g_settings.dbpath), "db");
  EXPECT_EQ(get_text_setting(g_settings.mtcpath), "");
  EXPECT_EQ(get_text_setting(g_settings.bookfile), "Quillbar.odb");
  EXPECT_EQ(g_settings.max_dbpieces, 24);
  EXPECT_EQ(g_settings.enable_wld, 1);
  EXPECT_EQ(g_settings.enable_mtc, 0);
  EXPECT_EQ(g_settings.book, 1);
  EXPECT_EQ(g_settings.searchthreads, 1);
  EXPECT_EQ(g_settings.allscores, 0);
}

TEST_F(StartupSteps, MemorySizesComeFromTheStoreOnlyWhenBothAreThere) {
  // A HashSize stored alone is ignored. Both sizes are computed from RAM and the stored value is
  // overwritten.
  platform::write_setting_number("HashSize", 64);
  startup::read_memory_settings(8192);
  EXPECT_EQ(g_settings.hashsize, 128);
  EXPECT_EQ(stored_number("HashSize"), 128u);  // overwritten

  platform::write_setting_number("HashSize", 32);
  platform::write_setting_number("DBMbytes", 100);
  startup::read_memory_settings(8192);
  EXPECT_EQ(g_settings.hashsize, 32);
  EXPECT_EQ(g_settings.dbmbytes, 100);

  // A stored 0 makes the pair unusable, so both are computed from 1024 MB, giving 64 and 544.
  platform::write_setting_number("HashSize", 0);  // unusable: recomputed
  startup::read_memory_settings(1024);
  EXPECT_EQ(g_settings.hashsize, 64);
  EXPECT_EQ(g_settings.dbmbytes, 544);
}

// A stored hash size the memory cannot hold is used only as far as it can.
TEST_F(StartupSteps, AStoredHashSizeIsHeldToTheMemory) {
  // The stored 100000 exceeds largest_hashsize(8192), which is (8192 - 2328) / 2 = 2932.
  platform::write_setting_number("HashSize", 100000);
  platform::write_setting_number("DBMbytes", 100);
  startup::read_memory_settings(8192);
  EXPECT_EQ(g_settings.hashsize, largest_hashsize(8192));
  EXPECT_EQ(largest_hashsize(8192), (8192 - 2328) / 2);
  EXPECT_EQ(largest_hashsize(256), 32);  // never below the rule's own size
}

// The start-up's first write keeps an unreadable settings file aside and
// the log says where.
TEST_F(StartupSteps, AnUnreadableSettingsFileIsKeptAsideAndLogged) {
  const std::string dir = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Orvandel/Quillbar";
  fs::create_directories(dir);
  { std::ofstream(dir + "/registry.reg") << "not an export\n"; }
  startup::read_memory_settings(8192);
  EXPECT_TRUE(fs::exists(dir + "/registry.reg.bad"));
  std::ifstream log(g_log_path);
  std::string text((std::istreambuf_iterator<char>(log)), {});
  EXPECT_NE(text.find("could not be read; kept as " + dir + "/registry.reg.bad"), std::string::npos) << text;
}

// A stored number outside its setting's range is refused at start-up and
// logged, and the setting starts as if nothing had been stored; a number
// within it is used and nothing is said.
TEST_F(StartupSteps, StoredNumbersOutsideTheirRangeAreRefusedAndLogged) {
  // A limit of 4 keeps the stored 3 within the thread cap, so only the range check can refuse a
  // value.
  g_startup.thread_limit = 4;
  struct Case {
    const char* name;
    uint32_t stored;
    Setting EngineSettings::*field;
    int32_t in_force;
    const char* logged;  // nullptr: nothing refused
  };
  // Stored words are read as signed numbers, so 0xFFFFFFFF is -1, 0x80000000 is -2147483648 and
  // 0xFFFFFFFE is -2. A refused memory size falls back to the 8192 MB rule, and refused threads
  // fall back to 1.
  const Case cases[] = {
      {"HashSize", 0, &EngineSettings::hashsize, 128, "stored HashSize of 0 refused: outside 1 and up\n"},
      {"HashSize", 0xFFFFFFFF, &EngineSettings::hashsize, 128,
       "stored HashSize of -1 refused: outside 1 and up\n"},
      {"HashSize", 64, &EngineSettings::hashsize, 64, nullptr},
      {"DBMbytes", 0, &EngineSettings::dbmbytes, 5888, "stored DBMbytes of 0 refused: outside 1 and up\n"},
      {"DBMbytes", 0x80000000, &EngineSettings::dbmbytes, 5888,
       "stored DBMbytes of -2147483648 refused: outside 1 and up\n"},
      {"DBMbytes", 1, &EngineSettings::dbmbytes, 1, nullptr},
      {"search_threads", 0, &EngineSettings::searchthreads, 1,
       "stored search_threads of 0 refused: outside 1 and up\n"},
      {"search_threads", 0xFFFFFFFE, &EngineSettings::searchthreads, 1,
       "stored search_threads of -2 refused: outside 1 and up\n"},
      {"search_threads", 3, &EngineSettings::searchthreads, 3, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.stored));
    // All three are reset to valid values on each pass, so only the case's own value can be
    // refused.
    platform::write_setting_number("HashSize", 64);
    platform::write_setting_number("DBMbytes", 100);
    platform::write_setting_number("search_threads", 2);
    platform::write_setting_number(c.name, c.stored);
    { std::ofstream truncate(g_log_path); }
    startup::read_memory_settings(8192);
    startup::read_play_settings();
    EXPECT_EQ(g_settings.*c.field, c.in_force);
    std::ifstream log(g_log_path);
    std::string text((std::istreambuf_iterator<char>(log)), {});
    EXPECT_EQ(text, c.logged ? c.logged : "");
  }
}

TEST_F(StartupSteps, StoredValuesAreRead) {
  platform::write_setting_text("DBPath", "/data/wld");
  platform::write_setting_text("MtcPath", "/data/mtc");
  platform::write_setting_text("bookfile", "other.odb");
  platform::write_setting_number("max_dbpieces", 8);
  platform::write_setting_number("enable_wld", 0);
  platform::write_setting_number("enable_mtc", 1);
  platform::write_setting_number("UseBook", 3);
  load_stored_settings();
  startup::read_play_settings();
  EXPECT_EQ(get_text_setting(g_settings.dbpath), "/data/wld");
  EXPECT_EQ(get_text_setting(g_settings.mtcpath), "/data/mtc");
  EXPECT_EQ(get_text_setting(g_settings.bookfile), "other.odb");
  EXPECT_EQ(g_settings.max_dbpieces, 8);
  EXPECT_EQ(g_settings.enable_wld, 0);
  EXPECT_EQ(g_settings.enable_mtc, 1);
  EXPECT_EQ(g_settings.book, 3);
}

TEST_F(StartupSteps, StoredSearchThreadsAreCappedAtTheThreadLimit) {
  g_startup.thread_limit = 4;
  struct Case {
    uint32_t stored;
    int32_t threads;
  };
  // A stored 32 is capped at 4. A stored 0, or 0xFFFFFFFF (which reads as -1), gives 1.
  for (Case c : {Case{32, 4}, Case{3, 3}, Case{0, 1}, Case{0xFFFFFFFF, 1}}) {
    platform::write_setting_number("search_threads", c.stored);
    startup::read_play_settings();
    EXPECT_EQ(g_settings.searchthreads, c.threads) << c.stored;
  }
}

TEST_F(StartupSteps, ThreadLimitIsAtMostEight) {
  startup::count_processors();
  EXPECT_EQ(g_startup.processor_count, platform::processor_count());
  EXPECT_EQ(g_startup.thread_limit, std::min(platform::processor_count(), 8));
}

TEST_F(StartupSteps, DirectoryPrefixWhenAnEnginesEntryExists) {
  fs::path saved = fs::current_path();
  std::string dir = qbtest::make_temp_dir("cwd");
  fs::current_path(dir);
  // Without an engines entry the prefix is empty. Once the folder exists, it becomes "engines/".
  startup::find_directory_prefix();
  EXPECT_STREQ(g_startup.dir_prefix, "");
  fs::create_directory(dir + "/engines");
  startup::find_directory_prefix();
  EXPECT_STREQ(g_startup.dir_prefix, "engines/");
  // The current directory is shared by the whole process, so it is restored for the tests that
  // follow.
  fs::current_path(saved);
}

}  // namespace
