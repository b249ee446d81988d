// The program as a process: exit codes, the running-copy check, the port
// fallback and shutdown.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/data_lock.h"
#include "support/program.h"
#include "support/server.h"
#include "support/temp_dir.h"

namespace zemora {
namespace {

using test::TempDir;
using namespace std::chrono_literals;

using test::Program;
using test::readText;

// A listening socket that never answers, standing for another program.
struct Squatter {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  int port = 0;
  Squatter() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, 4);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~Squatter() { close(fd); }
};

// Starts the program with `args`, its output in files named after `name`;
// without `env`, in an environment of its own with no display.
void start(Program& p, const TempDir& dir, const std::string& name,
           const std::vector<std::string>& args, std::vector<std::string> env = {}) {
  if (env.empty()) env = test::plainEnv(dir.path());
  test::startProgram(p, ZEMORA_BIN, args, env, dir / (name + ".out"), dir / (name + ".err"));
  if (p.pid <= 0) ADD_FAILURE() << "cannot start " << ZEMORA_BIN;
}

// Serving on a port the system chooses, without a window.
std::vector<std::string> serving(const std::string& data) {
  return {"--no-window", "--port", "0", "--data", data};
}

// Permission bits of `path` itself (a link is not followed); 0 when missing.
mode_t modeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Sets the file-creation mask for one test; the usual 022 lets files that
// are not made private come out readable by everyone.
struct ScopedUmask {
  mode_t old;
  explicit ScopedUmask(mode_t mask) : old(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old); }
};

TEST(Process, ExitCodes) {
  TempDir dir;
  Program bad, help;
  start(bad, dir, "bad", {"--colour=blue"});
  EXPECT_EQ(bad.wait(), 2);
  EXPECT_NE(readText(bad.err).find("folder for the database and backups"), std::string::npos);
  start(help, dir, "help", {"-help"});
  EXPECT_EQ(help.wait(), 0);
  EXPECT_NE(readText(help.err).find("-port int"), std::string::npos);
}

TEST(Process, ServesThenShutsDownOnInterrupt) {
  TempDir dir;
  std::string data = dir / "shop data";
  Program p;
  start(p, dir, "main", serving(data));
  int port = test::listeningPort(p);
  ASSERT_GT(port, 0) << readText(p.err);
  std::string log = data + "/logs/zemora.log";
  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
  EXPECT_TRUE(test::waitForText(log, "listening on " + url)) << readText(p.err);
  EXPECT_NE(readText(log).find("Zemora POS 1.4.0 starting, data in " + data), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(data + "/zemora.db"));
  EXPECT_TRUE(
      test::waitForText(p.out, "Zemora POS is running at " + url + "\nPress Ctrl+C to stop.\n"));
  kill(p.pid, SIGINT);
  EXPECT_EQ(p.wait(), 0);
  EXPECT_NE(readText(log).find("shutting down"), std::string::npos);
  // The lock file other software can look for.
  EXPECT_TRUE(std::filesystem::exists(dir / "ZemoraPOS-Running.lock"));
}

// Serving without a window never loads the desktop libraries: they and what
// they bring cost tens of MiB and part of the start-up.
TEST(Process, ServingWithoutAWindowLoadsNoDesktopLibrary) {
  TempDir dir;
  Program p;
  start(p, dir, "main", serving(dir / "data"));
  ASSERT_GT(test::listeningPort(p), 0) << readText(p.err);
  std::string maps = readText("/proc/" + std::to_string(p.pid) + "/maps");
  ASSERT_NE(maps.find("libsqlite3"), std::string::npos);
  for (const char* lib : {"libgtk-3", "libgdk-3", "libwebkit2gtk", "libcairo.so"})
    EXPECT_EQ(maps.find(lib), std::string::npos) << lib;
  kill(p.pid, SIGINT);
  EXPECT_EQ(p.wait(), 0);
}

