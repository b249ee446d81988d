// The sign-in throttle, on the clock that tests move.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "accounts/limiter.h"
#include "store/clock.h"

namespace zemora {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

class Limiter : public ::testing::Test {
 protected:
  void TearDown() override { resetClock(); }
  // The real time since the test began, by which a wait has shrunk (a slow
  // machine may take a while between two calls).
  std::chrono::steady_clock::duration taken() const {
    return std::chrono::steady_clock::now() - began;
  }
  std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
  LoginLimiter limiter;
};

TEST_F(Limiter, FifthFailureWithinAMinuteBlocks) {
  for (int i = 0; i < 4; ++i) limiter.fail("7");
  EXPECT_LE(limiter.blocked("7").count(), 0);
  limiter.fail("7");
  auto wait = limiter.blocked("7");
  EXPECT_GE(wait, seconds(60) - taken());
  EXPECT_LE(wait, seconds(60));
  EXPECT_LE(limiter.blocked("8").count(), 0);  // each user on its own
}

TEST_F(Limiter, WaitCountsFromTheOldestFailure) {
  limiter.fail("7");
  shiftClock(seconds(30));
  for (int i = 0; i < 4; ++i) limiter.fail("7");
  shiftClock(seconds(20));
  auto wait = limiter.blocked("7");
  EXPECT_GE(wait, seconds(10) - taken());
  EXPECT_LE(wait, seconds(10));
  shiftClock(seconds(11));  // the oldest falls out of the window
  EXPECT_LE(limiter.blocked("7").count(), 0);
  limiter.fail("7");  // four again within the minute, plus this one
  EXPECT_GT(limiter.blocked("7"), milliseconds(0));
}

TEST_F(Limiter, FailuresSpreadOverMoreThanAMinuteNeverBlock) {
  for (int i = 0; i < 10; ++i) {
    limiter.fail("7");
    shiftClock(seconds(15));
    EXPECT_LE(limiter.blocked("7").count(), 0) << i;
  }
}

TEST_F(Limiter, ResetForgetsTheFailures) {
  for (int i = 0; i < 5; ++i) limiter.fail("7");
  ASSERT_GT(limiter.blocked("7").count(), 0);
  limiter.reset("7");
  EXPECT_LE(limiter.blocked("7").count(), 0);
  for (int i = 0; i < 4; ++i) limiter.fail("7");
  EXPECT_LE(limiter.blocked("7").count(), 0);
}

TEST_F(Limiter, BeginCountsTheTryBeforeItsCheck) {
  for (int i = 0; i < 5; ++i) EXPECT_LE(limiter.begin("7").count(), 0) << i;
  auto asked = std::chrono::steady_clock::now();
  auto wait = limiter.begin("7");  // the sixth waits and is not counted
  EXPECT_GE(wait, seconds(60) - taken());
  // Asked again: the same wait, less the time gone by since.
  auto again = limiter.blocked("7");
  EXPECT_LE(again, wait);
  EXPECT_GE(again, wait - (std::chrono::steady_clock::now() - asked));
  shiftClock(seconds(61));
  EXPECT_LE(limiter.begin("7").count(), 0);
  limiter.reset("7");  // a right password
  for (int i = 0; i < 5; ++i) EXPECT_LE(limiter.begin("7").count(), 0) << i;
  EXPECT_GT(limiter.begin("7").count(), 0);
}

TEST_F(Limiter, TriesStartedTogetherPassAtMostFive) {
  constexpr int kThreads = 16, kEach = 8;
  std::atomic<int> ready{0}, passed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int i = 0; i < kEach; ++i)
        if (limiter.begin("7").count() <= 0) passed.fetch_add(1);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(passed.load(), 5);
}

}  // namespace
}  // namespace zemora
