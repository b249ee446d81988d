// Starting other programs: always an argument list, never a shell string.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zemora::platform {

// Starts argv[0] (looked up on PATH when it has no "/") with the given
// arguments and the program's environment; standard input is /dev/null.
// Gives the process id, or -1 with the reason in `err`.
pid_t spawnProcess(const std::vector<std::string>& argv, std::string& err);

// Starts a program and does not wait for it; a background thread collects
// its exit so no zombie is left. False with the reason in `err`.
bool spawnDetached(const std::vector<std::string>& argv, std::string& err);

// Waits up to `limit` for a process started by spawnProcess. Gives its exit
// status (128 + signal number when killed), or nullopt while it still runs.
std::optional<int> waitProcessFor(pid_t pid, std::chrono::milliseconds limit);

struct Captured {
  bool started = false;  // false: could not start, `err` says why
  std::optional<int> status;  // nullopt: killed for running past the limit
  std::string out;            // standard output, at most 1 MiB
  std::string err;
};

// Runs a program to its end and collects its standard output; it is killed
// when it runs past `limit`.
Captured runCapture(const std::vector<std::string>& argv, std::chrono::milliseconds limit);

}  // namespace zemora::platform
