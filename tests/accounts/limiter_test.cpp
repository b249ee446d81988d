// The sign-in throttle, on the clock that tests move.
#include <gtest/gtest.h>

#include "accounts/limiter.h"
#include "store/clock.h"

namespace zemora {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

class Limiter : public ::testing::Test {
 protected:
  void TearDown() override { resetClock(); }
  loginLimiter limiter;
};

TEST_F(Limiter, FifthFailureWithinAMinuteBlocks) {
  for (int i = 0; i < 4; ++i) limiter.fail("7");
  EXPECT_LE(limiter.blocked("7").count(), 0);
  limiter.fail("7");
  auto wait = limiter.blocked("7");
  EXPECT_GT(wait, seconds(59));
  EXPECT_LE(wait, seconds(60));
  EXPECT_LE(limiter.blocked("8").count(), 0);  // each user on its own
}

TEST_F(Limiter, WaitCountsFromTheOldestFailure) {
  limiter.fail("7");
  shiftClock(seconds(30));
  for (int i = 0; i < 4; ++i) limiter.fail("7");
  shiftClock(seconds(20));
  auto wait = limiter.blocked("7");
  EXPECT_GT(wait, seconds(9));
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

}  // namespace
}  // namespace zemora
