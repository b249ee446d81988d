/*
 * Copies the running program into a folder under the user's home, and takes that copy away again.
 * maybeInstall rules out copies that should not ask, puts the question, then copies the program,
 * writes the icon, launchers and installed.txt, and starts the new copy. runUninstall asks too,
 * then removes the launchers and installed.txt, and the rest only when run from the install
 * folder. The path helpers give an empty string when no home folder is known, which their callers
 * allow for. The writing helpers return an error text, empty on success, so each caller decides
 * whether a failure stops the work.
 */
#include "desktop/install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "desktop/data_folder.h"
#include "desktop/packaged.h"
#include "desktop/running_copy.h"
#include "platform/app_icon.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/private_files.h"
#include "platform/spawn.h"
#include "util/log.h"
#include "util/text.h"
#include "util/version.h"

namespace fs = std::filesystem;

namespace zemora {
namespace {

constexpr int kIconSize = 256;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A launcher entry's string value: backslash and control characters escaped.
std::string entryValue(const std::string& v) {
  std::string out;
  for (char c : v) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Writes `text` under a temporary name and renames it over `target`.
std::string writeFileAtomically(const fs::path& target, const std::string& text, mode_t mode) {
  // The temporary file sits in the target's own folder, so the rename stays within one file system
  // and replaces the old file in a single step.
  fs::path tmp = target.string() + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return std::strerror(errno);
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // A signal may interrupt the write before anything is written, and then it is simply tried
    // again. A write that takes only part of the text moves done forward, and the loop sends the
    // rest.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The error is turned into text before the clean-up, because close and unlink may change
      // errno.
      std::string err = std::strerror(errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      return err;
    }
    done += static_cast<size_t>(n);
  }
  ::fchmod(fd, mode);  // the creation mask must not take the run bit away
  ::fsync(fd);
  ::close(fd);
  std::error_code ec;
  fs::rename(tmp, target, ec);
  if (ec) {
    fs::remove(tmp, ec);
    return ec.message();
  }
  return "";
}

// The program copies itself through a temporary file renamed into place, so
// a running installed copy keeps its old file and an interrupted copy
// leaves the installed one whole.
std::string copyProgram(const fs::path& from, const fs::path& to) {
  fs::path tmp = to.string() + ".tmp";
  std::error_code ec;
  fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec);
  if (ec) return ec.message();
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CLOEXEC);
  // The mode is set and the bytes are flushed before the rename, while the old program still holds
  // the target name.
  if (fd >= 0) {
    ::fchmod(fd, 0755);
    ::fsync(fd);
    ::close(fd);
  }
  fs::rename(tmp, to, ec);
  if (ec) {
    // The clean-up gets an error code of its own, so the rename's error is still there to report.
    std::error_code ignore;
    fs::remove(tmp, ignore);
    return ec.message();
  }
  return "";
}

std::string installQuestion() {
  return std::string("Install ") + kDisplayName +
         " on this computer?\n\nYes: installs it and puts a shortcut on your Desktop and in "
         "the applications menu.\nNo: just run it from here this time.";
}

std::string updateQuestion() {
  return std::string("Update the installed ") + kDisplayName + " to version " + kVersion +
         "?\n\nYour shop data is kept.\n\nYes: update and open it.\nNo: just run this copy.";
}

std::string packagedRemoval() {
  return std::string(kDisplayName) +
         " was installed by the system's package manager. Remove it there, for example "
         "with:\nsudo apt remove zemora-pos\n\nYour shop data and backups are kept.";
}

// The key=value facts of installed.txt, in order.
std::string installedInfo(const std::string& exe) {
  // The uninstall line is a command and goes through execArgument; the folder and the icon are
  // plain values and need only entryValue.
  fs::path dir = fs::path(exe).parent_path();
  std::ostringstream out;
  out << "name=" << kDisplayName << "\n"
      << "version=" << kVersion << "\n"
      << "publisher=" << kDeveloper << "\n"
      << "location=" << entryValue(dir.string()) << "\n"
      << "icon=" << entryValue((dir / kIconFileName).string()) << "\n"
      << "uninstall=" << execArgument(exe) << " --uninstall\n";
  std::error_code ec;
  uintmax_t size = fs::file_size(exe, ec);
  // Whole KiB, rounded down: 1536 bytes gives size_kib=1. The line is left out when the size
  // cannot be read.
  if (!ec) out << "size_kib=" << size / 1024 << "\n";
  return out.str();
}

