/*
 * Reads the start-up option file. read_ini_file hands each line to parse_ini_line, which splits it
 * into a key and a plain or quoted value, and then to apply_ini_entry, which finds the key's row
 * in the settings table, parses the value as a decimal number, checks it against the row's range
 * and applies it. An error from either step skips only that line, which is logged with its number.
 */
#include "interface/ini.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <cstring>

#include "interface/base/log.h"
#include "interface/base/setting_table.h"
#include "interface/command.h"

namespace qb {
namespace {

// fgets reads at most 499 characters at a time, so the rest of a longer line comes back as the
// next read, is parsed as a line of its own and gets the next line number.
constexpr int INI_LINE_SIZE = 500;  // 499 characters and the NUL

// The range '\t' to '\r' covers tab, newline, vertical tab, form feed and carriage return, so the
// newline that fgets keeps ends a value.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_control(char c) { return (unsigned char)c < 0x20 || c == 0x7F; }
// '=' ends a word, so "dither=2" splits the same way as "dither = 2".
bool is_word_char(char c) { return !is_space(c) && !is_control(c) && c != '=' && c != '"'; }

const char* skip_space(const char* p) {
  while (is_space(*p)) ++p;
  return p;
}

const char* read_word(const char* p, std::string& out) {
  const char* start = p;
  while (*p && is_word_char(*p)) ++p;
  out.assign(start, p);
  return p;
}

}  // namespace

const char* ini_error_text(IniError error) {
  switch (error) {
    case IniError::invalid_number:
      return "invalid stoi argument";
    case IniError::out_of_range:
      return "stoi argument out of range";
    case IniError::unterminated_quote:
      return "unterminated quoted value";
    case IniError::outside_range:
      return "outside the setting's range";
    default:
      return "";
  }
}

IniError parse_ini_line(const char* line, IniEntry& entry) {
  std::string text(line);
  // With no '#', find returns npos and the whole line is kept.
  text = text.substr(0, text.find('#'));
  const char* p = read_word(skip_space(text.c_str()), entry.key);
  entry.value.clear();
  p = skip_space(p);
  // A key with no '=' returns an empty value; for a known key, apply_ini_entry then reports
  // invalid_number.
  if (*p != '=') return IniError::none;
  p = skip_space(p + 1);
  if (*p != '"') {
    read_word(p, entry.value);
    return IniError::none;
  }
  // The value ends at the next quote; anything after it is ignored.
  const char* end = std::strchr(p + 1, '"');
  if (!end) return IniError::unterminated_quote;
  entry.value.assign(p + 1, end);
  return IniError::none;
}

IniError parse_ini_number(const std::string& value, int32_t& out) {
  const char* start = value.c_str();
  char* end = nullptr;
  // strtoll sets errno only on overflow, so a leftover ERANGE would otherwise refuse a good
  // number.
  errno = 0;
  long long n = std::strtoll(start, &end, 10);
  if (end == start) return IniError::invalid_number;
  // long long holds more than int32_t, so "3000000000" parses but is still refused here.
  if (errno == ERANGE || n < INT32_MIN || n > INT32_MAX) return IniError::out_of_range;
  out = int32_t(n);
  return IniError::none;
}

IniError apply_ini_entry(const IniEntry& entry) {
  const SettingRow* row = find_setting(entry.key.c_str());
  // Unknown keys, and rows the file may not set, are ignored without an error.
  if (!row || !row->in_ini) return IniError::none;
  int32_t n = 0;
  if (IniError error = parse_ini_number(entry.value, n); error != IniError::none) return error;
  if (!row->in_range(n)) return IniError::outside_range;
  apply_setting_number(*row, n);
  return IniError::none;
}

void read_ini_file(const std::string& path) {
  std::error_code ignored;  // a FIFO or device would block the start-up
  // The error_code form does not throw; a missing path simply gives false.
  if (!std::filesystem::is_regular_file(path, ignored)) return;
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return;
  char line[INI_LINE_SIZE];
  for (int number = 1; std::fgets(line, sizeof line, f); ++number) {
    IniEntry entry;
    IniError error = parse_ini_line(line, entry);
    if (error == IniError::none) error = apply_ini_entry(entry);
    if (error != IniError::none)
      log_printf("%s line %d skipped: %s\n", path.c_str(), number, ini_error_text(error));
  }
  std::fclose(f);
}

}  // namespace qb
