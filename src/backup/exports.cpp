/*
 * Turns a table of texts into a CSV file in the exports folder and audits it. exportCSV checks the
 * JSON body and passes the rows to writeCSV, which builds the whole content in memory, then tries
 * one file name after another until writeNew creates a free one. The audit entry follows only once
 * the file is complete.
 */
#include "backup/exports.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "api/helpers.h"
#include "platform/paths.h"
#include "store/audit.h"
#include "store/context.h"
#include "util/error.h"

namespace zemora {
namespace {

namespace fs = std::filesystem;

// More files of one name than anybody keeps; past it the export fails
// instead of searching on.
constexpr int kMaxSameName = 10000;

[[noreturn]] void badRequest(const std::string& why) {
  throw ApiError(400, "Invalid request: " + why);
}

// A list of texts; a null cell is an empty text.
CsvRow readTexts(const json& list, const char* what) {
  // A missing or null list counts as empty, while numbers and booleans are refused, not converted
  // to text.
  if (list.is_null()) return {};
  if (!list.is_array()) badRequest(std::string(what) + " must be a list of texts");
  CsvRow out;
  out.reserve(list.size());
  for (const json& cell : list) {
    if (cell.is_null()) {
      out.emplace_back();
    } else if (cell.is_string()) {
      out.push_back(cell.get<std::string>());
    } else {
      badRequest(std::string(what) + " must be a list of texts");
    }
  }
  return out;
}

// Creates the file only when no file of that name exists; false when one does.
bool writeNew(const std::string& path, const std::string& content) {
  // O_EXCL makes the existence test and the creation one step, so two exports running at once
  // cannot both take a name, and no existing file is overwritten.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    throw std::runtime_error("write " + path + ": " + std::strerror(errno));
  }
  // Leaves no half-written file behind. The error number is an argument because close and unlink
  // may overwrite errno.
  auto fail = [&](int err) {
    ::close(fd);
    ::unlink(path.c_str());
    throw std::runtime_error("write " + path + ": " + std::strerror(err));
  };
  // Owner reads and writes, others read, whatever the umask says.
  if (::fchmod(fd, 0644) != 0) fail(errno);
  size_t done = 0;
  // One write may take only part of the content, so the loop continues from done. A zero-byte
  // write ends as EIO instead of looping forever.
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(n < 0 ? errno : EIO);
    done += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only at close, so success is not certain before this.
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(path.c_str());
    throw std::runtime_error("write " + path + ": " + std::strerror(err));
  }
  return true;
}

}  // namespace

std::string documentsDir(const Folders& folders) {
  if (!folders.documentsDir.empty()) return folders.documentsDir;
  auto dir = platform::userFolder("DOCUMENTS", "Documents");
  // An empty path would make the exports folder relative to the working directory.
  if (!dir || dir->empty()) throw std::runtime_error("cannot find the Documents folder");
  return *dir;
}

std::string exportsDir(const Folders& folders) {
  return (fs::path(documentsDir(folders)) / kExportsFolderName).string();
}

std::string makeExportsDir(const Folders& folders) {
  std::string dir = exportsDir(folders);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) throw std::runtime_error("create " + dir + ": " + ec.message());
  return dir;
}

json writeCSV(Context& ctx, const Folders& folders, const User* user, const std::string& name,
              const CsvRow& headings, const std::vector<CsvRow>& rows) {
  std::string clean = cleanExportName(name);
  std::string folder = makeExportsDir(folders);
  std::string content = csvFile(headings, rows);
  std::string fileName, path;
  // With "sales.csv" and "sales (2).csv" present, n = 1 and n = 2 find the name taken and n = 3
  // creates "sales (3).csv".
  for (int n = 1;; ++n) {
    if (n > kMaxSameName) throw std::runtime_error("too many files called " + clean + ".csv");
    fileName = n == 1 ? clean + ".csv" : clean + " (" + std::to_string(n) + ").csv";
    path = (fs::path(folder) / fileName).string();
    if (writeNew(path, content)) break;
  }
  withTx(*ctx.db, [&](Tx& tx) {
    audit(tx, user, "export.csv", 0, "",
          {{"file", fileName}, {"rows", static_cast<int64_t>(rows.size())}});
  });
  return {{"path", path}, {"folder", folder}, {"name", fileName}};
}

Reply exportCSV(Context& ctx, Folders& folders, Request& req, const User* user) {
  json body = readJSON(req);
  std::string name = jsonStr(body, "filename");
  CsvRow headings = readTexts(body.value("headers", json()), "headers");
  json list = body.value("rows", json());
  if (!list.is_null() && !list.is_array()) badRequest("rows must be a list of lists of texts");
  std::vector<CsvRow> rows;
  if (list.is_array()) {
    rows.reserve(list.size());
    // A null row becomes an empty record, so the number of rows stays as sent.
    for (const json& row : list) rows.push_back(readTexts(row, "each row"));
  }
  return writeCSV(ctx, folders, user, name, headings, rows);
}

}  // namespace zemora
