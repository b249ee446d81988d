// The program (or a copy of it) started as a process of its own, with an
// environment of the test's choosing and its output kept in files.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace zemora::test {

struct Program {
  pid_t pid = -1;
  std::string out, err;  // files holding standard output and error
  // The exit code; -1 when killed by a signal, -2 when still running after
  // `limit` (it is then killed).
  int wait(std::chrono::seconds limit);
  ~Program();  // kills a program still running
};

// Starts `exe` with `args` and exactly the variables of `env`; standard
// output and error go to `outFile` and `errFile`.
void startProgram(Program& p, const std::string& exe, const std::vector<std::string>& args,
                  const std::vector<std::string>& env, const std::string& outFile,
                  const std::string& errFile);

std::string readText(const std::string& path);

// Waits until the file at `path` holds `text`.
bool waitForText(const std::string& path, const std::string& text, std::chrono::seconds limit);

}  // namespace zemora::test
