/*
 * Runs a real cupsd as a child process in a temporary folder and plays the network printer it
 * delivers to. The CupsServer constructor writes a configuration for a free port, spawns cupsd and
 * polls until that very process owns the listening socket, moving to another port if it does not.
 * PrinterSocket has a thread that takes one connection at a time, gathers its bytes into a job and
 * queues it under a mutex for nextJob. startDefaultRawQueue joins the two with lpadmin, which
 * needs both addresses and so runs last.
 */
#include "support/cups_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/wait.h"

extern char** environ;

namespace zemora::test {
namespace {

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

// Starts `argv` with standard output and error appended to `logPath`.
pid_t spawn(const std::vector<std::string>& argv, const std::string& logPath) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // File actions run in this order in the child: descriptor 1 must be the log before 2 is made a
  // copy of it. O_APPEND keeps the output of earlier runs that used the same log.
  posix_spawn_file_actions_addopen(&fa, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  // args[0] is used as a path with no PATH search, so callers pass the full path that tool()
  // found.
  int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

// A loopback port nobody listens on right now. Another program may take it
// before cupsd does: see listensOn.
int unusedPort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in `a` is still 0, which makes the kernel pick a free one; getsockname then reads it
  // back.
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

// True when the process `pid` itself holds the socket listening on
// 127.0.0.1:port (not some other program that took the port first).
bool listensOn(pid_t pid, int port) {
  char local[32];
  std::snprintf(local, sizeof local, "0100007F:%04X", port);
  std::ifstream tcp("/proc/net/tcp");
  std::string line, inode;
  std::getline(tcp, line);  // the heading
  while (std::getline(tcp, line)) {
    std::istringstream f(line);
    std::string sl, addr, remote, state, queues, timer, retr, uid, timeout;
    f >> sl >> addr >> remote >> state >> queues >> timer >> retr >> uid >> timeout >> inode;
    if (addr == local && state == "0A") break;  // 0A: listening
    // Cleared after each line that does not match, so an inode left over after the loop belongs to
    // the matching line.
    inode.clear();
  }
  if (inode.empty()) return false;
  std::error_code ec;
  std::string want = "socket:[" + inode + "]";
  // With `ec`, a folder that cannot be opened gives an empty range and the answer false. Links of
  // sockets read like "socket:[12345]", which ties the inode to this process.
  for (const auto& fd :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
    if (std::filesystem::read_symlink(fd.path(), ec).string() == want) return true;
  return false;
}

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

std::string CupsServer::tool(const std::string& name) {
  for (const char* dir : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"}) {
    std::string p = dir + name;
    if (access(p.c_str(), X_OK) == 0) return p;
  }
  return "";
}

CupsServer::CupsServer() {
  const std::string root = dir_.path();
  // Backends run as the scheduler's unprivileged user and read the spool.
  chmod(root.c_str(), 0755);
  for (const char* sub : {"cache", "state", "spool", "tmp"})
    std::filesystem::create_directories(root + "/" + sub);
  std::string cupsd = tool("cupsd");
  if (cupsd.empty()) throw std::runtime_error("cupsd is not installed");
  // A port taken by another program between choosing it and cupsd binding
  // it is given up for another.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (start(cupsd, unusedPort())) return;
    // Still positive when cupsd runs but did not listen in time. It has to be stopped and reaped
    // here, because the destructor does not run for a constructor that throws.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
    }
  }
  throw std::runtime_error("cupsd does not answer: " + readAll(root + "/cupsd.out") + log());
}

bool CupsServer::start(const std::string& cupsd, int port) {
  const std::string root = dir_.path();
  port_ = port;
  // No authentication and an open policy let admin() change queues without a password; the Listen
  // line keeps the scheduler on the loopback.
  writeFile(root + "/cupsd.conf",
            "Listen 127.0.0.1:" + std::to_string(port_) +
                "\n"
                "LogLevel warn\n"
                "WebInterface No\n"
                "Browsing No\n"
                "DefaultAuthType None\n"
                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n"
                "  </Limit>\n</Policy>\n");
  // Each path lies below `root`, so the computer's own CUPS folders and logs are not used.
  writeFile(root + "/cups-files.conf",
            "ServerRoot " + root + "\nCacheDir " + root + "/cache\nStateDir " + root +
                "/state\nRequestRoot " + root + "/spool\nTempDir " + root + "/tmp\nAccessLog " +
                root + "/access_log\nErrorLog " + root + "/error_log\nPageLog " + root +
                "/page_log\nPrintcap " + root + "/printcap\n");
  // With -f cupsd stays in the foreground, so pid_ is the scheduler itself, as listensOn and
  // waitpid need.
  pid_ = spawn({cupsd, "-f", "-c", root + "/cupsd.conf", "-s", root + "/cups-files.conf"},
               root + "/cupsd.out");
  if (pid_ < 0) throw std::runtime_error("cannot start cupsd");
  bool ended = false;
  bool up = waitUntil(
      [&] {
        int status = 0;
        // WNOHANG makes this a poll, but it also reaps a cupsd that has ended. `ended` records
        // that, since the wait stops for either outcome.
        ended = waitpid(pid_, &status, WNOHANG) == pid_;
        return ended || listensOn(pid_, port_);
      },
      kStartBudget);
  // A reaped pid may be given to another process, so it must not be signalled later.
  if (ended) pid_ = -1;
  return up && !ended;
}

CupsServer::~CupsServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    // Blocks until cupsd is gone; dir_ is destroyed only after this body, so the folder outlives
    // the scheduler.
    waitpid(pid_, &status, 0);
  }
}

