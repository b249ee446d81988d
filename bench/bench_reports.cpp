// Reports on a five-year shop: 20,000 products, about 900,000 sales with
// 3,000,000 lines. The program itself is started on that file (with its
// quick check) and asked over loopback; each figure is printed beside its
// goal. The file is made once and kept (default /tmp/zemora-bench-5y), so a
// second run skips the generation.
//
//   cmake -S . -B build -G Ninja -DZEMORA_BENCH=ON && cmake --build build --target bench_reports
//   ./build/bench/bench_reports [--data DIR] [--fresh] [--runs N]
//                               [--sales N --products N] [--check] [--generate-only]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "accounts/session.h"
#include "five_year_shop.h"
#include "store/clock.h"
#include "store/open.h"
#include "support/ports.h"
#include "support/server.h"

extern char** environ;

using namespace zemora;
using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

namespace {

double ms(Steady::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

std::string loadAvg() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

// The resident memory of a process in MiB (VmRSS).
double residentMiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return -1;
}

// The program, started on the shop's data folder.
struct Program {
  pid_t pid = -1;
  int port = 0;  // known once it listens
  std::string out;
  size_t outStart = 0;  // where this run's output begins in `out`

  Program(const std::string& dataDir, const std::string& runDir) : out(runDir + "/program.out") {
    std::error_code ec;
    outStart = std::filesystem::exists(out, ec) ? std::filesystem::file_size(out, ec) : 0;
    // The system chooses the port; calls out stay on this computer.
    std::vector<std::string> argv = {ZEMORA_BIN, "--no-window", "--port", "0", "--data", dataDir};
    std::vector<std::string> env = {"HOME=" + runDir, "PATH=/usr/bin:/bin",
                                    "XDG_RUNTIME_DIR=" + runDir,
                                    std::string("ZEMORA_UPDATE_FEED=") + test::kNobodyListens,
                                    std::string("ZEMORA_ONLINE_URL=") + test::kNobodyListens};
    std::vector<char*> cargv, cenv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (posix_spawn(&pid, ZEMORA_BIN, &fa, nullptr, cargv.data(), cenv.data()) != 0)
      throw std::runtime_error(std::string("cannot start ") + ZEMORA_BIN);
    posix_spawn_file_actions_destroy(&fa);
  }

  // The port from this run's "start-up page on" line, written as soon as
  // the port answers (before the database check); 0 until it is there.
  int listening() {
    std::ifstream in(out, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(outStart));
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::string mark = "start-up page on http://127.0.0.1:";
    size_t at = text.find(mark);
    if (at == std::string::npos || text.find('/', at + mark.size()) == std::string::npos) return 0;
    return std::atoi(text.c_str() + at + mark.size());  // the whole line is there
  }

  // Waits until GET `path` answers 200; false after `limit` or an exit.
  bool waitFor200(const char* path, std::chrono::seconds limit) {
    auto deadline = Steady::now() + limit;
    while (Steady::now() < deadline) {
      if (port == 0) port = listening();
      if (port > 0) {
        httplib::Client c("127.0.0.1", port);
        if (auto r = c.Get(path); r && r->status == 200) return true;
      }
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return false;
      }
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }
  // The first answered ping (the start-up page).
  bool waitForPing() { return waitFor200("/api/ping", 60s); }
  // The shop's data open: GET /api/status answers 200 rather than 503.
  bool waitForData() { return waitFor200("/api/status", 600s); }

  // Ends the program as Ctrl+C does; its exit backup of the whole file is
  // waited for (minutes on a loaded machine), never cut short by a kill.
  bool stop() {
    if (pid <= 0) return true;
    kill(pid, SIGINT);
    int status = 0;
    for (int i = 0; i < 60000; ++i) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return true;
      }
      std::this_thread::sleep_for(10ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    pid = -1;
    return false;
  }
  ~Program() { stop(); }
};

struct Options {
  std::string data = "/tmp/zemora-bench-5y";
  bool fresh = false, check = false, generateOnly = false;
  int runs = 9;
  bench::ShopPlan plan;
};

Options parseArgs(int argc, char** argv) {
  Options a;
  for (int i = 1; i < argc; ++i) {
    std::string k = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error(k + " needs a value");
      return argv[++i];
    };
    if (k == "--data")
      a.data = next();
    else if (k == "--fresh")
      a.fresh = true;
    else if (k == "--check")
      a.check = true;
    else if (k == "--generate-only")
      a.generateOnly = true;
    else if (k == "--runs")
      a.runs = std::max(1, std::stoi(next()));
    else if (k == "--sales")
      a.plan.sales = std::stoll(next());
    else if (k == "--products")
      a.plan.products = std::stoi(next());
    else
      throw std::runtime_error("unknown option " + k);
  }
  return a;
}

