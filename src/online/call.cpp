#include "online/call.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "online/address.h"
#include "platform/private_files.h"
#include "util/error.h"
#include "util/log.h"
#include "util/text.h"
#include "util/version.h"

namespace zemora {

namespace {

constexpr size_t kJsonAnswerLimit = 4u << 20;  // a JSON answer is read up to here
constexpr size_t kErrorAnswerLimit = 64u << 10;

void curlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
  CURL* curl = nullptr;
  long status = 0;
  std::string statusLine;
  std::string text;  // JSON answer or error body, capped
  size_t cap = 0;
  FILE* file = nullptr;  // the 200 answer's target file
  uint64_t fileLimit = 0;
  uint64_t written = 0;
  bool tooLarge = false;
  bool writeFailed = false;
};

long statusOf(Sink& s) {
  if (s.status == 0) curl_easy_getinfo(s.curl, CURLINFO_RESPONSE_CODE, &s.status);
  return s.status;
}

size_t onHeader(char* data, size_t size, size_t n, void* user) {
  auto& s = *static_cast<Sink*>(user);
  std::string line(data, size * n);
  // The last status line wins (a "100 Continue" comes first).
  if (line.rfind("HTTP/", 0) == 0) s.statusLine = trim(line);
  return size * n;
}

size_t onBody(char* data, size_t size, size_t n, void* user) {
  auto& s = *static_cast<Sink*>(user);
  size_t len = size * n;
  if (statusOf(s) == 200 && s.file) {
    if (s.written + len > s.fileLimit) {
      s.tooLarge = true;
      return 0;  // stops the transfer
    }
    if (std::fwrite(data, 1, len, s.file) != len) {
      s.writeFailed = true;
      return 0;
    }
    s.written += len;
    return len;
  }
  size_t room = s.cap > s.text.size() ? s.cap - s.text.size() : 0;
  s.text.append(data, std::min(len, room));
  return len;  // the rest is read and dropped
}

size_t onRead(char* buf, size_t size, size_t n, void* user) {
  FILE* f = static_cast<FILE*>(user);
  size_t got = std::fread(buf, 1, size * n, f);
  if (got == 0 && std::ferror(f)) return CURL_READFUNC_ABORT;
  return got;
}

// "503 Service Unavailable" from "HTTP/1.1 503 Service Unavailable"; HTTP/2
// has no reason phrase, so the number alone is left.
std::string statusText(const Sink& s) {
  std::string line = s.statusLine;
  size_t sp = line.find(' ');
  if (sp != std::string::npos) {
    std::string rest = trim(line.substr(sp + 1));
    if (rest.rfind(std::to_string(s.status), 0) == 0) return rest;
  }
  return std::to_string(s.status);
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

void onlineCall(const std::string& base, const OnlineRequest& r) {
  // The credential only ever goes to the service over TLS (or to a test
  // service on this computer).
  if (!acceptableOnlineBase(base)) throw std::runtime_error("Zemora POS Online is not available.");
  curlOnce();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) throw std::runtime_error("could not start an internet request");
  CURL* c = curl.get();
  std::string url = base + r.path;
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(std::chrono::milliseconds(r.timeout).count()));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 20000L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // Never followed: a redirect would carry the credential elsewhere.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // Proxies come from the usual environment variables (libcurl reads them);
  // this computer itself is never reached through one.
  const char* envNoProxy = std::getenv("no_proxy");
  if (!envNoProxy || !*envNoProxy) envNoProxy = std::getenv("NO_PROXY");
  std::string noProxy = "localhost,127.0.0.1,::1";
  if (envNoProxy && *envNoProxy) noProxy += std::string(",") + envNoProxy;
  curl_easy_setopt(c, CURLOPT_NOPROXY, noProxy.c_str());
  std::string agent = std::string(kJoinedName) + "/" + kVersion;
  curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());

  curl_slist* list = nullptr;
  std::string auth = "Authorization: Bearer " + r.token;
  list = curl_slist_append(list, auth.c_str());
  bool typeGiven = false;
  for (const auto& [k, v] : r.headers)
    if (toLower(k) == "content-type") typeGiven = true;
  if (!typeGiven)
    list = curl_slist_append(list, r.hasBody ? "Content-Type: application/json" : "Content-Type:");
  for (const auto& [k, v] : r.headers) list = curl_slist_append(list, (k + ": " + v).c_str());
  // No "Expect: 100-continue" pause before a large upload.
  list = curl_slist_append(list, "Expect:");
  std::unique_ptr<curl_slist, SlistDeleter> headers(list);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);

  std::unique_ptr<FILE, FileCloser> upload;
  if (r.method == "GET") {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    if (!r.bodyFile.empty()) {
      upload.reset(std::fopen(r.bodyFile.c_str(), "rb"));
      if (!upload) throw std::runtime_error("could not open " + r.bodyFile);
      std::fseek(upload.get(), 0, SEEK_END);
      long size = std::ftell(upload.get());
      std::fseek(upload.get(), 0, SEEK_SET);
      curl_easy_setopt(c, CURLOPT_READFUNCTION, onRead);
      curl_easy_setopt(c, CURLOPT_READDATA, upload.get());
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(size));
    } else {
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, r.body.data());
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(r.body.size()));
    }
    if (r.method != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, r.method.c_str());
  }

  Sink sink;
  sink.curl = c;
  std::unique_ptr<FILE, FileCloser> target;
  if (!r.answerFile.empty()) {
    // The answer may be a copy of the shop's database: the owner's alone.
    int fd = platform::createPrivateFile(r.answerFile);
    if (fd >= 0) {
      target.reset(::fdopen(fd, "wb"));
      if (!target) ::close(fd);
    }
    if (!target) throw std::runtime_error("could not create " + r.answerFile);
    sink.file = target.get();
    sink.fileLimit = r.answerFileLimit;
  }
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &sink);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  // The cap of a body kept in memory depends on the status, known once the
  // head has arrived; the larger one covers both until then.
  sink.cap = kJsonAnswerLimit;

  CURLcode rc = curl_easy_perform(c);
  if (sink.tooLarge) throw ApiError(400, "The online backup is too large to bring back.");
  if (sink.writeFailed) throw std::runtime_error("could not write " + r.answerFile);
  if (rc != CURLE_OK) {
    logLine(strf("online %s: %s", r.path.c_str(), curl_easy_strerror(rc)));
    throw std::runtime_error(kOnlineUnreachable);
  }
  long status = statusOf(sink);
  if (status == 200) {
    if (target && std::fflush(target.get()) != 0)
      throw std::runtime_error("could not write " + r.answerFile);
    if (r.answer) {
      json v = json::parse(sink.text, nullptr, false);
      if (v.is_discarded()) throw std::runtime_error("the Zemora POS server's answer did not read");
      *r.answer = std::move(v);
    }
    return;
  }
  if (sink.text.size() > kErrorAnswerLimit) sink.text.resize(kErrorAnswerLimit);
  json err = json::parse(sink.text, nullptr, false);
  std::string msg, code;
  if (err.is_object()) {
    if (err.contains("error") && err["error"].is_string()) msg = err["error"];
    if (err.contains("code") && err["code"].is_string()) code = err["code"];
  }
  if (msg.empty())
    msg = "The Zemora POS server answered " + statusText(sink) + ". Try again later.";
  throw ApiError(status >= 400 && status <= 499 ? int(status) : 502, msg, "online:" + code);
}

}  // namespace zemora
