/*
 * Opens a file, checks it and hands the response a callback that reads one piece per call. The
 * callbacks share ownership of the descriptor, which is closed when the last owner lets go.
 */
#include "api/file_answer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

namespace zemora {
namespace {

constexpr size_t kReadPiece = 256 * 1024;

struct OpenFile {
  explicit OpenFile(int fd) : fd(fd) {}
  ~OpenFile() { ::close(fd); }
  int fd;
};

}  // namespace

bool sendFile(httplib::Response& res, const std::string& path, const std::string& contentType) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  auto file = std::make_shared<OpenFile>(fd);
  struct stat st {};
  // `file` already owns the descriptor, so this return closes it too.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  res.status = 200;
  res.set_header("Cache-Control", "no-store");
  size_t size = static_cast<size_t>(st.st_size);
  if (size == 0) {
    res.set_content("", contentType);
    return true;
  }
  res.set_content_provider(
      size, contentType,
      [file](size_t offset, size_t length, httplib::DataSink& sink) {
        // The server calls again with a higher offset until `size` bytes are sent: a 600 KiB file
        // can go as 256, 256 and 88 KiB.
        std::vector<char> buf(std::min(length, kReadPiece));
        ssize_t n;
        do {
          n = ::pread(file->fd, buf.data(), buf.size(), static_cast<off_t>(offset));
        } while (n < 0 && errno == EINTR);
        // A file that shrank since it was opened ends the answer short.
        if (n <= 0) return false;
        return sink.write(buf.data(), static_cast<size_t>(n));
      },
      [file](bool) mutable { file.reset(); });
  return true;
}

}  // namespace zemora
