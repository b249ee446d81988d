// The command line and where the data lives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/options.h"
#include "app/startup.h"
#include "desktop/data_folder.h"
#include "support/temp_dir.h"

namespace zemora {
namespace {

using test::TempDir;
using Outcome = ParseResult::Outcome;

// Pins down three start-up rules: how command-line arguments become options, which folder holds
// the shop's data, and when the log file is rotated. The parsing table compares option fields only
// on rows that should run, so the values written beside a Bad or Help outcome are not checked. The
// folder test changes one temporary directory and the environment step by step, so its blocks
// depend on their order.
TEST(Options, DashesAndValueForms) {
  struct Case {
    std::vector<std::string> args;
    Outcome outcome;
    std::string data;
    int port;
    bool noWindow;
    std::string web;
    // Tells whether an option was given, not whether it changed anything: "--port=47820" gives
    // true with the port at its default, while an empty list gives false.
    bool anyGiven;
  } cases[] = {
      {{}, Outcome::Run, "", 47820, false, "", false},
      {{"--data", "/srv/shop"}, Outcome::Run, "/srv/shop", 47820, false, "", true},
      {{"-data=/srv/shop"}, Outcome::Run, "/srv/shop", 47820, false, "", true},
      {{"--port=47820"}, Outcome::Run, "", 47820, false, "", true},  // even the default counts
      {{"-port", "5000", "-no-window"}, Outcome::Run, "", 5000, true, "", true},
      {{"--no-window=false"}, Outcome::Run, "", 47820, false, "", true},
      {{"--web", "web/dist", "--no-window"}, Outcome::Run, "", 47820, true, "web/dist", true},
      {{"--port", "abc"}, Outcome::Bad, "", 47820, false, "", true},
      {{"--port", "70000"}, Outcome::Bad, "", 47820, false, "", true},
      {{"--port"}, Outcome::Bad, "", 47820, false, "", true},
      {{"--colour=blue"}, Outcome::Bad, "", 47820, false, "", false},
      {{"--no-window=maybe"}, Outcome::Bad, "", 47820, false, "", true},
      {{"-h"}, Outcome::Help, "", 47820, false, "", false},
      {{"--help"}, Outcome::Help, "", 47820, false, "", false},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    ParseResult r = parseOptions(c.args);
    EXPECT_EQ(r.outcome, c.outcome) << shown;
    if (c.outcome != Outcome::Run) continue;
    EXPECT_EQ(r.options.data, c.data) << shown;
    EXPECT_EQ(r.options.port, c.port) << shown;
    EXPECT_EQ(r.options.noWindow, c.noWindow) << shown;
    EXPECT_EQ(r.options.web, c.web) << shown;
    EXPECT_EQ(r.options.anyGiven, c.anyGiven) << shown;
  }
  // The table has no column for this switch, so it is checked apart.
  EXPECT_TRUE(parseOptions({"--uninstall"}).options.uninstall);
}

TEST(Options, UsageListsEveryOptionWithItsHelp) {
  std::string usage = usageText("zemora-pos");
  // Each piece is looked up on its own, so the order and spacing of the usage text can change
  // without failing here.
  for (const char* text :
       {"-data string", "folder for the database and backups", "-port int",
        "local port for the app (default 47820)", "-no-window",
        "run the server only (open http://127.0.0.1:PORT in a browser)", "-web string",
        "serve the web app from this folder instead of the built-in copy (development)",
        "-uninstall", "remove shortcuts and the installed program (keeps shop data)"})
    EXPECT_NE(usage.find(text), std::string::npos) << text;
}

TEST(DataDir, Rules) {
  TempDir dir;
  std::string exe = dir / "bin";
  std::filesystem::create_directories(exe);

  // A given folder is made absolute.
  std::string rel = resolveDataDir("shopdata", exe);
  EXPECT_TRUE(std::filesystem::path(rel).is_absolute());
  EXPECT_EQ(std::filesystem::path(rel).filename(), "shopdata");

  // Nothing beside the executable: the user's data folder.
  setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
  EXPECT_EQ(resolveDataDir("", exe), dir / "xdg/ZemoraPOS");
  unsetenv("XDG_DATA_HOME");
  // getenv returns null for an unset variable and a string must not be built from null, so that
  // case becomes an empty string and the check below is skipped.
  std::string home = getenv("HOME") ? getenv("HOME") : "";
  if (!home.empty()) EXPECT_EQ(resolveDataDir("", exe), home + "/.local/share/ZemoraPOS");

  // "portable.txt" moves it beside the executable even while "data" is empty.
  std::ofstream(exe + "/portable.txt") << "";
  EXPECT_EQ(resolveDataDir("", exe), exe + "/data");
  // The marker must go before the next case, or it would pick the same folder and hide whether the
  // database file does.
  std::filesystem::remove(exe + "/portable.txt");

  // A database in "data" beside the executable is used as it is...
  std::filesystem::create_directories(exe + "/data");
  std::ofstream(exe + "/data/zemora.db") << "";
  EXPECT_EQ(resolveDataDir("", exe), exe + "/data");
  // ...but not when "zemora.db" is a folder.
  std::filesystem::remove(exe + "/data/zemora.db");
  std::filesystem::create_directories(exe + "/data/zemora.db");
  // Set again so that the fallback is a known path inside the temporary directory.
  setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
  EXPECT_EQ(resolveDataDir("", exe), dir / "xdg/ZemoraPOS");
  unsetenv("XDG_DATA_HOME");
}

TEST(Logging, RotatesOnlyPastFiveMebibytes) {
  // 5 * 1024 * 1024 is 5242880: a log of exactly that size stays in place, and one byte more moves
  // it to "zemora.log.old".
  for (uintmax_t size : {uintmax_t{5242880}, uintmax_t{5242881}}) {
    TempDir dir;
    std::filesystem::create_directories(dir / "logs");
    // resize_file needs an existing file, so the temporary stream creates an empty one and the
    // comma operator then yields its path.
    std::filesystem::resize_file((std::ofstream(dir / "logs/zemora.log"), dir / "logs/zemora.log"),
                                 size);
    setupLogging(dir.path());
    bool moved = size > 5242880;
    EXPECT_EQ(std::filesystem::exists(dir / "logs/zemora.log.old"), moved) << size;
    if (moved) EXPECT_EQ(std::filesystem::file_size(dir / "logs/zemora.log.old"), size);
  }
}

}  // namespace
}  // namespace zemora
