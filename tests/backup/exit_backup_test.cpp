// The program as a process: shutting down leaves an exit backup.
#include <gtest/gtest.h>
#include <signal.h>

#include "backup_fixture.h"
#include "support/program.h"
#include "support/temp_dir.h"

namespace zemora::test {
namespace {

TEST(ExitBackup, ShutdownMakesOneAndTheScheduleHasNotBegun) {
  TempDir dir;
  std::string data = dir / "data";
  Program p;
  startProgram(p, ZEMORA_BIN, {"--no-window", "--port", "0", "--data", data},
               plainEnv(dir.path()), dir / "p.out", dir / "p.err");
  ASSERT_GT(p.pid, 0);
  std::string log = data + "/logs/zemora.log";
  // The first scheduled backup comes 20 seconds after the start; the
  // program is stopped as soon as it serves.
  ASSERT_GT(listeningPort(p), 0) << readText(p.err);
  ::kill(p.pid, SIGINT);
  ASSERT_EQ(p.wait(), 0) << readFile(log);
  std::vector<std::string> backups = filesIn(data + "/backups");
  ASSERT_EQ(backups.size(), 1u) << readFile(log);
  EXPECT_NE(backups[0].find("-exit.db"), std::string::npos) << backups[0];
  EXPECT_EQ(modeOf(data + "/backups/" + backups[0]), 0600u);
}

}  // namespace
}  // namespace zemora::test
