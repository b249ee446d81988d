// Termination requests reach the quit handler even when a library has a
// thread of its own that lets signals in.
#include "platform/interrupt.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "support/wait.h"

namespace zemora::platform {
namespace {

TEST(Interrupt, SignalsReachTheHandlerDespiteAForeignThread) {
  // Like the web engine's runtime thread: started first, nothing blocked.
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  std::thread foreign([&] {
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return done; });
  });

  std::atomic<int> calls{0};
  watchInterrupts([&] { calls.fetch_add(1); });
  for (int sig : {SIGTERM, SIGINT, SIGTERM}) {
    int before = calls.load();
    ASSERT_EQ(::kill(::getpid(), sig), 0);
    zemora::test::waitUntil([&] { return calls.load() != before; });
    EXPECT_EQ(calls.load(), before + 1) << "signal " << sig;
  }
  {
    std::lock_guard lock(mu);
    done = true;
  }
  cv.notify_all();
  foreign.join();
}

}  // namespace
}  // namespace zemora::platform
