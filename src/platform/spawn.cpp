/*
 * Starts child processes through one helper, spawnWith, and collects their exit in three ways.
 * spawnProcess leaves that to the caller, who uses waitProcessFor; spawnDetached gives it to a
 * thread; runCapture reads the output first and then waits, with one deadline across both steps. A
 * child's exit can be collected just once, so a pid must have a single waiter.
 */
#include "platform/spawn.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace zemora::platform {
namespace {

// The pointers lead into the strings of argv, which must stay alive and unchanged while they are
// used. The closing null marks the end of the list for posix_spawnp.
std::vector<char*> argPointers(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  out.reserve(argv.size() + 1);
  for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// Turns a raw wait status into one number: exit code 3 stays 3, and death by SIGKILL (9) gives
// 137.
int statusOf(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

// Spawns with stdin from /dev/null and, when outFd >= 0, stdout into it.
pid_t spawnWith(const std::vector<std::string>& argv, int outFd, std::string& err) {
  if (argv.empty() || argv[0].empty()) {
    err = "no program named";
    return -1;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  // The copy on descriptor 1 does not inherit close-on-exec, so it stays open in the child while
  // the pipe's own descriptors close.
  if (outFd >= 0) posix_spawn_file_actions_adddup2(&fa, outFd, 1);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The program's threads block the quit signals; the child gets a clean mask.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  // Ignored signals stay ignored across exec, so these go back to their default action.
  sigset_t dfl;
  sigemptyset(&dfl);
  sigaddset(&dfl, SIGPIPE);
  sigaddset(&dfl, SIGINT);
  sigaddset(&dfl, SIGTERM);
  posix_spawnattr_setsigdefault(&attr, &dfl);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  auto args = argPointers(argv);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0].c_str(), &fa, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    err = std::strerror(rc);
    return -1;
  }
  return pid;
}

}  // namespace

pid_t spawnProcess(const std::vector<std::string>& argv, std::string& err) {
  return spawnWith(argv, -1, err);
}

bool spawnDetached(const std::vector<std::string>& argv, std::string& err) {
  pid_t pid = spawnWith(argv, -1, err);
  if (pid < 0) return false;
  std::thread([pid] {
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

// Checks every 20 ms, and at least once even with a limit of 0. Gives -1 when waitpid itself
// fails, for example because the exit was already collected.
std::optional<int> waitProcessFor(pid_t pid, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int st = 0;
    pid_t r = waitpid(pid, &st, WNOHANG);
    if (r == pid) return statusOf(st);
    if (r < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

Captured runCapture(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
  Captured c;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    c.err = std::strerror(errno);
    return c;
  }
  pid_t pid = spawnWith(argv, fds[1], c.err);
  // While this process held the write end, the read loop would never see the end of the output.
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return c;
  }
  c.started = true;
  auto end = std::chrono::steady_clock::now() + limit;
  char buf[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    int r = poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Output beyond the cap is still read but dropped, so that a full pipe does not stall the
    // child.
    if (c.out.size() < (1u << 20)) c.out.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      end - std::chrono::steady_clock::now());
  // The end of output is not yet the exit. With a limit of 3000 ms and output ending after 1200,
  // about 1800 remain for this wait.
  c.status = waitProcessFor(pid, std::max(left, std::chrono::milliseconds(0)));
  if (!c.status) {
    kill(pid, SIGKILL);
    // Collects the killed child; the result is dropped so that status stays empty.
    waitProcessFor(pid, std::chrono::milliseconds(2000));
    c.err = "took too long";
  }
  return c;
}

}  // namespace zemora::platform
