// Settings kept in the user's settings store (the registry key), by the names
// the store uses. A read that fails leaves the caller's value alone; a write
// that fails is noted in the log and the engine goes on.
#pragma once

#include <cstdint>
#include <string>

#include "interface/base/setting_text.h"

namespace qb {

// The version of the engine that last ran; the settings have their names in
// the settings table.
constexpr const char* STORED_VERSION = "Version";

bool load_number(const char* name, int32_t& out);
bool load_text(const char* name, TextSetting& field);
// False when the store could not keep the value (a full or read-only
// folder): it is in force all the same, until the engine is unloaded.
bool save_number(const char* name, int32_t value);
bool save_text(const char* name, const std::string& value);

struct SettingRow;
// The stored value of a numeric setting. One outside the row's range is
// refused and logged, and counts as none: a bad value left in the store
// (edited by hand, or kept by another version) must not reach the engine.
bool load_setting_number(const SettingRow& row, int32_t& out);

// Every setting the table marks to be loaded at start-up: the stored value,
// or the default when the store has none or refuses it.
void load_stored_settings();

}  // namespace qb
