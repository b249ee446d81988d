// A cpp-httplib server of a test, serving on a thread of its own.
#pragma once

#include <httplib.h>

#include <thread>

#include "support/wait.h"

namespace zemora::test {

// Serves `server` (already bound) on a new thread and returns it once the
// server runs: a stop() asked before its loop has begun is not seen, and
// joining the thread would then wait for ever.
inline std::thread serveInBackground(httplib::Server& server) {
  std::thread t([&server] { server.listen_after_bind(); });
  waitUntil([&] { return server.is_running(); });
  return t;
}

}  // namespace zemora::test
