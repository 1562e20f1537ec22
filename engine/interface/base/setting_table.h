// Every setting a host can see or change, declared once: its keyword, its
// field, its default, the name the settings store keeps it by (a setting
// without one is not kept), how "set" reads it, what the start-up does with
// it, its range, whether quillbar.ini may give it, what a change must reopen,
// its line in the log and its help text. The commands, the start-up and the
// ini file, persistence, the settings block of the log, the help page and the
// tests' reset all read this table.
#pragma once

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "interface/base/setting_text.h"
#include "interface/base/settings.h"

namespace qb {

// How "set" reads and applies the value word.
enum class SetRule {
  number,         // a number; a word without one changes nothing, saying so
  in_place,       // a number; a word without one leaves the setting as it was
  path,           // the rest of the line, spaces and all
  hash_size,      // a number, bounded by what the memory can hold
  flag,           // a number, kept as 0 or 1
  dither_offset,  // a number; the dither table is rebuilt from it
  book_level,     // a number, replied as the level's name
  book_file,      // one word, kept only once the book loads from it
  thread_count,   // a number, capped at the threads the machine has
};

// What the start-up does with the setting.
enum class AtStartup {
  keep,     // nothing: the default stands (or what quillbar.ini said)
  load,     // the stored value, or the default when the store has none
  derive,   // worked out by its own start-up step (memory, processors)
  restore,  // back to the default
};

constexpr int32_t NO_MINIMUM = INT32_MIN;
constexpr int32_t NO_MAXIMUM = INT32_MAX;

// The table of the help page that lists the setting.
enum class HelpGroup { play, databases, facts };

struct SettingRow {
  const char* keyword;
  Setting EngineSettings::*number = nullptr;  // one of number and text
  TextSetting EngineSettings::*text = nullptr;
  int32_t default_number = 0;
  const char* default_text = nullptr;
  const char* stored_as = nullptr;  // the settings store's name; nullptr: not kept
  SetRule rule = SetRule::number;
  AtStartup at_startup = AtStartup::keep;
  // "set" refuses a number outside (the thread count is brought into it),
  // and the start-up refuses a stored one, logging it, as if none was kept.
  int32_t minimum = NO_MINIMUM;
  int32_t maximum = NO_MAXIMUM;
  bool in_ini = false;                  // quillbar.ini may give it
  std::atomic<bool>* reopen = nullptr;  // marked by a change, acted on at the next getmove
  bool reported = true;                 // "get" answers it
  const char* log_label = nullptr;      // its line in the log's settings block
  int log_line = 0;                     // that line's place in the block, from 1
  // The help page's words for the player, in HTML.
  HelpGroup help_group = HelpGroup::play;
  const char* help = "";
  const char* values = nullptr;         // nullptr: the range says it
  const char* shown_default = nullptr;  // nullptr: the default itself

