#include "api/static_files.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "api/helpers.h"
#include "util/text.h"

namespace zemora {
namespace {

std::string contentType(const std::string& name) {
  static const std::pair<const char*, const char*> types[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".ttf", "font/ttf"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
  };
  for (auto [ext, type] : types) {
    std::string e = ext;
    if (name.size() >= e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0)
      return type;
  }
  return "application/octet-stream";
}

std::string httpDate(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return buf;
}

std::time_t parseHttpDate(const std::string& s) {
  std::tm tm{};
  if (!strptime(s.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm)) return -1;
  return timegm(&tm);
}

bool notModified(const httplib::Request& req, const WebFile& f) {
  if (req.has_header("If-None-Match")) {
    std::string tags = req.get_header_value("If-None-Match");
    return tags.find(f.etag) != std::string::npos || tags == "*";
  }
  if (req.has_header("If-Modified-Since")) {
    std::time_t since = parseHttpDate(req.get_header_value("If-Modified-Since"));
    return since != -1 && f.modified <= since;
  }
  return false;
}

// A whole number of bytes written with digits only.
std::optional<size_t> byteCount(std::string_view s) {
  if (s.empty() || s.size() > 18) return std::nullopt;
  size_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<size_t>(c - '0');
  }
  return v;
}

struct ByteRange {
  enum class Kind { Whole, Part, Unsatisfiable } kind = Kind::Whole;
  size_t first = 0, last = 0;
};

// The one byte range a Range header asks for. Several ranges, or a header
// that cannot be read, get the whole file (as the standard allows), so an
// answer is never larger than the file.
ByteRange askedRange(const httplib::Request& req, const WebFile& f) {
  ByteRange whole;
  if (!req.has_header("Range")) return whole;
  if (req.has_header("If-Range")) {
    std::string v = req.get_header_value("If-Range");
    if (v != f.etag && v != httpDate(f.modified)) return whole;
  }
  std::string h = req.get_header_value("Range");
  if (h.rfind("bytes=", 0) != 0 || h.find(',') != std::string::npos) return whole;
  std::string spec = trim(std::string_view(h).substr(6));
  size_t dash = spec.find('-');
  if (dash == std::string::npos) return whole;
  std::string_view from = std::string_view(spec).substr(0, dash);
  std::string_view to = std::string_view(spec).substr(dash + 1);
  size_t size = f.data.size();
  ByteRange r{ByteRange::Kind::Part, 0, 0};
  if (from.empty()) {
    auto n = byteCount(to);
    if (!n) return whole;
    if (*n == 0 || size == 0) return ByteRange{ByteRange::Kind::Unsatisfiable};
    r.first = size - std::min(*n, size);
    r.last = size - 1;
    return r;
  }
  auto first = byteCount(from);
  auto last = to.empty() ? std::optional<size_t>(SIZE_MAX) : byteCount(to);
  if (!first || !last || *last < *first) return whole;
  if (*first >= size) return ByteRange{ByteRange::Kind::Unsatisfiable};
  r.first = *first;
  r.last = std::min(*last, size - 1);
  return r;
}

// A file asked for under the build tag the current page names for it
// ("/app.js?v=1.4.0-..."): a new build gets a new tag, so the answer under
// this address never changes and the browser may keep it without asking
// again. Asking again costs a round trip per opening and, because the
// browser then takes the answer as new, the compiled script it kept.
// A tag the current page does not name (a page from before an update) is
// answered as before: the browser never keeps this build's file under
// another build's tag, which going back to that build would use again.
bool taggedByPage(const WebFiles& files, const httplib::Request& req, const std::string& name) {
  if (!req.has_param("v")) return false;
  std::string tag = req.get_param_value("v");
  if (tag.empty()) return false;
  auto index = files.open("index.html");
  return index && index->data.find("\"/" + name + "?v=" + tag + "\"") != std::string::npos;
}

}  // namespace

std::string cleanWebPath(const std::string& path) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    std::string seg = path.substr(pos, end - pos);
    if (seg == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!seg.empty() && seg != ".") {
      parts.push_back(seg);
    }
    pos = end + 1;
  }
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

void serveStatic(const WebFiles& files, const httplib::Request& req, httplib::Response& res) {
  if (!allowedHost(req.get_header_value("Host"))) {
    res.status = 403;
    res.set_content("forbidden host", "text/plain; charset=utf-8");
    return;
  }
  if (req.path.find('\0') != std::string::npos || req.path.find('\\') != std::string::npos) {
    res.status = 400;
    res.set_content("bad path", "text/plain; charset=utf-8");
    return;
  }
  if (req.path == "/index.html") {
    res.status = 301;
    res.set_header("Location", "/");
    return;
  }
  std::string name = cleanWebPath(req.path);
  if (name.empty()) name = "index.html";
  auto file = files.open(name);
  if (!file) {
    name = "index.html";
    file = files.open(name);
  }
  // The page never names itself, nor a file it lacks.
  res.set_header("Cache-Control", taggedByPage(files, req, name)
                                      ? "public, max-age=31536000, immutable"
                                      : "no-cache");
  if (!file) {
    res.status = 404;
    res.set_content("404 page not found", "text/plain; charset=utf-8");
    return;
  }
  res.set_header("ETag", file->etag);
  res.set_header("Last-Modified", httpDate(file->modified));
  if (notModified(req, *file)) {
    res.status = 304;
    return;
  }
  res.set_header("Accept-Ranges", "bytes");
  size_t size = file->data.size();
  ByteRange range = askedRange(req, *file);
  switch (range.kind) {
    case ByteRange::Kind::Unsatisfiable:
      res.status = 416;
      res.set_header("Content-Range", "bytes */" + std::to_string(size));
      res.set_content("{\"error\":\"That part of the file does not exist.\"}\n",
                      "application/json; charset=utf-8");
      return;
    case ByteRange::Kind::Part:
      res.status = 206;
      res.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                          std::to_string(range.last) + "/" + std::to_string(size));
      res.set_content(file->data.substr(range.first, range.last - range.first + 1),
                      contentType(name));
      return;
    case ByteRange::Kind::Whole:
      res.status = 200;
      res.set_content(std::move(file->data), contentType(name));
      return;
  }
}

}  // namespace zemora
