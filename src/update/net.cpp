/*
 * Downloads over HTTP with libcurl and decides which addresses may be used. httpGet runs the
 * transfer and hands the body piece by piece to the caller's sink through onBody, while onProgress
 * watches the cancel flag. Redirects are followed by hand, with okDownloadURL applied to each new
 * address. The starting address is not tested here, so that is up to the caller.
 */
#include "update/net.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "util/text.h"
#include "util/version.h"

namespace zemora {

namespace {

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// libcurl allocates the text, so it is copied and then released with curl_free.
std::optional<std::string> urlPart(CURLU* u, CURLUPart part) {
  char* out = nullptr;
  if (curl_url_get(u, part, &out, 0) != CURLUE_OK || !out) return std::nullopt;
  std::string s = out;
  curl_free(out);
  return s;
}

bool isLoopbackHost(std::string host) {
  host = toLower(host);
  if (host == "localhost") return true;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

constexpr int kMaxRedirects = 5;

// Runs once per process even when several threads start a transfer together.
void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Borrowed pointers for the two callbacks; the object lives on httpGet's stack for the length of
// the call.
struct Transfer {
  CURL* curl = nullptr;
  const BodySink* sink = nullptr;
  const std::atomic<bool>* cancel = nullptr;
  bool sinkStopped = false;
};

size_t onBody(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  long status = 0;
  curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
  // Error pages are not read.
  if (status != 200) return size * n;
  // Returning fewer bytes than offered makes libcurl end with a write error. The flag tells
  // httpGet that the sink asked for it.
  if (!(*t->sink)(std::string_view(data, size * n))) {
    t->sinkStopped = true;
    return 0;
  }
  return size * n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  // A nonzero result aborts the transfer, which httpGet reports as the program closing.
  return t->cancel && t->cancel->load() ? 1 : 0;
}

}  // namespace

// Allows https to any host, but plain http just to this computer.
bool okDownloadURL(const std::string& url) {
  UrlHandle u(curl_url(), curl_url_cleanup);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
  auto scheme = urlPart(u.get(), CURLUPART_SCHEME);
  auto host = urlPart(u.get(), CURLUPART_HOST);
  if (!scheme || !host || host->empty()) return false;
  if (*scheme == "https") return true;
  return *scheme == "http" && isLoopbackHost(*host);
}

std::optional<std::string> resolveURL(const std::string& base, const std::string& ref) {
  UrlHandle u(curl_url(), curl_url_cleanup);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return std::nullopt;
  // Setting a second address on a parsed one resolves it as a reference.
  if (curl_url_set(u.get(), CURLUPART_URL, ref.c_str(), 0) != CURLUE_OK) return std::nullopt;
  return urlPart(u.get(), CURLUPART_URL);
}

std::string shortNetErr(const NetError& e) {
  if (e.timeout) return "the internet is too slow or off";
  // Keeps what follows the last colon and space: "get X: too many redirects" becomes "too many
  // redirects".
  size_t at = e.text.rfind(": ");
  return at == std::string::npos ? e.text : e.text.substr(at + 2);
}

// A stop requested by the sink is not an error, and neither is a status such as 404; callers must
// look at status and at what their sink recorded.
GetResult httpGet(const std::string& url, std::chrono::milliseconds limit, const BodySink& sink,
                  const std::atomic<bool>* cancel) {
  globalInit();
  GetResult out;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    out.err = NetError{false, "cannot start a download"};
    return out;
  }
  Transfer t{curl.get(), &sink, cancel};
  char errbuf[CURL_ERROR_SIZE] = {0};
  std::string agent = std::string(kJoinedName) + "/" + kVersion;
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are followed here, one hop at a time, so that every address
  // passes the same rule as the first.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // Timeouts must not rely on signals, since transfers run in threads of a larger program.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  // Progress calls are off by default; without this the cancel flag would never be looked at.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  // The proxy comes from the environment (http_proxy, https_proxy), which
  // libcurl reads by itself; this machine's own addresses never go through
  // one.
  std::string noProxy = "localhost,127.0.0.1,::1";
  for (const char* name : {"no_proxy", "NO_PROXY"})
    if (const char* v = std::getenv(name); v && *v) {
      // The user's list is extended, not replaced, so the loopback entries stay in force.
      noProxy = std::string(v) + "," + noProxy;
      break;
    }
  curl_easy_setopt(c, CURLOPT_NOPROXY, noProxy.c_str());
  // One deadline covers all hops: with a limit of 10 seconds and 4 spent on the first, the second
  // gets 6.
  auto deadline = std::chrono::steady_clock::now() + limit;
  std::string at = url;
  for (int hop = 0;; ++hop) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Has to stop here, because libcurl takes a timeout of 0 as no limit.
    if (left.count() <= 0) {
      out.err = NetError{true, "get " + url + ": the time limit ran out"};
      return out;
    }
    curl_easy_setopt(c, CURLOPT_URL, at.c_str());
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    // Cleared so that a message from an earlier hop is not reported for this one.
    errbuf[0] = '\0';
    CURLcode rc = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    out.status = static_cast<int>(status);
    if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && t.sinkStopped)) {
      std::string text = errbuf[0] ? errbuf : curl_easy_strerror(rc);
      if (rc == CURLE_ABORTED_BY_CALLBACK) text = "the program is closing";
      out.err = NetError{rc == CURLE_OPERATION_TIMEDOUT, "get " + url + ": " + text};
      return out;
    }
    // This text belongs to the curl handle, so it is copied into at before the next transfer.
    char* next = nullptr;
    // A 3xx answer without a target, such as 304, goes back to the caller with its status.
    if (status / 100 != 3 || curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &next) != CURLE_OK ||
        !next)
      return out;
    // hop starts at 0, so five redirects are followed and the sixth is refused.
    if (hop >= kMaxRedirects) {
      out.err = NetError{false, "get " + url + ": too many redirects"};
      return out;
    }
    if (!okDownloadURL(next)) {
      out.err = NetError{false, "get " + url + ": redirected to an address not allowed"};
      return out;
    }
    at = next;
  }
}

}  // namespace zemora
