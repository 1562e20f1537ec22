/*
 * Moves settings between the platform's settings store and the engine, by the names the store
 * uses. Numbers are stored as uint32_t and read back as int32_t. load_stored_settings walks the
 * settings table and, for each row marked to load at start-up, takes the stored value, or falls
 * back to the row's default.
 */
#include "interface/persist.h"

#include "interface/base/log.h"
#include "interface/base/setting_table.h"
#include "platform/platform.h"

namespace qb {

bool load_number(const char* name, int32_t& out) {
  uint32_t value;
  if (!platform::read_setting_number(name, &value)) return false;
  // A stored 0xFFFFFFFF comes back as -1; load_setting_number's range check then refuses it.
  out = int32_t(value);
  return true;
}

bool load_text(const char* name, TextSetting& field) {
  char text[platform::SETTING_TEXT_SIZE];
  if (!platform::read_setting_text(name, text, sizeof text)) return false;
  set_text_setting(field, text);
  return true;
}

namespace {

bool log_store_outcome(const char* name, bool saved) {
  // The store's notice is logged whether or not the write succeeded.
  std::string notice = platform::settings_store_notice();
  if (!notice.empty()) log_text(notice.c_str());
  if (!saved) log_printf("Cannot save %s in the settings store\n", name);
  return saved;
}

}  // namespace

bool save_number(const char* name, int32_t value) {
  return log_store_outcome(name, platform::write_setting_number(name, uint32_t(value)));
}

bool save_text(const char* name, const std::string& value) {
  return log_store_outcome(name, platform::write_setting_text(name, value.c_str()));
}

bool load_setting_number(const SettingRow& row, int32_t& out) {
  int32_t value;
  if (!load_number(row.stored_as, value)) return false;
  if (!row.in_range(value)) {
    log_printf("stored %s of %d refused: outside %s\n", row.stored_as, value, range_text(row).c_str());
    return false;
  }
  out = value;
  return true;
}

void load_stored_settings() {
  for (const SettingRow& row : SETTING_ROWS) {
    if (row.at_startup != AtStartup::load) continue;
    if (row.number) {
      // Starting from the default matters: load_setting_number leaves value untouched when the
      // read fails or is refused.
      int32_t value = row.default_number;
      load_setting_number(row, value);
      g_settings.*row.number = value;
    } else if (!load_text(row.stored_as, g_settings.*row.text)) {
      set_text_setting(g_settings.*row.text, row.default_text);
    }
  }
}

}  // namespace qb
