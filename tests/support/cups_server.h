// A private CUPS scheduler for tests: its own configuration, spool and logs
// in a temporary folder, listening on a loopback port of its own, run in the
// foreground as a child of the test; and a loopback socket that stands in
// for a receipt printer (a raw queue's socket:// device).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "support/wait.h"

namespace zemora::test {

class CupsServer {
 public:
  // The path of a CUPS program (cupsd, lpadmin, ...); "" when not installed.
  static std::string tool(const std::string& name);

  // Starts cupsd and waits until it answers; throws with its log on failure.
  CupsServer();
  ~CupsServer();  // stops it
  CupsServer(const CupsServer&) = delete;
  CupsServer& operator=(const CupsServer&) = delete;

  int port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  // Points libcups in this process at this server (CUPS_SERVER).
  void useForThisProcess() const;
  // Runs an administration program against this server; its exit status.
  int admin(const std::string& program, const std::vector<std::string>& args) const;
  // The scheduler's error log, for failure messages.
  std::string log() const;

 private:
  // Starts cupsd listening on `port`; false when it does not (it is left
  // to the caller to stop).
  bool start(const std::string& cupsd, int port);
  TempDir dir_;
  int port_ = 0;
  pid_t pid_ = -1;
};

// Every connection is one print job; the bytes are kept in arrival order.
class PrinterSocket {
 public:
  PrinterSocket();
  ~PrinterSocket();
  PrinterSocket(const PrinterSocket&) = delete;
  PrinterSocket& operator=(const PrinterSocket&) = delete;

  int port() const { return port_; }
  std::string uri() const { return "socket://127.0.0.1:" + std::to_string(port_); }
  // The bytes of the next job; nullopt when none arrives within `wait`.
  std::optional<std::string> nextJob(std::chrono::seconds wait = kEventBudget);
  // Forgets jobs that arrived but were not taken.
  void clear();

 private:
  void serve();
  int fd_ = -1;
  int port_ = 0;
  bool stop_ = false;
  std::mutex mu_;
  std::condition_variable arrived_;
  std::deque<std::string> jobs_;
  std::thread thread_;
};

// Starts a scheduler and a printer socket, makes `queue` a raw queue on it
// and the default, and points this process at the scheduler. Returns why it
// could not ("" when all is ready); what was started is left in `cups` and
// `printer` for the caller to delete.
std::string startDefaultRawQueue(CupsServer*& cups, PrinterSocket*& printer, const char* queue);

}  // namespace zemora::test
