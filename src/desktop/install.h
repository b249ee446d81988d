// Installing the program for the current user, and removing it again.
//
// Layout: the executable and its icon in ~/.local/lib/zemora-pos/, with
// "installed.txt" there naming what was installed; a launcher entry
// "zemora-pos.desktop" in $XDG_DATA_HOME/applications and on the desktop.
// The shop's data lives elsewhere and is never touched here.
#pragma once

#include <functional>
#include <string>

namespace zemora {

// How the installer speaks to the user, and where it looks for a running
// copy. Tests put scripted answers and their own port here.
struct InstallPrompts {
  // Same contract as platform::messageBox.
  std::function<int(const std::string& title, const std::string& text, int flags)> box;
  int runningPort = 47820;
};

// The default: real message boxes and the default port.
InstallPrompts defaultPrompts();

inline constexpr const char* kInstalledExeName = "zemora-pos";
inline constexpr const char* kIconFileName = "zemora-pos.png";
inline constexpr const char* kInstalledInfoName = "installed.txt";
inline constexpr const char* kLauncherFileName = "zemora-pos.desktop";
inline constexpr const char* kDeclineMarkerName = "skip-install.txt";

// Empty strings when the system names no home folder.
std::string installDir();
std::string installedExe();
std::string declineMarkerPath();
std::string menuLauncherPath();
std::string desktopLauncherPath();

// Both paths cleaned and with links resolved as far as they exist.
bool samePath(const std::string& a, const std::string& b);
bool isInstalledExe(const std::string& path);

// One argument of an Exec= line, quoted and escaped as launcher entries
// require.
std::string execArgument(const std::string& arg);
// The launcher entry for the installed executable `exe`.
std::string launcherText(const std::string& exe);

// The two launcher entries; an empty text or the error.
std::string createShortcuts(const std::string& exe);
std::string removeShortcuts();
// Writes installed.txt beside `exe`: name, version, publisher, folder,
// icon, uninstall command and size.
void registerUninstall(const std::string& exe);
// Brings the version in installed.txt and the launchers up to this build's.
void noteInstalledVersion();

// The install offer for the executable at `exePath`. True when this process
// must end now (the installed copy was started, or the user must act).
bool maybeInstall(const std::string& exePath, const InstallPrompts& prompts = defaultPrompts());

// Removes the launchers, installed.txt and, when run from the install
// folder, the installed files. The shop's data stays.
void runUninstall(const std::string& exePath, const InstallPrompts& prompts = defaultPrompts());

// The running executable's path with links resolved; empty when unknown.
std::string runningExe();

}  // namespace zemora
