// Self-update: asking the feed, downloading and checking the new executable
// next to the running one, and installing it when the program closes.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/db.h"
#include "update/updater.h"

namespace zemora {

struct Context;
class StopSignal;

// The largest executable accepted, and how much of a feed answer is read.
inline constexpr int64_t kMaxUpdateBytes = 300LL << 20;
inline constexpr size_t kMaxFeedBytes = 64u << 10;

struct UpdateSettings {
  std::string feed;    // "" only in a build without a feed
  bool autoOn = true;  // download a newer version at once
};

// The settings from an open database, or the built-in defaults for none.
UpdateSettings updateSettings(Querier* db);
// The same under the read side of `Context::mu`.
UpdateSettings updateSettings(Context& ctx);

// The executable's path with `suffix` appended (".new", ".new.part", ".old").
std::string sibling(const std::string& exe, const char* suffix);

// The running executable's path (links resolved) when ZEMORA_UPDATE_SELF is
// exactly "1" or `isInstalled` says it is the installed copy; else "".
std::string selfUpdatePath(const std::function<bool(const std::string&)>& isInstalled = nullptr);

// Records the running version in app_version, with an "app.update" audit
// entry when another version ran on this database before. Never throws.
void noteVersion(Pool& db);

// GETs and checks the feed answer; throws with the reason.
UpdateInfo fetchUpdate(const std::string& feed, std::chrono::milliseconds limit,
                       const std::atomic<bool>* cancel = nullptr);

// True when the answer carries a signature that `key` (raw 32 bytes)
// verifies over everything the program acts on: its version, size,
// checksum and new feed address (`signedUpdateText`).
bool signedByMaker(const UpdateInfo& info, const std::string& key);

// Asks the feed and updates the known version; starts the download when
// `s.autoOn`. Gives a new feed address to move to (from a signed answer
// only), or "". Throws with the reason (already logged).
std::string checkUpdate(Context& ctx, Updater& u, const UpdateSettings& s,
                        const std::atomic<bool>* cancel = nullptr);

// Stores a new feed address when it is one the program may use.
void moveFeed(Pool& db, const std::string& feed);

// Starts the download task; false when there is nothing to download or it
// runs or is done already.
bool startDownload(Context& ctx, Updater& u);

// Fetches `info` into `target` (through target + ".part") and checks size,
// checksum, signature (by `key`, the maker's) and file type; throws with
// the user's text.
void downloadUpdate(const UpdateInfo& info, const std::string& target, const std::string& key,
                    std::chrono::milliseconds limit, const std::atomic<bool>* cancel = nullptr);

// The status object for the client, or null when no newer version is known.
json updateStatus(Updater& u);
std::optional<UpdateInfo> currentUpdate(Updater& u);

// The background task: checks after `times.firstWait`, then every
// `times.every`, until `stop` closes.
void updateLoop(Context& ctx, Updater& u, StopSignal& stop);

// Moves `exe` to its ".old" sibling and the ".new" one in its place;
// throws with the reason, putting the old one back on failure.
void installUpdate(const std::string& exe);

// Last step of shutdown: installs a verified download and, when asked,
// starts the program again with `args`.
void finishUpdate(Updater& u, const std::vector<std::string>& args);

}  // namespace zemora
