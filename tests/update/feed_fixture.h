// A feed and download server of the test's own on 127.0.0.1, a maker's key
// pair to sign with, and an App set up to update itself from that feed.
#pragma once

#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "support/server.h"
#include "support/temp_dir.h"
#include "util/ed25519.h"

namespace zemora::test {

// One answer of the feed server.
struct Served {
  int status = 200;
  std::string body;
  std::chrono::milliseconds delay{0};  // before the answer starts
  long cutAt = -1;       // >= 0: announce the whole body, send this many bytes, hang up
  std::string location{};  // sent as the Location header (with a 3xx status)
};

class FeedServer {
 public:
  FeedServer();
  ~FeedServer();
  FeedServer(const FeedServer&) = delete;
  FeedServer& operator=(const FeedServer&) = delete;

  std::string url(const std::string& path) const;
  void serve(const std::string& path, Served answer);
  void serveJSON(const std::string& path, const json& body);
  // How many GETs reached `path`.
  int hits(const std::string& path);

 private:
  httplib::Server svr_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::map<std::string, Served> answers_;
  std::map<std::string, int> hits_;
};

// The maker's key pair.
struct Maker {
  Ed25519Keys keys = ed25519NewKeys();
  std::string publicB64() const { return base64Padded(keys.publicKey); }
  // A base64 signature over any text.
  std::string signText(const std::string& text) const {
    return base64Padded(ed25519Sign(keys.privateKey, text));
  }
  // The feed's "signature" for a feed answer: over its version, size,
  // checksum and feed, one per line after the fixed first line.
  std::string sign(const json& answer) const;
};

// Bytes that pass the file-type check: a real ELF header of this machine
// (this test program's own) followed by `tag`.
std::string programBytes(const std::string& tag);

std::string readAll(const std::string& path);
void writeAll(const std::string& path, const std::string& bytes);

// A test server whose App may replace "zemora-pos" in a folder of its own,
// asking this test's feed, signed with this test's key.
class UpdateFixture {
 public:
  UpdateFixture();

  App& app() { return server.app(); }
  std::string feedURL() const { return feed.url("/feed.json"); }
  // Serves `bytes` at `path` and the signed feed answer for them; gives
  // the answer for further changes.
  json offer(const std::string& version, const std::string& bytes,
             const std::string& path = "/files/zemora-pos");
  void setFeed(const json& answer) { feed.serveJSON("/feed.json", answer); }
  void setAuto(bool on);
  // Waits until no download runs (at most 20 seconds); gives the status.
  json settled();

  TestServer server;
  FeedServer feed;
  Maker maker;
  TempDir bin;
  std::string exe;       // the "running" program
  std::string oldBytes;  // its content
};

}  // namespace zemora::test