// The processor time a process has used so far, in milliseconds.
double cpuMs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // Fields after the command name, which is in brackets: utime is the 14th
  // field of the line, stime the 15th.
  std::istringstream rest(text.substr(text.rfind(')') + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; rest >> field; ++i) {
    if (i == 14) utime = std::stoll(field);
    if (i == 15) {
      stime = std::stoll(field);
      break;
    }
  }
  return (utime + stime) * 1000.0 / sysconf(_SC_CLK_TCK);
}

struct Timing {
  double median = 0, max = 0;
  double cpu = 0;  // the server's processor time per request
  size_t bytes = 0;
};

Timing timeGet(httplib::Client& c, const httplib::Headers& h, const std::string& path, int runs,
               pid_t server) {
  std::vector<double> t;
  size_t bytes = 0;
  double cpu0 = 0;
  for (int i = 0; i <= runs; ++i) {  // the first run warms up and is not counted
    if (i == 1) cpu0 = cpuMs(server);
    auto t0 = Steady::now();
    auto r = c.Get(path, h);
    auto t1 = Steady::now();
    if (!r || r->status != 200)
      throw std::runtime_error("GET " + path + " answered " +
                               (r ? std::to_string(r->status) + " " + r->body : "nothing"));
    bytes = r->body.size();
    if (i > 0) t.push_back(ms(t1 - t0));
  }
  double cpu = (cpuMs(server) - cpu0) / runs;
  std::sort(t.begin(), t.end());
  return {t[t.size() / 2], t.back(), cpu, bytes};
}

void line(const std::string& what, double value, const char* unit, double goal,
          const std::string& detail = "") {
  if (goal > 0)
    std::printf("  %-42s %8.1f %-3s  goal < %4.0f %-3s  %-6s  %s\n", what.c_str(), value, unit,
                goal, unit, value < goal ? "met" : "MISSED", detail.c_str());
  else
    std::printf("  %-42s %8.1f %-3s  %-22s  %s\n", what.c_str(), value, unit, "(no goal)",
                detail.c_str());
}

std::string monthStart(const std::string& day) {
  return day.substr(0, 8) + "01";
}

// The first and last day of the calendar month before `day`'s month.
std::pair<std::string, std::string> previousMonth(const std::string& day) {
  int y = std::stoi(day.substr(0, 4)), m = std::stoi(day.substr(5, 2));
  if (--m == 0) {
    m = 12;
    --y;
  }
  char first[40];
  std::snprintf(first, sizeof first, "%04d-%02d-01", y, m);
  // the day before the first of `day`'s month
  std::string last = first;
  for (std::string d = first; d < monthStart(day); d = nextDay(d)) last = d;
  return {first, last};
}

}  // namespace

