// A server with an admin and a cashier signed in, its Documents folder in
// the test's temporary folder, and a stand-in for the desktop's opener that
// records what it was asked to open.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backup/exports.h"
#include "support/server.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace zemora::test {

namespace fs = std::filesystem;

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class FilesTest : public ::testing::Test {
 protected:
  TestServer server;
  TempDir scratch;
  User adminUser, staffUser;
  Client admin = signedIn(server, "ama", "admin", &adminUser);
  Client staff = signedIn(server, "kofi", "sales", &staffUser);
  std::string opener = scratch / "fake-opener";
  std::string openLog = scratch / "opened.log";

  void SetUp() override {
    // One line per start: the number of arguments, then each argument,
    // separated by the unit separator.
    std::ofstream(opener) << "#!/bin/sh\n"
                             "line=\"$#\"\n"
                             "for a in \"$@\"; do line=\"$line$(printf '\\037')$a\"; done\n"
                             "printf '%s\\n' \"$line\" >> '"
                          << openLog << "'\n";
    fs::permissions(opener, fs::perms::owner_all);
    server.app().folders.opener = opener;
  }

  std::string exports() { return exportsDir(server.app().folders); }

  // Every start of the opener so far, each as its number of arguments
  // followed by the arguments; waits (a bounded while) until `want` starts
  // have been recorded.
  std::vector<std::vector<std::string>> opened(size_t want) {
    std::vector<std::vector<std::string>> runs;
    waitUntil(
        [&] {
          runs.clear();
          std::istringstream log(readFile(openLog));
          for (std::string line; std::getline(log, line);) {
            std::vector<std::string> parts;
            std::string part;
            std::istringstream fields(line);
            while (std::getline(fields, part, '\037')) parts.push_back(part);
            runs.push_back(parts);
          }
          return runs.size() >= want;
        },
        kStartBudget);
    return runs;
  }
};

}  // namespace zemora::test
