/*
 * Works over the constant settings table: it finds a row by keyword, resets fields to their
 * defaults, puts a row's range into words and writes the log's settings block. Each of these walks
 * the rows one by one.
 */
#include "interface/base/setting_table.h"

#include <cstring>

#include "interface/base/log.h"

namespace qb {

const SettingRow* find_setting(const char* keyword) {
  for (const SettingRow& row : SETTING_ROWS)
    if (std::strcmp(row.keyword, keyword) == 0) return &row;
  return nullptr;
}

// The table is a constant, there before any code runs, so g_settings starts
// from the defaults whichever file's statics are made first.
EngineSettings::EngineSettings() { reset_settings(*this); }

void reset_settings(EngineSettings& settings) {
  for (const SettingRow& row : SETTING_ROWS) {
    // A row with no numeric field is taken as a text row.
    if (row.number) (settings.*row.number).store(row.default_number, std::memory_order_relaxed);
    else set_text_setting(settings.*row.text, row.default_text);
  }
}

EngineSettings g_settings;

std::string range_text(const SettingRow& row) {
  const bool low = row.minimum != NO_MINIMUM, high = row.maximum != NO_MAXIMUM;
  // For example, hashsize has a minimum of 1 and no maximum, so it gives "1 and up".
  if (low && high) return std::to_string(row.minimum) + " to " + std::to_string(row.maximum);
  if (low) return std::to_string(row.minimum) + " and up";
  if (high) return "up to " + std::to_string(row.maximum);
  return "";
}

namespace {

const SettingRow* row_of_log_line(int line) {
  for (const SettingRow& row : SETTING_ROWS)
    if (row.log_line == line) return &row;
  return nullptr;
}

}  // namespace

void log_database_settings() {
  // The loop stops at the first line number that has no row, so log lines must run 1, 2, 3 without
  // gaps. Rows left at 0 are never logged.
  for (int line = 1; const SettingRow* row = row_of_log_line(line); ++line) {
    if (row->number) log_printf("%s: %d\n", row->log_label, int(g_settings.*row->number));
    else log_printf("%s: %s\n", row->log_label, get_text_setting(g_settings.*row->text).c_str());
  }
  log_text("\n");
}

}  // namespace qb