// Sets the value of every line starting with `key`; false when nothing
// changed.
bool setLineValue(std::string& text, const std::string& key, const std::string& value) {
  std::istringstream in(text);
  std::string out, line;
  bool changed = false;
  while (std::getline(in, line)) {
    // The key must stand at the very start of the line, so "version=" does not match the
    // X-ZemoraPOS-Version line. A line that already has the value is no change, which spares the
    // caller a rewrite.
    if (line.compare(0, key.size(), key) == 0 && line != key + value) {
      line = key + value;
      changed = true;
    }
    out += line + "\n";
  }
  if (changed) text = out;
  return changed;
}

}  // namespace

InstallPrompts defaultPrompts() {
  InstallPrompts p;
  p.box = platform::messageBox;
  return p;
}

std::string installDir() {
  auto home = platform::homeDir();
  if (!home) return "";
  return (fs::path(*home) / ".local" / "lib" / "zemora-pos").string();
}

std::string installedExe() {
  std::string dir = installDir();
  return dir.empty() ? "" : (fs::path(dir) / kInstalledExeName).string();
}

// The marker lies in the user's application-data folder, so remembering a refusal needs no write
// access to the folder the program was run from.
std::string declineMarkerPath() {
  auto roaming = platform::userDataDir();
  if (!roaming) return "";
  return (fs::path(*roaming) / kJoinedName / kDeclineMarkerName).string();
}

std::string menuLauncherPath() {
  auto data = platform::userDataDir();
  if (!data) return "";
  return (fs::path(*data) / "applications" / kLauncherFileName).string();
}

std::string desktopLauncherPath() {
  auto desktop = platform::userFolder("DESKTOP", "Desktop");
  if (!desktop) return "";
  return (fs::path(*desktop) / kLauncherFileName).string();
}

bool samePath(const std::string& a, const std::string& b) {
  // An unknown path matches nothing, not even another unknown one. Without a home folder
  // isInstalledExe is therefore false whatever it is given.
  if (a.empty() || b.empty()) return false;
  std::error_code ea, eb;
  fs::path pa = fs::weakly_canonical(fs::absolute(a, ea), ea);
  fs::path pb = fs::weakly_canonical(fs::absolute(b, eb), eb);
  // When the disk cannot resolve a path, its text alone is compared: dots are tidied away but
  // links are not followed.
  if (ea) pa = fs::path(a).lexically_normal();
  if (eb) pb = fs::path(b).lexically_normal();
  return pa == pb;
}

bool isInstalledExe(const std::string& path) {
  return samePath(path, installedExe());
}

std::string execArgument(const std::string& arg) {
  std::string quoted = "\"";
  for (char c : arg) {
    // The first of two layers of escaping. For /opt/a$b this loop gives "/opt/a\$b" with its
    // quotes, and entryValue then doubles the backslash to give "/opt/a\\$b". A desktop undoes the
    // layers in the opposite order, so entryValue must come last. By the same route one backslash
    // in a path ends up as four.
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';  // "%%" is a plain percent sign
    quoted += c;
  }
  quoted += '"';
  // The string escapes of the entry apply on top of the quoting.
  return entryValue(quoted);
}

std::string launcherText(const std::string& exe) {
  fs::path dir = fs::path(exe).parent_path();
  std::ostringstream out;
  // Path makes the program's folder the working folder, as maybeInstall does when it starts the
  // copy itself. The icon is named by its full path, so it is found without being part of an icon
  // theme. noteInstalledVersion later looks for the X-ZemoraPOS-Version line by that exact key, so
  // the two spellings must stay the same.
  out << "[Desktop Entry]\n"
      << "Type=Application\n"
      << "Version=1.5\n"
      << "Name=" << kDisplayName << "\n"
      << "Comment=" << kDisplayName << " - " << kTagline << "\n"
      << "Exec=" << execArgument(exe) << "\n"
      << "Path=" << entryValue(dir.string()) << "\n"
      << "Icon=" << entryValue((dir / kIconFileName).string()) << "\n"
      << "Terminal=false\n"
      << "Categories=Office;Finance;\n"
      << "StartupWMClass=" << kInstalledExeName << "\n"
      << "X-ZemoraPOS-Version=" << kVersion << "\n"
      << "X-ZemoraPOS-Publisher=" << kDeveloper << "\n"
      << "Actions=uninstall;\n"
      << "\n"
      << "[Desktop Action uninstall]\n"
      << "Name=Uninstall " << kDisplayName << "\n"
      << "Exec=" << execArgument(exe) << " --uninstall\n";
  return out.str();
}