void CupsServer::useForThisProcess() const {
  setenv("CUPS_SERVER", address().c_str(), 1);
}

int CupsServer::admin(const std::string& program, const std::vector<std::string>& args) const {
  std::string path = tool(program);
  if (path.empty()) return -1;
  // The server address goes before the caller's arguments. The result is -1 when the program is
  // not installed, cannot be started or dies by a signal.
  std::vector<std::string> argv = {path, "-h", address()};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_t pid = spawn(argv, dir_.path() + "/admin.out");
  if (pid < 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string CupsServer::log() const {
  return readAll(dir_.path() + "/error_log") + readAll(dir_.path() + "/admin.out");
}

PrinterSocket::PrinterSocket() {
  // SOCK_CLOEXEC keeps this socket out of the cupsd and lpadmin processes spawned meanwhile.
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 8) != 0)
    throw std::runtime_error("cannot listen for the test printer");
  socklen_t len = sizeof a;
  getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  // Started last, because serve() uses fd_ at once.
  thread_ = std::thread([this] { serve(); });
}

PrinterSocket::~PrinterSocket() {
  {
    // The lock must be released before the join: serve() takes mu_ to read stop_, and would
    // otherwise never finish. The socket is closed only when the thread no longer polls it.
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  thread_.join();
  close(fd_);
}

void PrinterSocket::serve() {
  auto stopping = [this] {
    std::lock_guard lock(mu_);
    return stop_;
  };
  while (!stopping()) {
    pollfd p{fd_, POLLIN, 0};
    // The 100 ms limit is what lets the loop notice stop_ when nobody connects.
    if (poll(&p, 1, 100) <= 0) continue;
    int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) continue;
    // One job: everything until the sender closes its side.
    std::string job;
    char buf[65536];
    int idle = 0;
    while (!stopping() && idle < 300) {  // gives up after 30 s of silence
      pollfd q{c, POLLIN, 0};
      if (poll(&q, 1, 100) <= 0) {
        ++idle;
        continue;
      }
      ssize_t n = recv(c, buf, sizeof buf, 0);
      // 0 means the sender closed, a negative value an error. Either way, what arrived so far is
      // queued as a job, even if it is empty.
      if (n <= 0) break;
      idle = 0;
      job.append(buf, static_cast<size_t>(n));
    }
    close(c);
    // Taken only for the queueing, so nextJob and clear are not held up while a job is still
    // arriving.
    std::lock_guard lock(mu_);
    jobs_.push_back(std::move(job));
    arrived_.notify_all();
  }
}

std::optional<std::string> PrinterSocket::nextJob(std::chrono::seconds wait) {
  std::unique_lock lock(mu_);
  // The condition is checked before waiting, so a job already queued is returned at once.
  if (!arrived_.wait_for(lock, wait, [this] { return !jobs_.empty(); })) return std::nullopt;
  std::string job = std::move(jobs_.front());
  jobs_.pop_front();
  return job;
}

void PrinterSocket::clear() {
  // A job still being received is not affected and is queued afterwards.
  std::lock_guard lock(mu_);
  jobs_.clear();
}

std::string startDefaultRawQueue(CupsServer*& cups, PrinterSocket*& printer, const char* queue) {
  try {
    cups = new CupsServer;
    printer = new PrinterSocket;
  } catch (const std::exception& e) {
    return e.what();
  }
  cups->useForThisProcess();
  // After -p, -E enables the queue and lets it accept jobs; in front of it, it would ask for
  // encryption. The queue has to exist before the second call can make it the default.
  if (cups->admin("lpadmin", {"-p", queue, "-E", "-v", printer->uri()}) != 0 ||
      cups->admin("lpadmin", {"-d", queue}) != 0)
    return "lpadmin failed: " + cups->log();
  return "";
}

}  // namespace zemora::test
