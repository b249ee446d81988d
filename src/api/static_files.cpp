#include "api/static_files.h"

#include <vector>

#include "api/helpers.h"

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
  res.set_header("Cache-Control", "no-cache");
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
  // The server cuts the asked-for byte range out of the content.
  res.status = req.ranges.empty() ? 200 : 206;
  res.set_content(std::move(file->data), contentType(name));
}

}  // namespace zemora
