// The program as a process: exit codes, the running-copy check, the port
// fallback and shutdown.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/ports.h"
#include "support/temp_dir.h"

extern char** environ;

namespace zemora {
namespace {

using test::TempDir;
using namespace std::chrono_literals;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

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

struct Proc {
  pid_t pid = -1;
  std::string out, err;  // files holding standard output and error
  int wait(std::chrono::seconds limit = 20s) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid, &status, WNOHANG) == pid)
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::this_thread::sleep_for(20ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -2;
  }
};

// The environment a test starts the program with: no display, so messages go
// to standard error instead of a dialog.
std::vector<std::string> plainEnv(const TempDir& dir) {
  return {"HOME=" + dir.path(), "PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + dir.path()};
}

Proc start(const TempDir& dir, const std::string& name, std::vector<std::string> args,
           std::vector<std::string> env = {}) {
  Proc p;
  p.out = dir / (name + ".out");
  p.err = dir / (name + ".err");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, p.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, p.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> argv = {ZEMORA_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  if (env.empty()) env = plainEnv(dir);
  std::vector<char*> cenv;
  for (auto& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  if (posix_spawn(&p.pid, ZEMORA_BIN, &fa, nullptr, cargv.data(), cenv.data()) != 0)
    ADD_FAILURE() << "cannot start " << ZEMORA_BIN;
  posix_spawn_file_actions_destroy(&fa);
  return p;
}

bool waitForLog(const std::string& logPath, const std::string& text,
                std::chrono::seconds limit = 20s) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (readFile(logPath).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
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
  Proc bad = start(dir, "bad", {"--colour=blue"});
  EXPECT_EQ(bad.wait(), 2);
  EXPECT_NE(readFile(bad.err).find("folder for the database and backups"), std::string::npos);
  Proc help = start(dir, "help", {"-help"});
  EXPECT_EQ(help.wait(), 0);
  EXPECT_NE(readFile(help.err).find("-port int"), std::string::npos);
}

TEST(Process, ServesThenShutsDownOnInterrupt) {
  TempDir dir;
  int port = test::freePort();
  std::string data = dir / "shop data";
  Proc p = start(dir, "main", {"--no-window", "--port", std::to_string(port), "--data", data});
  std::string log = data + "/logs/zemora.log";
  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
  ASSERT_TRUE(waitForLog(log, "listening on " + url)) << readFile(p.err);
  EXPECT_NE(readFile(log).find("Zemora POS 1.4.0 starting, data in " + data), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(data + "/zemora.db"));
  EXPECT_TRUE(waitForLog(p.out, "Zemora POS is running at " + url + "\nPress Ctrl+C to stop.\n"));
  kill(p.pid, SIGINT);
  EXPECT_EQ(p.wait(), 0);
  EXPECT_NE(readFile(log).find("shutting down"), std::string::npos);
  // The lock file other software can look for.
  EXPECT_TRUE(std::filesystem::exists(dir / "ZemoraPOS-Running.lock"));
}

TEST(Process, SecondCopyFindsTheFirstAndLeavesTheDatabaseAlone) {
  TempDir dir;
  int port = test::freePort();
  std::string data = dir / "data";
  Proc first = start(dir, "first", {"--no-window", "--port", std::to_string(port), "--data", data});
  ASSERT_TRUE(waitForLog(data + "/logs/zemora.log", "listening on"));
  std::string other = dir / "other";
  Proc second =
      start(dir, "second", {"--no-window", "--port", std::to_string(port), "--data", other});
  EXPECT_EQ(second.wait(), 0);
  std::string log = readFile(other + "/logs/zemora.log");
  EXPECT_NE(log.find("starting, data in " + other), std::string::npos);
  EXPECT_NE(log.find("already running on 127.0.0.1:" + std::to_string(port) + "; opening a window"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(other + "/zemora.db"));
  kill(first.pid, SIGTERM);
  EXPECT_EQ(first.wait(), 0);
}

TEST(Process, BusyPortFallsBackToASystemChosenOne) {
  TempDir dir;
  Squatter squatter;
  std::string data = dir / "data";
  Proc p =
      start(dir, "p", {"--no-window", "--port", std::to_string(squatter.port), "--data", data});
  std::string log = data + "/logs/zemora.log";
  ASSERT_TRUE(waitForLog(log, "listening on http://127.0.0.1:"));
  std::string text = readFile(log);
  EXPECT_EQ(text.find("listening on http://127.0.0.1:" + std::to_string(squatter.port) + "/"),
            std::string::npos);
  EXPECT_EQ(text.find("already running"), std::string::npos);
  kill(p.pid, SIGINT);
  EXPECT_EQ(p.wait(), 0);
}

TEST(Process, FatalErrorsExitWithOne) {
  TempDir dir;
  std::ofstream(dir / "afile") << "x";
  Proc noFolder = start(dir, "nofolder", {"--no-window", "--data", dir / "afile/sub"});
  EXPECT_EQ(noFolder.wait(), 1);
  EXPECT_NE(readFile(noFolder.err).find("Cannot create the data folder " + (dir / "afile/sub")),
            std::string::npos);

  std::filesystem::create_directories(dir / "broken");
  std::ofstream(dir / "broken/zemora.db") << std::string(8192, 'n');
  Proc broken =
      start(dir, "broken",
            {"--no-window", "--port", std::to_string(test::freePort()), "--data", dir / "broken"});
  EXPECT_EQ(broken.wait(), 1);
  std::string log = readFile(dir / "broken/logs/zemora.log");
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
    Proc p = start(dir, "p",
                   {"--no-window", "--port", std::to_string(test::freePort()), "--data", c.data});
    ASSERT_TRUE(waitForLog(c.data + "/logs/zemora.log", "listening on")) << readFile(p.err);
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
  Proc p = start(
      dir, "p", {"--no-window", "--port", std::to_string(test::freePort()), "--data", dir / "data"},
      {"HOME=" + dir.path(), "PATH=/usr/bin:/bin", "TMPDIR=" + tmp});
  ASSERT_TRUE(waitForLog(dir / "data/logs/zemora.log", "listening on")) << readFile(p.err);
  kill(p.pid, SIGINT);
  EXPECT_EQ(p.wait(), 0);
  EXPECT_FALSE(std::filesystem::exists(victim));
  EXPECT_TRUE(std::filesystem::is_symlink(lock));
}

}  // namespace
}  // namespace zemora
