#include "backup/open_path.h"

#include <filesystem>
#include <stdexcept>

#include "api/helpers.h"
#include "backup/exports.h"
#include "platform/open_shell.h"
#include "store/context.h"
#include "util/error.h"

namespace zemora {
namespace {

namespace fs = std::filesystem;

// `path` with "." and ".." resolved and every symbolic link of the part that
// exists followed, so that a link inside the exports folder cannot lead out
// of it. "" when it cannot be resolved.
std::string resolved(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return "";
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  if (!ec) p = fs::weakly_canonical(p, ec);
  return ec ? "" : p.string();
}

// The file to open: only a path that resolves to somewhere inside the
// exports folder.
std::string exportedFile(const Folders& folders, const std::string& asked) {
  std::string folder = resolved(exportsDir(folders));
  std::string file = resolved(asked);
  if (folder.empty() || file.size() <= folder.size() + 1 ||
      file.compare(0, folder.size() + 1, folder + "/") != 0)
    throw ApiError(403, "That file cannot be opened from here.");
  return file;
}

std::string backupsDir(const Context& ctx) {
  std::string dir = (fs::path(ctx.dataDir) / "backups").string();
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) throw std::runtime_error("create " + dir + ": " + ec.message());
  return dir;
}

}  // namespace

Reply openPath(Context& ctx, Folders& folders, Request& req, const User* user) {
  json body = readJSON(req);
  std::string target = jsonStr(body, "target");
  std::string asked = jsonStr(body, "path");
  if (!user->IsAdmin() && target != "file" && target != "exports")
    throw ApiError(403, "Only an admin can open that folder.");
  std::string what;
  if (target == "data") {
    what = ctx.dataDir;
  } else if (target == "backups") {
    what = backupsDir(ctx);
  } else if (target == "exports") {
    what = makeExportsDir(folders);
  } else if (target == "file") {
    what = exportedFile(folders, asked);
  } else if (target == "update") {
    auto url = folders.waitingUpdateURL();
    if (!url || url->empty()) throw ApiError(400, "There is no new version waiting.");
    what = *url;
  } else {
    throw ApiError(400, "unknown folder");
  }
  std::string err;
  if (!platform::openInShell(what, err, folders.opener))
    throw std::runtime_error("could not open " + what + ": " + err);
  return json{{"path", what}};
}

}  // namespace zemora
