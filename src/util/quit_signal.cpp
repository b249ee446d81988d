/*
 * Keeps one process-wide quit flag under a mutex; once fired it stays set, and a condition
 * variable wakes the waiters. The quit-watch flag is a separate atomic, read without the lock.
 */
#include "util/quit_signal.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace zemora {
namespace {
std::mutex quitMu;
std::condition_variable quitCv;
bool quitFired = false;
std::atomic<bool> quitWatch{false};
}  // namespace

void requestQuit() {
  {
    std::lock_guard lock(quitMu);
    if (quitFired) return;
    quitFired = true;
  }
  quitCv.notify_all();
}

bool quitRequested() {
  std::lock_guard lock(quitMu);
  return quitFired;
}

bool waitForQuit(std::chrono::milliseconds limit) {
  std::unique_lock lock(quitMu);
  // The flag is tested before sleeping, so a request fired earlier returns at once.
  return quitCv.wait_for(lock, limit, [] { return quitFired; });
}

void setQuitWatch(bool on) {
  quitWatch.store(on);
}
bool quitWatched() {
  return quitWatch.load();
}

void waitForInterrupt() {
  setQuitWatch(true);
  std::unique_lock lock(quitMu);
  quitCv.wait(lock, [] { return quitFired; });
}

}  // namespace zemora
