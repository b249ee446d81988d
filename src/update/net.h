// The updater's HTTP side: which addresses it may fetch from, GET through
// libcurl, and short error texts for the user.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zemora {

// A failed exchange: `timeout` when the time limit ran out.
struct NetError {
  bool timeout = false;
  std::string text;
};

// "https" with a host, or "http" only when the host is localhost or a
// loopback address.
bool okDownloadURL(const std::string& url);

// `ref` resolved against `base` (a relative reference becomes absolute);
// nullopt when either does not parse.
std::optional<std::string> resolveURL(const std::string& base, const std::string& ref);

// "the internet is too slow or off" for a timeout; else the text after its
// last ": " (the whole text when there is none).
std::string shortNetErr(const NetError& e);

struct GetResult {
  int status = 0;               // 0 when no answer came
  std::optional<NetError> err;  // transport failure (the body may be cut short)
};

// Gives each piece of the body; returning false stops the transfer.
using BodySink = std::function<bool(std::string_view)>;

// GET `url` with the program's user agent, TLS verification on, the proxy
// from the environment and `limit` for the whole exchange, following at
// most 5 redirects, each only to an address `okDownloadURL` accepts (any
// other is a transport failure). The body goes to `sink` only for a 200
// answer. `cancel`, when given and set, ends the
// transfer early (reported as a transport failure).
GetResult httpGet(const std::string& url, std::chrono::milliseconds limit, const BodySink& sink,
                  const std::atomic<bool>* cancel = nullptr);

}  // namespace zemora
