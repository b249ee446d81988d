/*
 * Copies files through gzip in both directions, one chunk at a time, so memory use stays the same
 * however big the database is. Packing leaves the gzip framing to zlib's gz functions, while
 * unpacking drives inflate by hand in order to count the output and stop at a limit. Both write to
 * a file made by createPrivateFile. A failed unpack deletes its target, but a failed pack leaves
 * the partial file to the caller.
 */
#include "online/files.h"

#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/private_files.h"
#include "util/error.h"

namespace zemora {

namespace {

constexpr size_t kChunk = 64 * 1024;

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

File openFile(const std::string& path, const char* mode) {
  File f(std::fopen(path.c_str(), mode));
  if (!f) throw std::runtime_error("could not open " + path);
  return f;
}

// Both sides of these copies are the shop's database: the owner's alone.
File createPrivately(const std::string& path) {
  int fd = platform::createPrivateFile(path);
  // fdopen takes over the descriptor only when it succeeds, so on failure it still has to be
  // closed by hand.
  File f(fd >= 0 ? ::fdopen(fd, "wb") : nullptr);
  if (!f) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("could not create " + path);
  }
  return f;
}

const char* kDamaged = "The online backup arrived damaged. Try again.";

}  // namespace

void gzipFile(const std::string& from, const std::string& to) {
  File in = openFile(from, "rb");
  int fd = platform::createPrivateFile(to);
  gzFile out = fd >= 0 ? gzdopen(fd, "wb") : nullptr;
  if (!out) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("could not create " + to);
  }
  std::vector<char> buf(kChunk);
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), in.get())) > 0) {
    if (gzwrite(out, buf.data(), unsigned(n)) != int(n)) {
      gzclose(out);
      throw std::runtime_error("could not compress into " + to);
    }
  }
  bool readFailed = std::ferror(in.get());
  // gzclose writes out the last compressed data and the gzip trailer, so its result decides
  // whether the file is complete. It runs before either throw, which also closes the descriptor
  // when reading failed.
  int rc = gzclose(out);
  if (readFailed) throw std::runtime_error("could not read " + from);
  if (rc != Z_OK) throw std::runtime_error("could not finish " + to);
}

void gunzipFile(const std::string& from, const std::string& to, uint64_t limit) {
  File in = openFile(from, "rb");
  File out = createPrivately(to);
  // Never returns. The target is closed before it is removed; status 0 throws a plain
  // runtime_error, anything else an ApiError with that status.
  auto fail = [&](int status, const std::string& msg) {
    out.reset();
    std::error_code ec;
    std::filesystem::remove(to, ec);
    if (status) throw ApiError(status, msg);
    throw std::runtime_error(msg);
  };
  z_stream zs{};
  // 16 + MAX_WBITS: gzip only, never plain data passed through.
  if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) fail(0, "could not start unpacking");
  std::unique_ptr<z_stream, decltype(&inflateEnd)> guard(&zs, inflateEnd);
  std::vector<unsigned char> src(kChunk), dst(kChunk);
  uint64_t total = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    size_t n = std::fread(src.data(), 1, src.size(), in.get());
    if (n == 0) {
      if (std::ferror(in.get())) fail(0, "could not read " + from);
      fail(400, kDamaged);  // broke off before the end of the stream
    }
    zs.next_in = src.data();
    zs.avail_in = unsigned(n);
    // Drain the output too: a full output buffer may hide more to come.
    do {
      zs.next_out = dst.data();
      zs.avail_out = unsigned(dst.size());
      rc = inflate(&zs, Z_NO_FLUSH);
      // Z_BUF_ERROR only says that no progress was possible, as when the last round used up the
      // input and filled the output exactly. The inner loop then ends and more input is read.
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) fail(400, kDamaged);
      size_t got = dst.size() - zs.avail_out;
      total += got;
      // Checked before the write, so the target never grows past the limit. With a limit of
      // 100000, a first full chunk of 65536 is written and a second brings the total to 131072,
      // which is refused.
      if (total > limit) fail(400, "The online backup is too large to bring back.");
      if (got && std::fwrite(dst.data(), 1, got, out.get()) != got)
        fail(0, "could not write " + to);
    } while (rc != Z_STREAM_END && (zs.avail_in > 0 || zs.avail_out == 0));
  }
  // fclose frees the stream even when it fails, hence release(): the smart pointer must not close
  // it again.
  if (std::fflush(out.get()) != 0 || std::fclose(out.release()) != 0) {
    std::error_code ec;
    std::filesystem::remove(to, ec);
    throw std::runtime_error("could not write " + to);
  }
}

}  // namespace zemora
