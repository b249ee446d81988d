/*
 * Reads the shop's credential from its key file and gives back either the token or a text for the
 * staff saying why there is none; it does not throw for a bad file.
 */
#include "online/key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "util/text.h"

namespace zemora {

namespace {

const char* kNoKey = "This computer has no Zemora POS Online key yet. Ask your supplier for one.";
const char* kOpenKey =
    "The Zemora POS Online key can be read by other users of this computer. Make the file "
    "online.key in the data folder private (readable by this account only).";
const char* kBadKey = "The Zemora POS Online key file cannot be read.";

// A key is one short line; anything longer is not a key.
constexpr size_t kMaxKeyBytes = 4096;

}  // namespace

OnlineKey readOnlineKey(const std::string& dataDir) {
  std::string path = (std::filesystem::path(dataDir) / kOnlineKeyFile).string();
  // With O_NOFOLLOW a symbolic link in place of the key file fails to open and is reported as
  // unreadable.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {"", errno == ENOENT ? kNoKey : kBadKey};
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  // Type and mode come from the open descriptor, so they belong to the very file read below.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return {"", kBadKey};
  // One group or other bit is enough to refuse: mode 0600 passes, 0640 does not.
  if (st.st_mode & (S_IRWXG | S_IRWXO)) return {"", kOpenKey};
  std::string text(kMaxKeyBytes + 1, '\0');
  size_t got = 0;
  while (got < text.size()) {
    ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {"", kBadKey};
    if (n == 0) break;
    got += size_t(n);
  }
  if (got > kMaxKeyBytes) return {"", kBadKey};
  text.resize(got);
  std::string line = trim(text.substr(0, text.find('\n')));
  if (line.empty()) return {"", kNoKey};
  // The credential goes into an HTTP header: no control characters.
  for (unsigned char c : line)
    if (c < 0x20 || c == 0x7f) return {"", kBadKey};
  return {line, ""};
}

}  // namespace zemora
