/*
 * Runs a program as a child process and follows it through its output files and process state.
 * startProgram records the pid and file names in a Program; the port lookups reread standard error
 * until the expected line appears or the child ends. wait collects the exit status and forgets the
 * pid, while a Program destroyed before that kills and reaps its child.
 */
#include "support/program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <regex>

#include "support/ports.h"

namespace zemora::test {

namespace {

bool names(const std::vector<std::string>& env, const std::string& variable) {
  // The "=" makes the whole name count: HOME does not match "HOMEPAGE=x".
  for (const std::string& e : env)
    if (e.rfind(variable + "=", 0) == 0) return true;
  return false;
}

}  // namespace

int Program::wait(std::chrono::seconds limit) {
  if (pid <= 0) return -2;
  int status = 0;
  bool ended = waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  // The child is reaped by now and its pid may be reused; with -1, running() gives false and the
  // destructor signals nobody.
  pid = -1;
  if (!ended) return -2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Program::running() const {
  if (pid <= 0) return false;
  siginfo_t info{};
  // WNOWAIT leaves the exit status for wait(). While the child runs, WNOHANG returns 0 with si_pid
  // still 0.
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
  return info.si_pid == 0;
}

Program::~Program() {
  if (pid > 0) {
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
  }
}

std::vector<std::string> plainEnv(const std::string& home) {
  return {"HOME=" + home, "PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + home};
}

void startProgram(Program& p, const std::string& exe, const std::vector<std::string>& args,
                  const std::vector<std::string>& env, const std::string& outFile,
                  const std::string& errFile) {
  p.out = outFile;
  p.err = errFile;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> argv = {exe};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> envCopy = env;
  if (!names(env, "ZEMORA_UPDATE_FEED"))
    envCopy.push_back(std::string("ZEMORA_UPDATE_FEED=") + kNobodyListens + "/update.json");
  if (!names(env, "ZEMORA_ONLINE_URL"))
    envCopy.push_back(std::string("ZEMORA_ONLINE_URL=") + kNobodyListens);
  std::vector<char*> cargv, cenv;
  // Pointers are taken only once both vectors are complete, as a later push_back could move the
  // strings.
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  for (auto& e : envCopy) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  if (posix_spawn(&p.pid, exe.c_str(), &fa, nullptr, cargv.data(), cenv.data()) != 0) p.pid = -1;
  posix_spawn_file_actions_destroy(&fa);
}

namespace {
int portFromLine(const Program& p, const std::regex& line, std::chrono::seconds budget) {
  int port = 0;
  waitUntil(
      [&] {
        std::smatch m;
        std::string text = readText(p.err);
        if (std::regex_search(text, m, line)) port = std::stoi(m[1]);
        return port > 0 || !p.running();
      },
      budget);
  return port;
}
}  // namespace

int listeningPort(const Program& p, std::chrono::seconds budget) {
  // The closing slash keeps a half-written line from matching, such as "808" of port 8080.
  static const std::regex line("listening on http://127\\.0\\.0\\.1:([0-9]+)/");
  return portFromLine(p, line, budget);
}

int startupPagePort(const Program& p, std::chrono::seconds budget) {
  static const std::regex line("start-up page on http://127\\.0\\.0\\.1:([0-9]+)/");
  return portFromLine(p, line, budget);
}

std::string readText(const std::string& path) {
  // A file that does not exist yet reads as "", so polling may begin before the child has written
  // anything.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool waitForText(const std::string& path, const std::string& text, std::chrono::seconds limit) {
  return waitUntil([&] { return readText(path).find(text) != std::string::npos; }, limit);
}

}  // namespace zemora::test