int main(int argc, char** argv) {
  Options args;
  try {
    args = parseArgs(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  std::printf("machine: %u cores, load average %s\n", std::thread::hardware_concurrency(),
              loadAvg().c_str());

  bench::ShopFile shop = bench::fiveYearShop(args.data, args.plan, args.fresh);
  // A file kept from before a schema change gets its migrations here, so
  // that the start-up below is timed without them.
  openDB(shop.dbPath)->close();
  Pool db(sqliteURI(shop.dbPath), "PRAGMA busy_timeout=15000;");
  int64_t sales = db.queryInt("SELECT count(*) FROM sales");
  int64_t lines = db.queryInt("SELECT count(*) FROM sale_items");
  std::printf("shop: %s, %lld sales, %lld lines, %lld movements, %lld audit entries, %.0f MiB\n",
              shop.dbPath.c_str(), static_cast<long long>(sales), static_cast<long long>(lines),
              static_cast<long long>(db.queryInt("SELECT count(*) FROM stock_movements")),
              static_cast<long long>(db.queryInt("SELECT count(*) FROM audit_log")),
              std::filesystem::file_size(shop.dbPath) / 1048576.0);
  if (shop.reused)
    std::printf("  reused the file made at %s (--fresh makes a new one)\n", shop.madeAt.c_str());
  else
    std::printf("  generated in %.1f s\n", shop.seconds);
  std::string lastDay = shop.madeAt.substr(0, 10);
  if (lastDay != todayStr())
    std::printf("  note: the data ends on %s, so today's figures are empty\n", lastDay.c_str());

  if (args.check) {
    auto faults = bench::checkShop(shop.dbPath);
    for (const auto& f : faults) std::printf("  FAULT %s\n", f.c_str());
    std::printf("  check: %s\n", faults.empty() ? "every rule holds" : "faults found");
    if (!faults.empty()) return 1;
  }
  if (args.generateOnly) return 0;

  // A session for the owner, as signing in would leave it.
  std::string cookie = std::string(kSessionCookie) + "=" + test::openSession(db, 1);
  db.close();
  httplib::Headers headers = {{"Cookie", cookie}};

  std::string runDir = args.data + "-run";
  std::filesystem::create_directories(runDir);

  // The database check alone, as SQLite runs it on this file.
  auto c0 = Steady::now();
  {
    Pool check(sqliteURI(shop.dbPath), "PRAGMA busy_timeout=15000;");
    check.queryText("PRAGMA quick_check");
    check.close();
  }
  double checkAlone = ms(Steady::now() - c0);

  // Start-up to the first answered ping (the start-up page), to the shop's
  // data open, and closing (SIGINT to the end, the exit backup included),
  // three times each.
  std::vector<double> starts, opens, closes;
  for (int i = 0; i < 3; ++i) {
    auto t0 = Steady::now();
    Program p(args.data, runDir);
    if (!p.waitForPing()) {
      std::fprintf(stderr, "the program did not answer; see %s/program.out\n", runDir.c_str());
      return 1;
    }
    starts.push_back(ms(Steady::now() - t0));
    if (!p.waitForData()) {
      std::fprintf(stderr, "the shop's data did not open; see %s/program.out\n", runDir.c_str());
      return 1;
    }
    opens.push_back(ms(Steady::now() - t0));
    auto s0 = Steady::now();
    if (!p.stop()) {
      std::fprintf(stderr, "the program did not end within 10 minutes\n");
      return 1;
    }
    closes.push_back(ms(Steady::now() - s0));
  }
  for (auto* v : {&starts, &opens, &closes}) std::sort(v->begin(), v->end());

  Program server(args.data, runDir);
  if (!server.waitForPing() || !server.waitForData()) return 1;
  std::this_thread::sleep_for(1s);
  double idleStart = residentMiB(server.pid);

  httplib::Client c("127.0.0.1", server.port);
  c.set_keep_alive(true);
  c.set_read_timeout(60, 0);

  auto [monthFrom, monthTo] = previousMonth(lastDay);
  std::string year = std::to_string(std::stoi(lastDay.substr(0, 4)) - 1);
  std::string yearRange = "from=" + year + "-01-01&to=" + year + "-12-31";
  std::string monthRange = "from=" + monthFrom + "&to=" + monthTo;

  struct Ask {
    std::string what, path;
    double goal;
  };
  std::vector<Ask> asks = {
      {"dashboard", "/api/reports/dashboard", 50},
      {"day summary, today", "/api/reports/day", 50},
      {"summary, one month (" + monthFrom.substr(0, 7) + ")", "/api/reports/summary?" + monthRange,
       50},
      {"products, one month", "/api/reports/products?" + monthRange, 50},
      {"staff, one month", "/api/reports/staff?" + monthRange, 50},
      {"summary, one year (" + year + ")", "/api/reports/summary?" + yearRange, 200},
      {"products, one year", "/api/reports/products?" + yearRange, 200},
      {"staff, one year", "/api/reports/staff?" + yearRange, 200},
      {"monthly, 36 months", "/api/reports/monthly?months=36", 200},
      {"stock list (every product)", "/api/reports/stock", 0},
      {"audit view, one year, text \"Wrong item\"", "/api/audit?" + yearRange + "&q=Wrong%20item",
       0},
      {"alerts", "/api/alerts", 0},
  };
  std::printf(
      "\nover loopback, median of %d runs after one warm-up; beside it the processor time the\n"
      "server spent per request (on a busy machine the wall time waits for a core):\n",
      args.runs);
  for (const Ask& a : asks) {
    Timing t = timeGet(c, headers, a.path, args.runs, server.pid);
    char detail[96];
    std::snprintf(detail, sizeof detail, "(server cpu %5.1f ms, max %6.1f ms, %5zu KiB)", t.cpu,
                  t.max, (t.bytes + 1023) / 1024);
    line(a.what, t.median, "ms", a.goal, detail);
  }
  std::this_thread::sleep_for(2s);
  double idleAfter = residentMiB(server.pid);

  std::printf("\nthe program:\n");
  line("start-up to the first ping (median of 3)", starts[1], "ms", 1000);
  line("start-up to the shop's data open (median of 3)", opens[1], "ms", 0,
       "(the check alone: " + std::to_string(static_cast<int>(checkAlone)) + " ms)");
  line("closing, with the exit backup (median of 3)", closes[1], "ms", 0);
  line("idle resident memory after start-up", idleStart, "MiB", 30);
  line("idle resident memory after the reports", idleAfter, "MiB", 30);
  server.stop();
  std::printf("\nload average at the end: %s\n", loadAvg().c_str());
  return 0;
}
