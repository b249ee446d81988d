// The program as a process: shutting down leaves an exit backup.
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "backup_fixture.h"
#include "platform/spawn.h"
#include "support/ports.h"
#include "support/temp_dir.h"

namespace zemora::test {
namespace {

using namespace std::chrono_literals;

TEST(ExitBackup, ShutdownMakesOneAndTheScheduleHasNotBegun) {
  TempDir dir;
  std::string data = dir / "data";
  std::string err;
  pid_t pid = platform::spawnProcess(
      {ZEMORA_BIN, "--no-window", "--port", std::to_string(freePort()), "--data", data}, err);
  ASSERT_GT(pid, 0) << err;
  std::string log = data + "/logs/zemora.log";
  auto until = std::chrono::steady_clock::now() + 20s;
  while (readFile(log).find("listening on") == std::string::npos &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(20ms);
  ::kill(pid, SIGINT);
  std::optional<int> status = platform::waitProcessFor(pid, 20s);
  if (!status) {
    ::kill(pid, SIGKILL);
    platform::waitProcessFor(pid, 5s);
  }
  ASSERT_EQ(status, 0) << readFile(log);
  std::vector<std::string> backups = filesIn(data + "/backups");
  ASSERT_EQ(backups.size(), 1u) << readFile(log);
  EXPECT_NE(backups[0].find("-exit.db"), std::string::npos) << backups[0];
  EXPECT_EQ(modeOf(data + "/backups/" + backups[0]), 0600u);
}

}  // namespace
}  // namespace zemora::test
