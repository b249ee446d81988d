// Fetching the new executable next to the running one.
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "store/context.h"
#include "store/settings.h"
#include "update/file_check.h"
#include "update/net.h"
#include "update/update.h"
#include "util/crypto.h"
#include "util/log.h"
#include "util/text.h"

namespace zemora {

namespace {

namespace fs = std::filesystem;

// The ".part" file: removed on every way out unless kept.
struct PartFile {
  // Set to -1 once closed, so that the destructor does not close a number that may by then belong
  // to another file.
  std::string path;
  int fd = -1;
  bool keep = false;
  ~PartFile() {
    if (fd >= 0) ::close(fd);
    if (!keep) ::unlink(path.c_str());
  }
};

std::runtime_error didNotFinish(const std::string& why) {
  return std::runtime_error("the download did not finish (" + why + ")");
}

}  // namespace

// Leaves a checked, executable file at target or throws. Everything is written to the ".part" file
// first, and target is replaced only after size, checksum and file type have passed. The signature
// comes before any disk or network work.
void downloadUpdate(const UpdateInfo& info, const std::string& target, const std::string& key,
                    std::chrono::milliseconds limit, const std::atomic<bool>* cancel) {
  // A feed answer anyone could have written must not choose what runs here.
  if (!signedByMaker(info, key))
    throw std::runtime_error("the download is not from the maker (its signature does not match)");
  // With an error code a missing target simply reads as false; the same variable later lets the
  // removal of a missing target pass.
  std::error_code ec;
  if (fs::is_regular_file(target, ec)) {
    try {
      if (fileSHA256(target) == info.sha256) return;
    } catch (const std::exception&) {
      // Unreadable: fetched again below.
    }
  }

  PartFile part{target + ".part"};
  ::unlink(part.path.c_str());
  // Mode 0600 keeps the file from being executable until the checks below have passed.
  part.fd = ::open(part.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (part.fd < 0) throw std::runtime_error(part.path + ": " + std::strerror(errno));

  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("cannot start SHA-256");
  int64_t received = 0;
  std::string writeErr;
  std::string head;  // the first bytes, for the file-type check
  GetResult r = httpGet(
      info.url, limit,
      [&](std::string_view piece) {
        // One byte past the largest size is enough to know it is too big.
        int64_t room = kMaxUpdateBytes + 1 - received;
        // received never exceeds the limit on entry, so room is at least 1. With 10 bytes left, a
        // piece of 100 is cut to 11; received then ends one past the limit and the transfer stops.
        if (static_cast<int64_t>(piece.size()) > room) piece = piece.substr(0, room);
        if (head.size() < 64) head.append(piece.substr(0, 64 - head.size()));
        EVP_DigestUpdate(ctx.get(), piece.data(), piece.size());
        // write may take less than it was given: if 600 of 1000 bytes go out, the next round
        // offers the remaining 400. An interrupted call is simply repeated.
        for (size_t done = 0; done < piece.size();) {
          ssize_t n = ::write(part.fd, piece.data() + done, piece.size() - done);
          if (n < 0 && errno == EINTR) continue;
          if (n < 0) {
            writeErr = std::strerror(errno);
            return false;
          }
          done += static_cast<size_t>(n);
        }
        received += static_cast<int64_t>(piece.size());
        return received <= kMaxUpdateBytes;
      },
      cancel);
  // httpGet reports no error when the sink itself stopped the transfer, so a write failure and an
  // oversized body each need their own test below.
  if (r.err) throw didNotFinish(shortNetErr(*r.err));
  if (r.status != 200) throw std::runtime_error(strf("the website answered %d", r.status));
  if (!writeErr.empty()) throw didNotFinish(writeErr);
  // The bytes must be on disk before the rename gives them their final name, or a power cut could
  // leave that name on incomplete content.
  if (::fsync(part.fd) != 0 || ::close(part.fd) != 0) {
    part.fd = -1;
    throw didNotFinish(std::strerror(errno));
  }
  part.fd = -1;

  // A size of 0 means the feed gave none, and just the upper limit applies. With 500 announced,
  // 499 received bytes are refused.
  if (received > kMaxUpdateBytes || (info.size >= 1 && info.size != received))
    throw std::runtime_error(
        strf("the download has the wrong size (%lld bytes)", static_cast<long long>(received)));
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  EVP_DigestFinal_ex(ctx.get(), md, &len);
  if (hexText(md, len) != info.sha256)
    throw std::runtime_error("the download is damaged (its checksum does not match)");
  if (!isNativeProgram(head))
    throw std::runtime_error("the download is not a program for this computer");

  if (::chmod(part.path.c_str(), 0755) != 0) throw std::runtime_error(std::strerror(errno));
  fs::remove(target, ec);
  if (::rename(part.path.c_str(), target.c_str()) != 0)
    throw std::runtime_error(part.path + ": " + std::strerror(errno));
  part.keep = true;
}

// Returns false when there is nothing usable to fetch or a download is running or done. After a
// failure the state is "failed", which lets a new call try again.
bool startDownload(Context& ctx, Updater& u) {
  UpdateInfo info;
  std::string exe = u.exePath;
  {
    std::lock_guard lock(u.mu);
    if (!u.info || exe.empty() || u.info->sha256.empty() || u.info->signature.empty() ||
        u.state == "downloading" || u.state == "ready")
      return false;
    // Set under the same lock as the test above, so two callers cannot both get through.
    u.state = "downloading";
    u.err.clear();
    info = *u.info;
  }
  // u.mu is already released here: the old task needs it to record its outcome, and joining while
  // holding it would deadlock.
  std::lock_guard task(u.taskMu);
  // The previous task has set its outcome and is ending.
  if (u.task.joinable()) u.task.join();
  // ctx and u are captured by reference and must outlive the thread; info and exe are copies,
  // because u.info may change meanwhile.
  u.task = std::thread([&ctx, &u, info, exe] {
    std::string failure;
    try {
      downloadUpdate(info, sibling(exe, ".new"), u.makerKey, u.times.downloadLimit, &u.closing);
    } catch (const std::exception& e) {
      failure = e.what();
      // An empty failure text stands for success below, so an error without a message needs a
      // substitute.
      if (failure.empty()) failure = "unknown error";
    }
    if (failure.empty()) {
      try {
        std::shared_lock lock(ctx.mu);
        if (ctx.db)
          withTx(*ctx.db, [&](Tx& tx) {
            setSettings(tx,
                        json{{"update_notes_version", info.version}, {"update_notes", info.notes}});
          });
      } catch (const std::exception& e) {
        // The notes are only shown to the user; the download stands.
        logLine(std::string("update notes: ") + e.what());
      }
    }
    std::lock_guard lock(u.mu);
    if (!failure.empty()) {
      logLine(strf("update download %s: %s", info.version.c_str(), failure.c_str()));
      u.state = "failed";
      // The outcome counts only if the announced update is still the same. If 1.3 was announced
      // while 1.2 was loading, the next branches clear the state, and a new download can start.
      u.err = failure;
    } else if (u.info && u.info->version == info.version && u.info->sha256 == info.sha256) {
      logLine(strf("update %s downloaded; it installs when the app closes", info.version.c_str()));
      u.state = "ready";
    } else {
      u.state.clear();
    }
  });
  return true;
}

}  // namespace zemora
