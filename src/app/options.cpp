/*
 * Turns the command line into Options and writes the help text, both from the table kSpecs.
 * parseOptions goes through the arguments once, finds each name in the table and reads its value
 * by Kind; the first bad option or request for help ends the pass. When an option is repeated, the
 * later value replaces the earlier one.
 */
#include "app/options.h"

#include "util/text.h"

namespace zemora {
namespace {

enum class Kind { Text, Int, Switch };

struct Spec {
  const char* name;
  Kind kind;
  const char* help;
};

const Spec kSpecs[] = {
    {"data", Kind::Text, "folder for the database and backups"},
    {"no-window", Kind::Switch, "run the server only (open http://127.0.0.1:PORT in a browser)"},
    {"port", Kind::Int, "local port for the app"},
    {"uninstall", Kind::Switch, "remove shortcuts and the installed program (keeps shop data)"},
    {"web", Kind::Text,
     "serve the web app from this folder instead of the built-in copy (development)"},
};

std::optional<bool> parseBool(const std::string& v) {
  if (v == "1" || v == "t" || v == "T" || v == "true" || v == "TRUE" || v == "True") return true;
  if (v == "0" || v == "f" || v == "F" || v == "false" || v == "FALSE" || v == "False")
    return false;
  // Words such as "yes" or "on" end here; nullopt lets the caller report them instead of taking
  // them for false.
  return std::nullopt;
}

}  // namespace

std::string usageText(const std::string& program) {
  std::string out = "Usage of " + program + ":\n";
  for (const Spec& s : kSpecs) {
    out += std::string("  -") + s.name;
    if (s.kind == Kind::Text) out += " string";
    if (s.kind == Kind::Int) out += " int";
    out += std::string("\n    \t") + s.help;
    // Written out by hand, so it has to stay equal to the initial value of Options::port.
    if (s.kind == Kind::Int) out += " (default 47820)";
    out += "\n";
  }
  return out;
}

ParseResult parseOptions(const std::vector<std::string>& args) {
  ParseResult r;
  auto bad = [&](std::string msg) {
    r.outcome = ParseResult::Outcome::Bad;
    r.error = std::move(msg);
    return r;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") break;
    if (arg.size() < 2 || arg[0] != '-') continue;  // not an option
    std::string body = arg.substr(arg[1] == '-' ? 2 : 1);
    if (body.empty() || body[0] == '-' || body[0] == '=') return bad("bad flag syntax: " + arg);
    std::string name = body, value;
    bool hasValue = false;
    // The split is at the first "=", so --data=a=b gives data the value "a=b".
    if (size_t eq = body.find('='); eq != std::string::npos) {
      name = body.substr(0, eq);
      value = body.substr(eq + 1);
      hasValue = true;
    }
    if (name == "h" || name == "help") {
      r.outcome = ParseResult::Outcome::Help;
      return r;
    }
    const Spec* spec = nullptr;
    for (const Spec& s : kSpecs)
      if (name == s.name) spec = &s;
    if (!spec) return bad("flag provided but not defined: -" + name);
    r.options.anyGiven = true;
    if (spec->kind == Kind::Switch) {
      bool on = true;
      // A switch takes a value only after "=": in "--no-window false" the word false is skipped as
      // a plain argument and the switch is on.
      if (hasValue) {
        auto b = parseBool(value);
        if (!b) return bad("invalid boolean value \"" + value + "\" for -" + name);
        on = *b;
      }
      (name == "no-window" ? r.options.noWindow : r.options.uninstall) = on;
      continue;
    }
    if (!hasValue) {
      if (i + 1 >= args.size()) return bad("flag needs an argument: -" + name);
      // Taken as it stands, even with a leading dash: "--data --port" makes "--port" the folder.
      value = args[++i];
    }
    if (spec->kind == Kind::Int) {
      auto n = parseInt64(value);
      if (!n || *n < 0 || *n > 65535)
        return bad("invalid value \"" + value + "\" for flag -" + name);
      r.options.port = static_cast<int>(*n);
    } else if (name == "data") {
      r.options.data = value;
    } else {
      // Any Text option other than data lands here, so a new one in kSpecs needs a branch of its
      // own.
      r.options.web = value;
    }
  }
  return r;
}

}  // namespace zemora
