/*
 * Runs real programs to check that arguments arrive untouched, that a failed start is reported
 * through a message, and that waiting ends at a time limit. runCapture starts, waits and collects
 * output in one call; spawnProcess returns a pid for waitProcessFor. The last test points HOME at
 * a made-up folder to see the fallback path.
 */
#include "platform/spawn.h"
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/wait.h"

using namespace zemora::platform;
using namespace std::chrono_literals;

TEST(Spawn, ArgumentsReachTheProgramUnchanged) {
  // A shell would split or expand these; an argument list must not.
  auto c = runCapture({"printf", "%s|", "a b", "$(id)", "';rm -rf x'"}, zemora::test::kStartBudget);
  ASSERT_TRUE(c.started) << c.err;
  ASSERT_TRUE(c.status);
  EXPECT_EQ(*c.status, 0);
  EXPECT_EQ(c.out, "a b|$(id)|';rm -rf x'|");
}

TEST(Spawn, MissingProgramIsReported) {
  std::string err;
  EXPECT_LT(spawnProcess({"/nonexistent/zemora-no-such-program"}, err), 0);
  EXPECT_FALSE(err.empty());
  EXPECT_FALSE(spawnDetached({}, err));
}

TEST(Spawn, ExitStatusAndTimeLimit) {
  auto quick = runCapture({"sh", "-c", "exit 3"}, zemora::test::kStartBudget);
  ASSERT_TRUE(quick.status);
  EXPECT_EQ(*quick.status, 3);
  // The limit ends long before the ten seconds do, so the program counts as started but has no
  // status.
  auto slow = runCapture({"sleep", "10"}, 200ms);
  EXPECT_TRUE(slow.started);
  EXPECT_FALSE(slow.status);
  std::string err;
  pid_t pid = spawnProcess({"sleep", "0.1"}, err);
  ASSERT_GT(pid, 0);
  auto st = waitProcessFor(pid, zemora::test::kStartBudget);
  ASSERT_TRUE(st);
  EXPECT_EQ(*st, 0);
}

TEST(UserFolder, FallsBackBesideHomeWhenNotSetUp) {
  const char* old = std::getenv("HOME");
  // Copied now because setenv may invalidate the pointer getenv returned.
  std::string saved = old ? old : "";
  setenv("HOME", "/nonexistent-zemora-home", 1);
  unsetenv("XDG_CONFIG_HOME");
  auto dir = zemora::platform::userFolder("DOCUMENTS", "Documents");
  if (old) setenv("HOME", saved.c_str(), 1);
  ASSERT_TRUE(dir);
  EXPECT_EQ(*dir, "/nonexistent-zemora-home/Documents");
}