std::string createShortcuts(const std::string& exe) {
  std::string text = launcherText(exe), errors;
  // The two launchers are independent: when one cannot be written the other is still tried, and
  // the errors are gathered into one text.
  for (const std::string& path : {menuLauncherPath(), desktopLauncherPath()}) {
    if (path.empty()) {
      errors += "no home folder; ";
      continue;
    }
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    // Desktops start only launchers that may be run.
    std::string err = ec ? ec.message() : writeFileAtomically(path, text, 0755);
    if (!err.empty()) errors += path + ": " + err + "; ";
  }
  // Drops the "; " after the last error; a text without errors is empty and stays so.
  if (errors.size() >= 2) errors.resize(errors.size() - 2);
  return errors;
}

std::string removeShortcuts() {
  std::string errors;
  for (const std::string& path : {menuLauncherPath(), desktopLauncherPath()}) {
    std::error_code ec;
    if (!path.empty()) fs::remove(path, ec);
    // Removing a file that is not there sets no error, so a launcher the user has already deleted
    // passes without a message.
    if (ec) errors += path + ": " + ec.message() + "; ";
  }
  if (errors.size() >= 2) errors.resize(errors.size() - 2);
  return errors;
}

void registerUninstall(const std::string& exe) {
  fs::path info = fs::path(exe).parent_path() / kInstalledInfoName;
  std::string err = writeFileAtomically(info, installedInfo(exe), 0644);
  // A failure is logged and goes no further, so an install carries on without installed.txt.
  if (!err.empty()) logLine("installed.txt: " + err);
}

void noteInstalledVersion() {
  std::string dir = installDir();
  if (dir.empty()) return;
  struct Target {
    std::string path, key;
    mode_t mode;
  } targets[] = {
      {(fs::path(dir) / kInstalledInfoName).string(), "version=", 0644},
      {menuLauncherPath(), "X-ZemoraPOS-Version=", 0755},
      {desktopLauncherPath(), "X-ZemoraPOS-Version=", 0755},
  };
  for (const auto& t : targets) {
    std::error_code ec;
    // Only files that are there are brought up to date, so a launcher the user deleted does not
    // come back.
    if (t.path.empty() || !fs::is_regular_file(t.path, ec)) continue;
    std::string text = readAll(t.path);
    // The rewrite puts a new file in place of the old one, so the mode has to be given again or a
    // launcher would lose its run bit.
    if (setLineValue(text, t.key, kVersion)) writeFileAtomically(t.path, text, t.mode);
  }
}

std::string runningExe() {
  std::error_code ec;
  // Linux keeps this link to the file of the calling process, so the result does not depend on how
  // the program was started or on the working folder.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? "" : exe.string();
}

