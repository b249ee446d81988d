#include "platform/interrupt.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace zemora::platform {
namespace {

int wakeFds[2] = {-1, -1};

// Runs on whichever thread takes the signal: only a write to the pipe.
void onSignal(int sig) {
  int saved = errno;
  char c = static_cast<char>(sig);
  ssize_t ignored = ::write(wakeFds[1], &c, 1);
  (void)ignored;
  errno = saved;
}

}  // namespace

// Blocking the signals is not enough on its own: libraries start threads of
// their own before main (the web engine's JavaScript runtime does), and
// such a thread would take the signal with its default action and end the
// process at once. A handler turns the signal into a byte on a pipe, and
// the watcher thread, the one thread of ours that lets the signals in, calls
// `onInterrupt` for each.
void watchInterrupts(std::function<void()> onInterrupt) {
  if (::pipe2(wakeFds, O_CLOEXEC) != 0) return;
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  std::thread([set, onInterrupt = std::move(onInterrupt)] {
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    while (true) {
      char c;
      ssize_t n = ::read(wakeFds[0], &c, 1);
      if (n == 1)
        onInterrupt();
      else if (n < 0 && errno == EINTR)
        continue;
      else
        return;
    }
  }).detach();
}

}  // namespace zemora::platform
