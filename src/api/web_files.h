// The web client's files: the copy built into the program, or a folder
// (for development).
#pragma once

#include <ctime>
#include <memory>
#include <optional>
#include <string>

namespace zemora {

struct WebFile {
  std::string data;
  std::time_t modified = 0;
  std::string etag;
};

class WebFiles {
 public:
  virtual ~WebFiles() = default;
  // The file at a cleaned relative name ("index.html", "fonts/x.ttf"), or
  // nullopt when there is no such regular file.
  virtual std::optional<WebFile> open(const std::string& name) const = 0;
};

// The files embedded at build time.
std::shared_ptr<const WebFiles> builtInWebFiles();

// Files read from `folder` on every request. Names that could leave the
// folder are refused.
std::shared_ptr<const WebFiles> folderWebFiles(const std::string& folder);

// One embedded file; the build generates the table of them.
struct EmbeddedFile {
  const char* name;
  const unsigned char* data;
  size_t size;
};
const EmbeddedFile* embeddedWebFiles(size_t* count);

}  // namespace zemora
