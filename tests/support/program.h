// The program (or a copy of it) started as a process of its own, with an
// environment of the test's choosing and its output kept in files.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/wait.h"

namespace zemora::test {

struct Program {
  pid_t pid = -1;
  std::string out, err;  // files holding standard output and error
  // The exit code; -1 when killed by a signal, -2 when still running after
  // `limit` (it is then killed).
  int wait(std::chrono::seconds limit = kStartBudget);
  // True until it has ended (its exit status is left for wait).
  bool running() const;
  ~Program();  // kills a program still running
};

// A home of its own (also its runtime folder) and the system's PATH; no
// display, so messages go to standard error instead of a dialog.
std::vector<std::string> plainEnv(const std::string& home);

// Starts `exe` with `args` and exactly the variables of `env`, plus an update
// feed and an online service on a loopback port where nobody listens
// (unless `env` names its own), so that the program never looks up or
// contacts anything beyond this computer. Standard output and error go to
// `outFile` and `errFile`.
void startProgram(Program& p, const std::string& exe, const std::vector<std::string>& args,
                  const std::vector<std::string>& env, const std::string& outFile,
                  const std::string& errFile);

// The port a started program serves on, from its "listening on" line (start
// it with "--port 0" to have the system choose one); 0 when it ends or
// `budget` runs out first.
int listeningPort(const Program& p, std::chrono::seconds budget = kStartBudget);
// The same from the earlier "start-up page on" line: the port answers (the
// page, the ping, 503 for data routes) before the shop's data is open.
int startupPagePort(const Program& p, std::chrono::seconds budget = kStartBudget);

std::string readText(const std::string& path);

// Waits until the file at `path` holds `text`.
bool waitForText(const std::string& path, const std::string& text,
                 std::chrono::seconds limit = kStartBudget);

}  // namespace zemora::test
