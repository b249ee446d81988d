#include "platform/interrupt.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

namespace zemora::platform {

void watchInterrupts(std::function<void()> onInterrupt) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set, onInterrupt = std::move(onInterrupt)] {
    while (true) {
      int sig = 0;
      if (sigwait(&set, &sig) == 0) onInterrupt();
    }
  }).detach();
}

}  // namespace zemora::platform
