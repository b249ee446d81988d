#include "update/update.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "platform/spawn.h"
#include "store/audit.h"
#include "store/context.h"
#include "store/settings.h"
#include "update/file_check.h"
#include "update/version_text.h"
#include "util/log.h"
#include "util/stop_signal.h"
#include "util/text.h"
#include "util/version.h"

namespace zemora {

namespace fs = std::filesystem;

std::string sibling(const std::string& exe, const char* suffix) {
  return exe + suffix;
}

std::string selfUpdatePath(const std::function<bool(const std::string&)>& isInstalled) {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return "";
  fs::path real = fs::canonical(exe, ec);
  std::string path = ec ? exe.string() : real.string();
  const char* flag = std::getenv("ZEMORA_UPDATE_SELF");
  if (flag && std::string(flag) == "1") return path;
  return isInstalled && isInstalled(path) ? path : "";
}

void noteVersion(Pool& db) {
  try {
    std::string last = setting(db, "app_version");
    if (last == kVersion) return;
    withTx(db, [&](Tx& tx) {
      if (!last.empty())
        audit(tx, nullptr, "app.update", 0, "", json{{"from", last}, {"to", kVersion}});
      setSettings(tx, json{{"app_version", kVersion}});
    });
  } catch (const std::exception&) {
    // The next start tries again.
  }
}

std::string checkUpdate(Context& ctx, Updater& u, const UpdateSettings& s,
                        const std::atomic<bool>* cancel) {
  if (s.feed.empty()) throw std::runtime_error("updates are off in this build");
  UpdateInfo info;
  try {
    info = fetchUpdate(s.feed, u.times.feedLimit, cancel);
  } catch (const std::exception& e) {
    logLine(std::string("update check: ") + e.what());
    throw;
  }
  // Only the maker may send the program elsewhere.
  std::string newFeed;
  if (!info.feed.empty() && info.feed != s.feed && signedByMaker(info, u.makerKey))
    newFeed = info.feed;

  std::unique_lock lock(u.mu);
  if (newerVersion(info.version, kVersion)) {
    // A change to anything signed counts as a new answer: one that failed
    // its check must not shadow the corrected one for the same file.
    if (!(u.info && u.info->version == info.version && u.info->sha256 == info.sha256 &&
          u.info->size == info.size && u.info->feed == info.feed &&
          u.info->signature == info.signature)) {
      u.info = info;
      if (u.state != "downloading") {
        u.state.clear();
        u.err.clear();
      }
    }
    lock.unlock();
    if (s.autoOn) startDownload(ctx, u);
    return newFeed;
  }
  bool running = u.state == "downloading";
  u.info.reset();
  u.state.clear();
  u.err.clear();
  lock.unlock();
  // A downloaded update that is no longer newer is thrown away.
  if (!u.exePath.empty() && !running) {
    std::error_code ec;
    fs::remove(sibling(u.exePath, ".new"), ec);
  }
  return newFeed;
}

std::optional<UpdateInfo> currentUpdate(Updater& u) {
  std::lock_guard lock(u.mu);
  return u.info;
}

json updateStatus(Updater& u) {
  std::unique_lock lock(u.mu);
  if (!u.info) return nullptr;
  const UpdateInfo& i = *u.info;
  json out = {{"version", i.version}, {"url", i.url}, {"notes", i.notes}};
  if (!i.sha256.empty()) out["sha256"] = i.sha256;
  if (!i.signature.empty()) out["signature"] = i.signature;
  if (i.size != 0) out["size"] = i.size;
  if (!i.feed.empty()) out["feed"] = i.feed;
  if (u.packaged) out["packaged"] = true;
  // Without a checksum and the maker's signature there is nothing to check
  // a download against: the user updates by hand.
  if (u.exePath.empty() || i.sha256.empty() || i.signature.empty())
    out["state"] = "manual";
  else
    out["state"] = u.state.empty() ? "available" : u.state;
  if (!u.err.empty()) out["error"] = u.err;
  lock.unlock();
  out["can_restart"] = u.canRestart ? u.canRestart() : false;
  return out;
}

void updateLoop(Context& ctx, Updater& u, StopSignal& stop) {
  if (stop.waitFor(u.times.firstWait)) return;
  if (!u.exePath.empty()) {
    // Leftovers of an earlier install or an interrupted download.
    std::error_code ec;
    fs::remove(sibling(u.exePath, ".old"), ec);
    fs::remove(sibling(u.exePath, ".new.part"), ec);
  }
  do {
    UpdateSettings s = updateSettings(ctx);
    try {
      std::string newFeed = checkUpdate(ctx, u, s, &stop.flag());
      if (!newFeed.empty()) {
        std::shared_lock lock(ctx.mu);
        if (ctx.db) moveFeed(*ctx.db, newFeed);
      }
    } catch (const std::exception&) {
      // Logged by the check; the next round tries again.
    }
  } while (!stop.waitFor(u.times.every));
}

void installUpdate(const std::string& exe) {
  std::string old = sibling(exe, ".old"), fresh = sibling(exe, ".new");
  ::unlink(old.c_str());
  struct stat st {};
  mode_t mode = ::stat(exe.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0755;
  // Executable for whoever may read it, like the program it replaces.
  if (::chmod(fresh.c_str(), mode | 0100 | ((mode & 0044) >> 2)) != 0)
    throw std::runtime_error(fresh + ": " + std::strerror(errno));
  // The old program stays reachable under ".old" while the new one takes
  // its name in one atomic rename: at no moment is the name missing. A file
  // system without hard links gets two renames instead.
  bool linked = ::link(exe.c_str(), old.c_str()) == 0;
  if (!linked && ::rename(exe.c_str(), old.c_str()) != 0)
    throw std::runtime_error(old + ": " + std::strerror(errno));
  if (::rename(fresh.c_str(), exe.c_str()) != 0) {
    std::string why = fresh + ": " + std::strerror(errno);
    if (linked)
      ::unlink(old.c_str());
    else
      ::rename(old.c_str(), exe.c_str());
    throw std::runtime_error(why);
  }
}

void finishUpdate(Updater& u, const std::vector<std::string>& args) {
  {
    // No download may still be writing next to the executable.
    u.closing = true;
    std::lock_guard task(u.taskMu);
    if (u.task.joinable()) u.task.join();
  }
  std::optional<UpdateInfo> info;
  bool ready = false, restart = false;
  {
    std::lock_guard lock(u.mu);
    info = u.info;
    ready = u.state == "ready";
    restart = u.restart;
  }
  const std::string& exe = u.exePath;
  if (exe.empty()) return;
  if (ready && info) {
    std::string sum;
    try {
      sum = fileSHA256(sibling(exe, ".new"));
    } catch (const std::exception&) {
    }
    if (sum != info->sha256) {
      logLine(strf("update %s: the downloaded file changed; not installed", info->version.c_str()));
    } else {
      try {
        installUpdate(exe);
        logLine(strf("updated to %s; it runs from the next start", info->version.c_str()));
      } catch (const std::exception& e) {
        logLine(strf("update %s: install failed: %s", info->version.c_str(), e.what()));
      }
    }
  }
  if (restart) {
    std::vector<std::string> argv = {exe};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string err;
    if (!platform::spawnDetached(argv, err)) logLine("restart after update: " + err);
  }
}

}  // namespace zemora