  constexpr bool kept() const { return stored_as != nullptr; }
  constexpr bool has_range() const { return minimum != NO_MINIMUM || maximum != NO_MAXIMUM; }
  constexpr bool in_range(int32_t value) const { return value >= minimum && value <= maximum; }
};

// The rows in the order of the help page's tables. One setting a paragraph
// reads better than one field a line.
// clang-format off
inline constexpr SettingRow SETTING_ROWS[] = {
    {.keyword = "book", .number = &EngineSettings::book, .default_number = 1,
     .stored_as = "UseBook", .rule = SetRule::book_level, .at_startup = AtStartup::load,
     .help = "How the opening book is used. 0: off. 1: the book's main moves and any book move "
             "within 10 points of the best, for variety. 2: main moves and book moves of the best "
             "value. 3: the book's main moves only.",
     .values = "0&ndash;3"},
    {.keyword = "bookfile", .text = &EngineSettings::bookfile, .default_text = "Quillbar.odb",
     .stored_as = "bookfile", .rule = SetRule::book_file, .at_startup = AtStartup::load,
     .help = "The opening book file, looked up in the engines folder. The book is loaded at once; "
             "the reply is <code>Cannot load NAME</code> when the file is missing or damaged.",
     .values = "a file name (one word)"},
    {.keyword = "searchthreads", .number = &EngineSettings::searchthreads, .default_number = 1,
     .stored_as = "search_threads", .rule = SetRule::thread_count,
     .at_startup = AtStartup::derive, .minimum = 1,
     .help = "How many processor threads search together. More threads search deeper in the same "
             "time.",
     .values = "1 to the number of processors, at most 8"},
    {.keyword = "hashsize", .number = &EngineSettings::hashsize, .stored_as = "HashSize",
     .rule = SetRule::hash_size, .at_startup = AtStartup::derive, .minimum = 1,
     .reopen = &g_wld_reopen, .log_label = "hashsize", .log_line = 1,
     .help = "Memory in megabytes for the table of positions already searched. The engine uses the "
             "largest power of two not above it, and never more than the computer's memory allows "
             "beside the databases and the host; the reply gives the size in force. Takes effect "
             "at the next move.",
     .shown_default = "chosen from the computer's memory at first start (32&ndash;128)"},
    {.keyword = "drawpieces", .number = &EngineSettings::drawpieces, .default_number = 10,
     .rule = SetRule::in_place, .in_ini = true,
     .help = "With this many pieces or fewer on the board, a run of drawn search results lets the "
             "engine call the game a draw. Also in <code>quillbar.ini</code>.",
     .values = "a number of pieces"},
    {.keyword = "play_to_end", .number = &EngineSettings::play_to_end,
     .help = "0: the engine reports a clearly won or lost game as decided. 1: it reports a result "
             "only when the win is certain, so games are played out to the end.",
     .values = "0 or 1"},
    // Asked for around single moves by the hosts that use it; never kept.
    {.keyword = "allscores", .number = &EngineSettings::allscores,
     .at_startup = AtStartup::restore,
     .help = "When not 0, the engine's status line shows a score for every move (analysis mode). "
             "Off again each time the engine starts.",
     .values = "0 or 1"},
    {.keyword = "dither", .number = &EngineSettings::dither, .rule = SetRule::flag, .in_ini = true,
     .help = "1 adds small fixed offsets to the engine's judgement of positions, so it varies its "
             "play from game to game. Also in <code>quillbar.ini</code>.",
     .values = "0 or 1"},
    {.keyword = "dither-offset", .number = &EngineSettings::dither_offset,
     .rule = SetRule::dither_offset, .in_ini = true,
     .help = "The size of those offsets, in hundredths of a man. Also in "
             "<code>quillbar.ini</code>.",
     .values = "a number, small (1&ndash;5)"},
    {.keyword = "enable_wld", .number = &EngineSettings::enable_wld, .default_number = 1,
     .stored_as = "enable_wld", .at_startup = AtStartup::load, .reopen = &g_wld_reopen,
     .log_label = "WLD enable", .log_line = 6, .help_group = HelpGroup::databases,
     .help = "1 (or any number but 0) uses the win/loss/draw database in the search, 0 plays "
             "without endgame databases.",
     .values = "0 or 1"},
    {.keyword = "dbpath", .text = &EngineSettings::dbpath, .default_text = "db",
     .stored_as = "DBPath", .rule = SetRule::path, .at_startup = AtStartup::load,
     .reopen = &g_wld_reopen, .log_label = "WLD directory", .log_line = 4,
     .help_group = HelpGroup::databases,
     .help = "The folder of the win/loss/draw database. A relative folder that is not found is "
             "looked up in the engines folder. Spaces are allowed.",
     .values = "a folder, up to 259 characters"},
    {.keyword = "max_dbpieces", .number = &EngineSettings::max_dbpieces, .default_number = 24,
     .stored_as = "max_dbpieces", .at_startup = AtStartup::load, .reopen = &g_wld_reopen,
     .log_label = "limit max WLD pieces", .log_line = 3, .help_group = HelpGroup::databases,
     .help = "Uses the database only up to this many pieces, even when it holds more.",
     .values = "a number of pieces"},
    {.keyword = "dbmbytes", .number = &EngineSettings::dbmbytes, .stored_as = "DBMbytes",
     .at_startup = AtStartup::derive, .minimum = 1, .reopen = &g_wld_reopen,
     .log_label = "WLD cachesize", .log_line = 2, .help_group = HelpGroup::databases,
     .help = "Memory in megabytes for the database cache. Takes effect at the next move.",
     .shown_default = "chosen from the computer's memory at first start"},
    {.keyword = "enable_mtc", .number = &EngineSettings::enable_mtc, .default_number = 0,
     .stored_as = "enable_mtc", .at_startup = AtStartup::load, .reopen = &g_aux_reopen,
     .log_label = "MTC enable", .log_line = 7, .help_group = HelpGroup::databases,
     .help = "1 plays won and lost endings by distance from the database in <code>mtcpath</code>: "
             "the shortest win, the longest defence.",
     .values = "0 or 1"},
    {.keyword = "mtcpath", .text = &EngineSettings::mtcpath, .default_text = "",
     .stored_as = "MtcPath", .rule = SetRule::path, .at_startup = AtStartup::load,
     .reopen = &g_aux_reopen, .log_label = "MTC directory", .log_line = 5,
     .help_group = HelpGroup::databases,
     .help = "The folder of the distance database: <code>dtw</code> (distance to win) or "
             "<code>mtc</code> (moves to conversion).",
     .values = "a folder, up to 259 characters"},
    {.keyword = "cl", .number = &EngineSettings::conditional_lookup_plies, .default_number = 5,
     .rule = SetRule::in_place, .help_group = HelpGroup::databases,
     .help = "Search depth in plies up to which database look-ups are made only when they are "
             "cheap. Best left alone.",
     .values = "a number of plies"},
    {.keyword = "p1", .number = &EngineSettings::spare_p1, .default_number = 16,
     .rule = SetRule::in_place, .reported = false, .help_group = HelpGroup::facts,
     .help = "A number kept for host programs; it does not change play.", .values = "a number"},
    {.keyword = "p2", .number = &EngineSettings::spare_p2, .rule = SetRule::in_place,
     .reported = false, .help_group = HelpGroup::facts,
     .help = "A number kept for host programs; it does not change play.", .values = "a number"},
};
// clang-format on
static_assert(MAX_SEARCH_THREADS == 8, "the help text of searchthreads names the limit");

// The range of a row in words: "1 and up", "0 to 3", "up to 24"; "" when
// the row has none.
std::string range_text(const SettingRow& row);

// The row of `keyword`, or nullptr.
const SettingRow* find_setting(const char* keyword);

// The row of a numeric field, for the code that handles that one setting.
template <Setting EngineSettings::*field>
constexpr const SettingRow& setting_row() {
  constexpr auto index = [] {
    for (const SettingRow& row : SETTING_ROWS)
      if (row.number == field) return &row - SETTING_ROWS;
    return std::ptrdiff_t(-1);
  }();
  static_assert(index >= 0, "a setting without a row in the table");
  return SETTING_ROWS[index];
}

// Every setting of `settings` back to its default.
void reset_settings(EngineSettings& settings);

// The settings block of the log, written at start-up and again whenever the
// endgame databases are set up.
void log_database_settings();

}  // namespace qb
