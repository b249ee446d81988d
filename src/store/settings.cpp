/*
 * Reads and writes the settings table as text pairs, with a built-in list of defaults behind it.
 * ensureSettings first drops retired keys, then inserts missing ones and resets stored values that
 * fail storable. Later reads go through setting for one key or settings for all, and both fall
 * back to the defaults when a row is absent. The list of editable keys decides which rule a stored
 * value is judged by, and checkSettingValue is part of that rule for the keys an admin edits.
 */
#include "store/settings.h"

#include <algorithm>

#include "util/error.h"
#include "util/log.h"
#include "util/money.h"
#include "util/text.h"
#include "util/text_limits.h"

namespace zemora {

// A key added here is inserted into existing databases by the next ensureSettings and has a
// default at once. Unless isEditableSetting lists it too, it counts as written by the program and
// gets only the size and UTF-8 checks.
const std::vector<std::pair<std::string, std::string>>& settingDefaults() {
  static const std::vector<std::pair<std::string, std::string>> defaults = {
      {"setup_done", "0"},
      {"shop_name", ""},
      {"shop_address", ""},
      {"shop_phone", ""},
      {"shop_tin", ""},
      {"currency", "GH\xC2\xA2"},
      {"receipt_tax_note", ""},
      {"receipt_footer", "Thank you. Please come again!"},
      {"receipt_credit", "Software: Zemora POS"},
      {"receipt_width", "48"},
      {"receipt_start_no", "1"},
      {"receipt_logo", "1"},
      {"logo_version", ""},
      {"online_on", "0"},
      {"online_epoch", ""},
      {"online_upto", "0"},
      {"online_voids_since", ""},
      {"online_last_sync", ""},
      {"online_last_backup", ""},
      {"online_backup_sha", ""},
      {"online_backup_size", "0"},
      {"online_phones", "0"},
      {"online_error", ""},
      {"online_backup_error", ""},
      {"print_mode", "browser"},
      {"printer_name", ""},
      {"auto_print", "1"},
      {"print_copies", "1"},
      {"open_drawer", "0"},
      {"cut_paper", "1"},
      {"allow_negative_stock", "1"},
      {"sales_can_discount", "0"},
      {"sales_can_receive", "0"},
      {"require_shift", "1"},
      {"low_stock_alerts", "1"},
      {"backup_dir", ""},
      {"backup_keep", "30"},
      {"auto_lock_minutes", "0"},
      {"auto_update", "1"},
      {"update_feed", ""},
      {"update_notes_version", ""},
      {"update_notes", ""},
      {"app_version", ""},
  };
  return defaults;
}

bool isEditableSetting(const std::string& key) {
  static const char* editable[] = {
      "shop_name",         "shop_address",         "shop_phone",         "shop_tin",
      "currency",          "receipt_tax_note",     "receipt_footer",     "receipt_credit",
      "receipt_width",     "receipt_start_no",     "receipt_logo",       "print_mode",
      "printer_name",      "auto_print",           "print_copies",       "open_drawer",
      "cut_paper",         "allow_negative_stock", "sales_can_discount", "sales_can_receive",
      "require_shift",     "low_stock_alerts",     "backup_dir",         "backup_keep",
      "auto_lock_minutes", "auto_update"};
  return std::any_of(std::begin(editable), std::end(editable),
                     [&](const char* k) { return key == k; });
}

// online_on is not in this list, so clientSettings still passes it on; a new online key reaches
// the client unless it is added here.
bool isOnlineStateKey(const std::string& key) {
  static const char* online[] = {"online_epoch",       "online_upto",        "online_voids_since",
                                 "online_last_sync",   "online_last_backup", "online_backup_sha",
                                 "online_backup_size", "online_phones",      "online_error",
                                 "online_backup_error"};
  return std::any_of(std::begin(online), std::end(online), [&](const char* k) { return key == k; });
}

void checkSettingValue(const std::string& key, const std::string& value) {
  std::string what = key;  // "receipt_footer" reads as "receipt footer"
  std::replace(what.begin(), what.end(), '_', ' ');
  checkLength(value, kMaxNote, what.c_str());
  static const char* numbers[] = {"receipt_width", "receipt_start_no", "print_copies",
                                  "backup_keep", "auto_lock_minutes"};
  if (std::none_of(std::begin(numbers), std::end(numbers), [&](const char* k) { return key == k; }))
    return;
  // Any other text still reads as the key's default; a whole number must fit.
  std::string_view digits = value;
  // One leading sign is dropped for the digit test only: "-12" is tested as "12", while "--12"
  // still holds a sign and returns below as plain text.
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return;
  // The full value is parsed, sign included. A parse without a result ends in the same 400 as a
  // number beyond kMaxCount in either direction.
  auto v = parseInt64(value);
  if (v && *v <= kMaxCount && *v >= -kMaxCount) return;
  if (key == "receipt_start_no") throw ApiError(400, "The first receipt number is too large.");
  throw ApiError(400, "That number is too large.");
}

namespace {

// The longest value the program itself writes to a key no admin edits (an
// update's notes come from a feed answer read up to 64 KiB).
constexpr size_t kMaxProgramValue = 64 * 1024;

// Keys earlier builds wrote that nothing reads any more.
const char* const kRetired[] = {"update_public_key"};

// dump throws on text that is not valid UTF-8, so a trial dump serves as the test. One such value
// in the table would otherwise make a reply holding all settings fail to serialise.
bool validUtf8(const std::string& s) {
  try {
    (void)json(s).dump();
    return true;
  } catch (const json::exception&) {
    return false;
  }
}

// Whether the value could have come through the key's own writer: an
// admin's save for an editable key, the program for the others.
bool storable(const std::string& key, const std::string& value) {
  if (!isEditableSetting(key)) return value.size() <= kMaxProgramValue && validUtf8(value);
  // An editable value with outer spaces is not accepted: " 48" differs from its trimmed form, so
  // ensureSettings puts the default back.
  if (value != trim(value) || !validUtf8(value)) return false;
  try {
    checkSettingValue(key, value);
  } catch (const ApiError&) {
    return false;
  }
  return true;
}

}  // namespace

json programSettings(Querier* q) {
  json out = json::object();
  for (const char* key :
       {"update_feed", "auto_update", "update_notes_version", "update_notes", "app_version"})
    out[key] = q ? setting(*q, key) : defaultSetting(key);
  return out;
}

void ensureSettings(Querier& q) {
  for (const char* key : kRetired) q.exec("DELETE FROM settings WHERE key = ?", {key});
  for (const auto& [key, value] : settingDefaults()) {
    q.exec("INSERT OR IGNORE INTO settings(key, value) VALUES(?, ?)", {key, value});
    // Stored values come back from files that may have been made elsewhere.
    std::optional<std::string> stored;
    try {
      stored = q.queryText("SELECT value FROM settings WHERE key = ?", {key});
    } catch (const std::exception&) {
      stored = std::nullopt;
    }
    // No value read means nothing to judge, so a failed read leaves the row alone. A
    // receipt_start_no of thirty digits is read but fails storable, and the update resets it to
    // "1".
    if (!stored || storable(key, *stored)) continue;
    q.exec("UPDATE settings SET value = ? WHERE key = ?", {value, key});
    logLine("setting " + key +
            ": the stored value is not one this program writes; using the default");
  }
}

json settings(Querier& q) {
  json out = json::object();
  auto& all = out.get_ref<json::object_t&>();
  q.each("SELECT key, value FROM settings", {},
         [&](const Row& r) { all.emplace(r.text(0), r.text(1)); });
  // Stored rows win; defaults only fill the gaps (no copy for a stored key).
  for (const auto& [key, value] : settingDefaults()) all.try_emplace(key, value);
  return out;
}

json clientSettings(Querier& q) {
  json all = settings(q);
  json out = json::object();
  for (auto& [key, value] : all.items())
    if (!isOnlineStateKey(key)) out[key] = value;
  return out;
}

std::string defaultSetting(const std::string& key) {
  for (const auto& [k, value] : settingDefaults())
    if (k == key) return value;
  return "";
}

std::string setting(Querier& q, const std::string& key) {
  try {
    if (auto v = q.queryText("SELECT value FROM settings WHERE key = ?", {key})) return *v;
  } catch (const std::exception&) {
    // A lost row or table reads as the default.
  }
  return defaultSetting(key);
}

// The two fallbacks differ: a missing receipt_width reads as its default 48, but a stored "wide"
// gives 0 and not 48, so callers must be able to handle 0.
int64_t settingInt(Querier& q, const std::string& key) {
  return parseInt64(setting(q, key)).value_or(0);
}

// Neither key nor value is checked here, so a caller saving user input has to run
// isEditableSetting and checkSettingValue first. Each pair is its own statement; all-or-nothing
// needs a transaction passed as q.
void setSettings(Querier& q, const json& pairs) {
  for (auto& [key, value] : pairs.items()) {
    // Values are stored as text: a JSON string goes in unchanged, while true becomes "true" and 30
    // becomes "30".
    q.exec(
        "INSERT INTO settings(key, value) VALUES(?, ?) "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
        {key, value.is_string() ? value : json(value.dump())});
  }
}

}  // namespace zemora
