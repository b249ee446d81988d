// The shop's settings: flat text keys with text values. A key missing from
// the table reads as its built-in default.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "store/db.h"

namespace zemora {

// Every key with its default, in order.
const std::vector<std::pair<std::string, std::string>>& settingDefaults();

// Keys an admin may save.
bool isEditableSetting(const std::string& key);

// Keys of the online client's own state, never shown to the client.
bool isOnlineStateKey(const std::string& key);

// Keys that belong to this copy of the program rather than to the shop's
// data (where updates come from, what was fetched, which version ran):
// values of the copy that runs them, which a restore never takes from the
// restored file. The current values, or the defaults for no database.
json programSettings(Querier* q);

// Puts every default key in place, leaving existing values alone; a stored
// value that the key's writer could never have stored (a file from
// elsewhere) is replaced by the default and logged.
void ensureSettings(Querier& q);

// Defaults with every stored row on top (rows win; unknown keys included).
json settings(Querier& q);

// The merged settings without the online state keys.
json clientSettings(Querier& q);

// The key's default; "" for an unknown key.
std::string defaultSetting(const std::string& key);

// The stored value, or the default ("" for an unknown key) on any failure.
std::string setting(Querier& q, const std::string& key);

// `setting` as a whole number; 0 when it is not one.
int64_t settingInt(Querier& q, const std::string& key);

// Refuses (400) a value that an editable key may not hold: a text longer
// than any shop needs, or a whole number past the count bound of
// util/money.h, which later sums and receipt numbers could not carry.
void checkSettingValue(const std::string& key, const std::string& value);

// Writes every pair (insert or update).
void setSettings(Querier& q, const json& pairs);

}  // namespace zemora