TEST(Process, SecondCopyFindsTheFirstAndLeavesTheDatabaseAlone) {
  TempDir dir;
  Program first, second;
  start(first, dir, "first", serving(dir / "data"));
  int port = test::listeningPort(first);
  ASSERT_GT(port, 0) << readText(first.err);
  std::string other = dir / "other";
  start(second, dir, "second", {"--no-window", "--port", std::to_string(port), "--data", other});
  EXPECT_EQ(second.wait(), 0);
  std::string log = readText(other + "/logs/zemora.log");
  EXPECT_NE(log.find("starting, data in " + other), std::string::npos);
  EXPECT_NE(log.find("already running on 127.0.0.1:" + std::to_string(port) + "; opening a window"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(other + "/zemora.db"));
  kill(first.pid, SIGTERM);
  EXPECT_EQ(first.wait(), 0);
}

// The window shows the program while the database check runs: the port
// answers at once, and a second start still finds this copy.
TEST(Process, AnswersDuringTheCheckAndASecondStartFindsIt) {
  TempDir dir;
  std::string data = dir / "data", hold = dir / "go";
  std::vector<std::string> env = test::plainEnv(dir.path());
  env.push_back("ZEMORA_HOLD_CHECK_UNTIL=" + hold);
  Program first, second;
  start(first, dir, "first", serving(data), env);
  int port = test::startupPagePort(first);
  ASSERT_GT(port, 0) << readText(first.err);
  test::Client c(port);
  test::Resp status = c.get("/api/status");
  EXPECT_EQ(status.status, 503);
  EXPECT_EQ(status.error(), "Checking the shop's data…");

  std::string other = dir / "other";
  start(second, dir, "second", {"--no-window", "--port", std::to_string(port), "--data", other});
  EXPECT_EQ(second.wait(), 0);
  EXPECT_NE(readText(other + "/logs/zemora.log").find("already running on 127.0.0.1:"),
            std::string::npos);
  EXPECT_EQ(readText(first.out).find("is running at"), std::string::npos);

  std::ofstream(hold) << "";
  EXPECT_EQ(test::listeningPort(first), port) << readText(first.err);
  EXPECT_EQ(c.get("/api/status").status, 200);
  EXPECT_TRUE(
      test::waitForText(first.out, "is running at http://127.0.0.1:" + std::to_string(port) + "/"));
  kill(first.pid, SIGINT);
  EXPECT_EQ(first.wait(), 0);
}

// A copy keeps the data folder locked until its exit backup is made; a
// start meanwhile says so on its page and opens once the lock is free.
TEST(Process, ASecondStartWaitsForTheDataFolderAndSaysWhy) {
  TempDir dir;
  std::string data = dir / "data";
  std::filesystem::create_directories(data);
  std::string lockPath = platform::dataLockPath(data);
  // The copy that is still closing, standing in for it here.
  platform::DataLock closing(lockPath);
  ASSERT_TRUE(closing.tryTake());
  Program p;
  start(p, dir, "p", serving(data));
  int port = test::startupPagePort(p);
  ASSERT_GT(port, 0) << readText(p.err);
  test::Client c(port);
  test::Resp status = c.get("/api/status");
  EXPECT_EQ(status.status, 503);
  EXPECT_EQ(status.error(), "Zemora POS is finishing a backup; it will open in a moment.");
  EXPECT_EQ(status.body.value("code", ""), "starting");
  EXPECT_FALSE(std::filesystem::exists(data + "/zemora.db"));
  EXPECT_NE(readText(p.err).find("another copy is still using the data folder"), std::string::npos);

  closing.release();
  EXPECT_EQ(test::listeningPort(p), port) << readText(p.err);
  EXPECT_EQ(c.get("/api/status").status, 200);
  // Now this copy holds the folder, through its exit backup.
  platform::DataLock probe(lockPath);
  EXPECT_FALSE(probe.tryTake());
  kill(p.pid, SIGINT);
  EXPECT_EQ(p.wait(), 0);
  EXPECT_TRUE(probe.tryTake());
}

TEST(Process, BusyPortFallsBackToASystemChosenOne) {
  TempDir dir;
  Squatter squatter;
  std::string data = dir / "data";
  Program p;
  start(p, dir, "p", {"--no-window", "--port", std::to_string(squatter.port), "--data", data});
  int port = test::listeningPort(p);
  ASSERT_GT(port, 0) << readText(p.err);
  EXPECT_NE(port, squatter.port);
  // The line goes to standard error first, then to the log file.
  std::string log = data + "/logs/zemora.log";
  EXPECT_TRUE(test::waitForText(log, "listening on http://127.0.0.1:" + std::to_string(port) + "/",
                                test::kEventBudget))
      << readText(log);
  EXPECT_EQ(readText(log).find("already running"), std::string::npos);
  kill(p.pid, SIGINT);
  EXPECT_EQ(p.wait(), 0);
}

TEST(Process, FatalErrorsExitWithOne) {
  TempDir dir;
  std::ofstream(dir / "afile") << "x";
  Program noFolder, broken;
  start(noFolder, dir, "nofolder", {"--no-window", "--data", dir / "afile/sub"});
  EXPECT_EQ(noFolder.wait(), 1);
  EXPECT_NE(readText(noFolder.err).find("Cannot create the data folder " + (dir / "afile/sub")),
            std::string::npos);

  std::filesystem::create_directories(dir / "broken");
  std::ofstream(dir / "broken/zemora.db") << std::string(8192, 'n');
  start(broken, dir, "broken", serving(dir / "broken"));
  EXPECT_EQ(broken.wait(), 1);
  std::string log = readText(dir / "broken/logs/zemora.log");
  EXPECT_NE(log.find("The shop database could not be opened.\n\nenable WAL: "), std::string::npos)
      << log;
  EXPECT_NE(log.find("Data folder: " + (dir / "broken")), std::string::npos);
}

// The shop's data holds PIN hashes: what the program makes is the owner's
// alone, and a folder the owner made private stays private.
TEST(Process, DataFolderAndFilesArePrivate) {
  TempDir dir;
  ScopedUmask mask(022);
  std::string kept = dir / "kept", shared = dir / "shared";
  ASSERT_EQ(::mkdir(kept.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(shared.c_str(), 0750), 0);
  struct Case {
    std::string data;
    mode_t folder;
  } cases[] = {
      {dir / "new/shop", 0700},  // made here, parents and all
      {kept, 0700},              // the owner's choice, kept
      {shared, 0750},            // never made looser, nor changed
  };
  for (const auto& c : cases) {
    Program p;
    start(p, dir, "p", serving(c.data));
    ASSERT_GT(test::listeningPort(p), 0) << readText(p.err);
    EXPECT_EQ(modeOf(c.data), c.folder) << c.data;
    EXPECT_EQ(modeOf(c.data + "/logs"), 0700u) << c.data;
    for (const char* file : {"logs/zemora.log", "zemora.db", "zemora.db-wal", "zemora.db-shm"})
      EXPECT_EQ(modeOf(c.data + "/" + file), 0600u) << c.data << " " << file;
    kill(p.pid, SIGINT);
    EXPECT_EQ(p.wait(), 0);
  }
}

TEST(Process, LockFileInTheTemporaryFolderRefusesALink) {
  TempDir dir;
  std::string tmp = dir / "tmp";
  std::filesystem::create_directories(tmp);
  std::string lock = tmp + "/ZemoraPOS-Running.lock", victim = dir / "victim";
  ASSERT_EQ(::symlink(victim.c_str(), lock.c_str()), 0);
  // No runtime folder: the lock file falls back to the temporary folder.
  Program p;
  start(p, dir, "p", serving(dir / "data"),
        {"HOME=" + dir.path(), "PATH=/usr/bin:/bin", "TMPDIR=" + tmp});
  ASSERT_GT(test::listeningPort(p), 0) << readText(p.err);
  kill(p.pid, SIGINT);
  EXPECT_EQ(p.wait(), 0);
  EXPECT_FALSE(std::filesystem::exists(victim));
  EXPECT_TRUE(std::filesystem::is_symlink(lock));
}

}  // namespace
}  // namespace zemora
