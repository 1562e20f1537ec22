/*
 * Checks the setting table against what its readers rely on, then how a minimum and maximum are
 * put into words, then that reset_settings puts every row back to its default. Every row holds
 * either a member pointer to a number or one to a text in EngineSettings, and the first and last
 * tests walk SETTING_ROWS through whichever pointer is set.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "interface/base/setting_table.h"

namespace {

using namespace qb;

// What the commands, the start-up and the log take for granted of a row.
TEST(SettingTable, RowsAreWhatTheirReadersAssume) {
  std::set<std::string> keywords, stored_names;
  std::set<int> log_lines;
  for (const SettingRow& row : SETTING_ROWS) {
    SCOPED_TRACE(row.keyword);
    // Each row has exactly one of the two member pointers, and a default text exactly when it is a
    // text row.
    EXPECT_NE(row.number == nullptr, row.text == nullptr);
    EXPECT_EQ(row.text != nullptr, row.default_text != nullptr);
    EXPECT_TRUE(keywords.insert(row.keyword).second);
    // Stored names must be unique among the rows that have one.
    EXPECT_TRUE(!row.stored_as || stored_names.insert(row.stored_as).second);
    EXPECT_TRUE(row.at_startup != AtStartup::load || row.stored_as);
    EXPECT_TRUE(row.at_startup != AtStartup::restore || row.number);
    const bool text_rule = row.rule == SetRule::path || row.rule == SetRule::book_file;
    EXPECT_EQ(text_rule, row.text != nullptr);
    EXPECT_TRUE(row.rule != SetRule::path || (row.stored_as && row.reopen));
    // A row with a log label has a positive log line, and the line numbers do not repeat.
    EXPECT_EQ(row.log_label != nullptr, row.log_line > 0);
    EXPECT_TRUE(!row.log_line || log_lines.insert(row.log_line).second);
    EXPECT_NE(*row.help, '\0') << "the help page needs its words";
    EXPECT_TRUE(row.values || row.has_range()) << "the help page shows its values";
    EXPECT_LE(row.minimum, row.maximum);
    // A derived setting has no default of its own to check.
    EXPECT_TRUE(!row.number || row.at_startup == AtStartup::derive || row.in_range(row.default_number));
    EXPECT_TRUE(!row.in_ini || row.number);
  }
  // The log's block has its lines 1, 2, ... without a gap.
  EXPECT_EQ(log_lines.empty() ? 0 : *log_lines.rbegin(), int(log_lines.size()));
}

TEST(SettingTable, RangesInWords) {
  struct Case {
    int32_t minimum, maximum;
    const char* text;
  };
  // NO_MAXIMUM gives "N and up" and NO_MINIMUM gives "up to N". With both, the text is empty and
  // has_range is false.
  const Case cases[] = {
      {1, NO_MAXIMUM, "1 and up"},  {0, 3, "0 to 3"}, {NO_MINIMUM, 24, "up to 24"}, {-5, -1, "-5 to -1"},
      {NO_MINIMUM, NO_MAXIMUM, ""},
  };
  for (const Case& c : cases) {
    // The designated initialiser leaves every other field of the row value-initialised.
    SettingRow row{.keyword = "x", .minimum = c.minimum, .maximum = c.maximum};
    EXPECT_EQ(range_text(row), c.text);
    EXPECT_EQ(row.has_range(), *c.text != '\0') << c.text;
  }
}

TEST(SettingTable, ResetGivesEveryRowItsDefault) {
  EngineSettings settings;
  for (const SettingRow& row : SETTING_ROWS) {
    // Every row is first moved off its default, so any row that reset_settings missed shows up in
    // the loop below.
    if (row.number) settings.*row.number = row.default_number + 7;
    else set_text_setting(settings.*row.text, "changed");
  }
  reset_settings(settings);
  for (const SettingRow& row : SETTING_ROWS) {
    if (row.number) EXPECT_EQ(settings.*row.number, row.default_number) << row.keyword;
    else EXPECT_EQ(get_text_setting(settings.*row.text), row.default_text) << row.keyword;
  }
}

}  // namespace
