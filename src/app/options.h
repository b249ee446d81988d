// The command line.
#pragma once

#include <string>
#include <vector>

namespace zemora {

struct Options {
  std::string data;
  int port = 47820;
  bool noWindow = false;
  std::string web;
  bool uninstall = false;
  bool anyGiven = false;  // at least one option was on the command line
};

struct ParseResult {
  enum class Outcome { Run, Help, Bad };
  Outcome outcome = Outcome::Run;
  Options options;
  std::string error;  // for Bad
};

// Options take one or two dashes; a value follows after "=" or a blank; a
// switch named alone is turned on.
ParseResult parseOptions(const std::vector<std::string>& args);

// Every option with its help text.
std::string usageText(const std::string& program);

}  // namespace zemora
