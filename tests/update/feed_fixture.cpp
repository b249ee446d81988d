/*
 * Serves prepared answers over HTTP on the loopback address, signs feed answers, and sets up an
 * App that updates itself from there. A test stores answers by path; the server thread copies them
 * out and counts each GET, with one mutex guarding both maps. The fixture's constructor writes the
 * old program and points the updater at it, the feed and the maker's public key. After that
 * offer() publishes a file with a signed answer for it, and settled() waits for a download to end.
 */
#include "feed_fixture.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "store/settings.h"
#include "support/serve_thread.h"
#include "support/wait.h"
#include "update/update.h"
#include "util/crypto.h"

namespace zemora::test {

FeedServer::FeedServer() {
  svr_.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
    Served a;
    {
      // Held only while counting and copying the answer. With the lock kept through the delay
      // below, serve() and hits() would block until a slow answer was done.
      std::lock_guard lock(mu_);
      // Counted before the lookup, so a GET that ends in a 404 counts too.
      ++hits_[req.path];
      auto it = answers_.find(req.path);
      if (it == answers_.end()) {
        res.status = 404;
        return;
      }
      a = it->second;
    }
    if (a.delay.count() > 0) std::this_thread::sleep_for(a.delay);
    res.status = a.status;
    if (!a.location.empty()) res.set_header("Location", a.location);
    if (a.cutAt < 0) {
      res.set_content(a.body, "application/octet-stream");
      return;
    }
    size_t cut = static_cast<size_t>(a.cutAt);
    // Announces the full size but stops early. With cutAt 40 the first call (offset 0) writes 40
    // bytes and returns true, the next (offset 40) returns false. The body is captured by copy
    // because `a` is gone once the handler returns.
    res.set_content_provider(a.body.size(), "application/octet-stream",
                             [body = a.body, cut](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset < cut) sink.write(body.data() + offset, cut - offset);
                               return offset < cut;  // false: the connection is dropped
                             });
  });
  // Bound before the thread starts, so url() knows the port as soon as the constructor is done.
  port_ = svr_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("cannot bind the feed server");
  thread_ = test::serveInBackground(svr_);
}

FeedServer::~FeedServer() {
  // Stop comes before join, or join would wait for a server that goes on listening.
  svr_.stop();
  thread_.join();
}

std::string FeedServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void FeedServer::serve(const std::string& path, Served answer) {
  std::lock_guard lock(mu_);
  answers_[path] = std::move(answer);
}

void FeedServer::serveJSON(const std::string& path, const json& body) {
  serve(path, Served{200, body.dump()});
}

int FeedServer::hits(const std::string& path) {
  std::lock_guard lock(mu_);
  // A path never asked for is entered with 0, which is the right count.
  return hits_[path];
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeAll(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the file is complete on return.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The running program's ELF header (only the head: the test binary is
// large, and the sanitizer build larger still) with a tag of our own.
std::string programBytes(const std::string& tag) {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  std::string head(64, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  return head + tag;
}

std::string Maker::sign(const json& answer) const {
  auto text = [&](const char* key) { return answer.value(key, std::string()); };
  std::string sum = text("sha256");
  for (char& c : sum) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A missing size is signed as 0 and a missing text as an empty line, so the number of lines
  // stays the same. For 1.5.0 with 69 bytes and no feed the lines are: the fixed one, "1.5.0",
  // "69", the checksum, an empty one.
  int64_t size = answer.contains("size") ? answer["size"].get<int64_t>() : 0;
  return signText("zemora-pos-update-v1\n" + text("version") + "\n" + std::to_string(size) + "\n" +
                  sum + "\n" + text("feed") + "\n");
}

UpdateFixture::UpdateFixture() {
  exe = bin / "zemora-pos";
  oldBytes = programBytes("the running build");
  writeAll(exe, oldBytes);
  ::chmod(exe.c_str(), 0755);
  App& a = app();
  a.updater.exePath = exe;
  a.updater.times.firstWait = std::chrono::milliseconds(10);
  // Generous limits, so a busy machine does not fail a test; tests about slowness set shorter
  // ones.
  a.updater.times.feedLimit = kEventBudget;
  a.updater.times.downloadLimit = kEventBudget;
  a.updater.makerKey = maker.keys.publicKey;
  setSettings(*a.ctx.db, json{{"update_feed", feedURL()}, {"auto_update", "0"}});
}

void UpdateFixture::setAuto(bool on) {
  setSettings(*app().ctx.db, json{{"auto_update", on ? "1" : "0"}});
}

json UpdateFixture::offer(const std::string& version, const std::string& bytes,
                          const std::string& path) {
  // The file is in place before the feed names it, so a check in between cannot lead to a 404.
  feed.serve(path, Served{200, bytes});
  std::string sum = sha256Hex(bytes);
  json answer = {{"version", version},
                 {"url", feed.url(path)},
                 {"notes", "What is new in " + version},
                 {"sha256", sum},
                 {"size", bytes.size()}};
  answer["signature"] = maker.sign(answer);
  setFeed(answer);
  return answer;
}

json UpdateFixture::settled() {
  json s;
  waitUntil([&] {
    s = updateStatus(app().updater);
    // No known version (null) counts as settled too, so call this only after the request that
    // starts the download. If the wait runs out, `s` still says "downloading" and the caller's
    // check on the state fails.
    return !s.is_object() || s.value("state", "") != "downloading";
  });
  return s;
}

}  // namespace zemora::test
