// A stand-in for the online service, in this process on a loopback port. It
// records every call and can be told to refuse the credential, to answer
// with an error, or to hold a sync answer until the test lets it go.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace zemora::test {

using json = nlohmann::json;

struct ServiceCall {
  std::string method;
  std::string path;
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;
  json sync;  // the parsed body of a sync
};

class FakeService {
 public:
  FakeService();
  ~FakeService();

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<ServiceCall> calls();
  std::vector<ServiceCall> calls(const std::string& path);
  void clear();

  // Every sale id with its status, per epoch, in the order the syncs came.
  std::vector<std::pair<int64_t, std::string>> salesOf(const std::string& epoch);

  // Switches (all default off).
  void refuseKey(bool on);                      // 401 with code "token"
  void failWith(int status, std::string body);  // every call; status 0: off
  void redirectTo(std::string url);             // 302 to `url`; "" off
  void setPhones(int n);
  // The sync handler waits before answering until release() (bounded).
  void holdSyncs(bool on);
  // Waits (bounded) until a held sync has arrived.
  bool waitHeld();
  void release();

  // What GET /v1/online/backups and /v1/online/backups/{id} answer.
  void setBackups(json list);
  void setDownload(std::string body);
  // The last uploaded backup body (gzip).
  std::string uploaded();

 private:
  void answerSwitches(const httplib::Request& req, httplib::Response& res, bool& handled);

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<ServiceCall> calls_;
  bool refuse_ = false;
  std::string redirect_;
  int failStatus_ = 0;
  std::string failBody_;
  int phones_ = 0;
  bool hold_ = false;
  bool held_ = false;
  bool released_ = false;
  json backups_ = json::array();
  std::string download_;
  std::string uploaded_;
};

}  // namespace zemora::test