bool maybeInstall(const std::string& exePath, const InstallPrompts& prompts) {
  if (exePath.empty()) return false;
  if (isInstalledExe(exePath)) return false;
  // The package manager installed this copy; it also removes and updates it.
  if (isPackagedExe(exePath)) return false;
  fs::path here = fs::path(exePath).parent_path();
  std::error_code ec;
  // A portable copy, or one with shop data beside it, is not offered: the installed copy would
  // look for its data in another folder and not find this shop.
  if (fs::exists(fs::symlink_status(here / "portable.txt", ec)) ||
      fs::exists(here / "data" / "zemora.db", ec))
    return false;
  std::string marker = declineMarkerPath();
  // The marker holds the path of the copy that was refused, and trim takes off its newline. A copy
  // at another path does not match and is asked about afresh. A new refusal overwrites the marker,
  // so only the latest one is remembered.
  if (!marker.empty() && fs::is_regular_file(marker, ec) && trim(readAll(marker)) == exePath)
    return false;

  std::string target = installedExe(), dir = installDir();
  if (target.empty()) return false;
  // A file already at the target makes this an update, which changes the question and adds the
  // check for a running copy.
  bool update = fs::exists(target, ec);
  int answer = prompts.box(kDisplayName, update ? updateQuestion() : installQuestion(),
                           platform::kBoxQuestion);
  // Any answer other than yes is kept as a refusal, and this copy then runs from where it is.
  if (answer != platform::kAnswerYes) {
    if (!marker.empty()) {
      // The marker's folder is the shop's data folder: made private here
      // as it would be at start-up.
      platform::makePrivateDir(fs::path(marker).parent_path().string(), ec);
      std::string err = writeFileAtomically(marker, exePath + "\n", 0644);
      if (!err.empty()) logLine("skip-install.txt: " + err);
    }
    return false;
  }

  if (update && alreadyRunning("127.0.0.1:" + std::to_string(prompts.runningPort))) {
    prompts.box(kDisplayName,
                std::string(kDisplayName) +
                    " is open right now. Close it first, then run this file again to update.",
                platform::kBoxError);
    // Nothing has been copied at this point. True ends this process, as the user has to close the
    // open copy and start again.
    return true;
  }
  fs::create_directories(dir, ec);
  if (!ec) fs::permissions(dir, fs::perms(0755), ec);
  // False here, as after a failed copy below, lets the program run on from its present place, so
  // the user can still work.
  if (ec) {
    prompts.box(kDisplayName, "Could not create " + dir + ": " + ec.message(), platform::kBoxError);
    return false;
  }
  // The program goes first: the launchers and installed.txt name it, and installed.txt also
  // records its size, so they are written only once it is in place.
  std::string err = copyProgram(exePath, target);
  if (!err.empty()) {
    prompts.box(kDisplayName,
                "Could not copy the program: " + err + "\n\nIf " + kDisplayName +
                    " is open, close it and try again.",
                platform::kBoxError);
    return false;
  }
  std::string icon = (fs::path(dir) / kIconFileName).string();
  if (!platform::writeAppIconPng(icon, kIconSize)) logLine("icon: cannot write " + icon);
  err = createShortcuts(target);
  // The program is installed by now, so a missing launcher does not undo anything; the message
  // gives the path to start it from. It also appears when only one of the two launchers failed.
  if (!err.empty()) {
    logLine("shortcuts: " + err);
    prompts.box(kDisplayName,
                std::string("Installed, but the Desktop shortcut could not be made. You can "
                            "start ") +
                    kDisplayName + " from:\n" + target,
                platform::kBoxInfo);
  }
  registerUninstall(target);

  // The installed copy starts in its own folder; this process ends next,
  // so changing the working folder for the start is harmless.
  fs::path before = fs::current_path(ec);
  // A child process inherits the working folder, so it is changed before the start and put back
  // afterwards.
  fs::current_path(dir, ec);
  if (!platform::spawnDetached({target}, err))
    prompts.box(kDisplayName, "Installed to " + target + " but could not start it: " + err,
                platform::kBoxError);
  if (!before.empty()) fs::current_path(before, ec);
  // True even when the start failed: the install itself is done, and the message has told the user
  // where the program is.
  return true;
}

void runUninstall(const std::string& exePath, const InstallPrompts& prompts) {
  // The package manager removes a packaged copy; the launchers of a copy the
  // user installed are not this one's to take.
  if (isPackagedExe(exePath)) {
    prompts.box(kDisplayName, packagedRemoval(), platform::kBoxInfo);
    return;
  }
  // The data folder this very executable would use.
  std::optional<std::string> exeDir;
  if (!exePath.empty()) exeDir = fs::path(exePath).parent_path().string();
  // Worked out before anything is removed, since the answer depends on files beside the
  // executable. The same path is shown in the question and spared in the clean-up below.
  std::string data = resolveDataDir("", exeDir);
  int answer = prompts.box(kDisplayName,
                           std::string("Remove ") + kDisplayName +
                               " from this computer?\n\nYour shop data and backups are NOT "
                               "deleted. They stay in:\n" +
                               data,
                           platform::kBoxQuestion);
  if (answer != platform::kAnswerYes) return;
  std::string err = removeShortcuts();
  if (!err.empty()) logLine("shortcuts: " + err);
  std::string dir = installDir();
  std::error_code ec;
  if (!dir.empty()) fs::remove(fs::path(dir) / kInstalledInfoName, ec);
  prompts.box(kDisplayName, std::string(kDisplayName) + " was removed.", platform::kBoxInfo);

  // Run from the install folder: the installed files go too. A data folder
  // kept inside it (a portable copy) is left where it is.
  if (dir.empty() || !samePath(fs::path(exePath).parent_path().string(), dir)) return;
  fs::path keep = fs::weakly_canonical(data, ec);
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    fs::path p = fs::weakly_canonical(entry.path(), ec);
    // The relative path tells whether the entry is the data folder or contains it. With the data
    // in zemora-pos/data, the entry "data" gives "." and is kept, while the icon gives "../data"
    // and is removed. Both paths are resolved first so that links do not spoil the comparison.
    auto rel = keep.lexically_relative(p);
    bool holdsData = !rel.empty() && *rel.begin() != "..";
    // This also takes the program now running. Linux allows that: the name goes at once, and the
    // file's contents last until the process ends.
    if (!holdsData) fs::remove_all(entry.path(), ec);
  }
  fs::remove(dir, ec);  // only when empty
}

}  // namespace zemora
