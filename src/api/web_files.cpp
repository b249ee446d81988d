/*
 * Looks up web client files by name in one of two sources: a map filled once from the embedded
 * table, or a folder read anew on each call. Both hand back the whole file in memory with an ETag
 * computed from its bytes. The folder source checks the name, then the resolved path, then the
 * opened file, and gives nullopt when a check fails.
 */
#include "api/web_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <sstream>

#include "util/crypto.h"

namespace zemora {
namespace {

// Given a null buffer, realpath allocates the result, which has to be freed here; a path that does
// not exist gives nullopt.
std::optional<std::string> realPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return std::nullopt;
  std::string out = real;
  std::free(real);
  return out;
}

std::string etagOf(const std::string& data) {
  return "\"" + sha256Hex(data).substr(0, 20) + "\"";
}

class BuiltIn : public WebFiles {
 public:
  BuiltIn() {
    // The embedded table carries no times, so all its files share the moment this object was
    // built.
    std::time_t started = std::time(nullptr);
    size_t n = 0;
    const EmbeddedFile* files = embeddedWebFiles(&n);
    for (size_t i = 0; i < n; ++i) {
      WebFile f;
      f.data.assign(reinterpret_cast<const char*>(files[i].data), files[i].size);
      f.modified = started;
      f.etag = etagOf(f.data);
      files_.emplace(files[i].name, std::move(f));
    }
  }
  std::optional<WebFile> open(const std::string& name) const override {
    auto it = files_.find(name);
    if (it == files_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::map<std::string, WebFile> files_;
};

class Folder : public WebFiles {
 public:
  explicit Folder(std::string root) : root_(std::move(root)) {}
  std::optional<WebFile> open(const std::string& name) const override {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos)
      return std::nullopt;
    // Refuse any ".." segment outright.
    std::stringstream parts(name);
    for (std::string seg; std::getline(parts, seg, '/');)
      if (seg == "..") return std::nullopt;
    // A symbolic link in the folder, to a file or to a folder on the way,
    // may point anywhere: only what really lies inside the folder is served.
    auto root = realPath(root_);
    auto real = realPath(root_ + "/" + name);
    if (!root || !real) return std::nullopt;
    // The closing slash keeps a sibling out: with the root /srv/web, the path /srv/web2/x does not
    // start with /srv/web/.
    std::string inside = *root == "/" ? *root : *root + "/";
    if (real->rfind(inside, 0) != 0) return std::nullopt;
    int fd = ::open(real->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    WebFile f;
    struct stat st {};
    // Asked of the open descriptor, so type and time belong to the very file being read; a folder
    // can be opened too but fails here.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buf[65536];
    ssize_t n = 0;
    while (ok && (n = ::read(fd, buf, sizeof buf)) > 0) f.data.append(buf, static_cast<size_t>(n));
    ::close(fd);
    // A read error drops the bytes gathered so far rather than give out a cut file.
    if (!ok || n < 0) return std::nullopt;
    f.modified = st.st_mtime;
    f.etag = etagOf(f.data);
    return f;
  }

 private:
  std::string root_;
};

}  // namespace

std::shared_ptr<const WebFiles> builtInWebFiles() {
  static auto files = std::make_shared<const BuiltIn>();
  return files;
}

std::shared_ptr<const WebFiles> folderWebFiles(const std::string& folder) {
  return std::make_shared<const Folder>(folder);
}

}  // namespace zemora
