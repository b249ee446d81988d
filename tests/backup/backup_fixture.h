// A shop with an admin and a cashier on the real server, and the helpers
// the backup tests share.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "store/clock.h"
#include "store/settings.h"
#include "support/server.h"

namespace zemora::test {

// Gives the backup tests a shop on a test server with an admin and a cashier signed in, along with
// helpers for looking at files directly. Tests act through the clients, then compare the replies
// with the backup folder and the audit log behind them.
inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> out;
  // With the error code a missing folder gives an empty list instead of an exception.
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(folder, ec))
    out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Follows links, and returns 0 when the path cannot be read.
inline unsigned modeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

class BackupTest : public ::testing::Test {
 protected:
  BackupTest()
      : admin(signedIn(server, "kofi", "admin", &adminUser)),
        cashier(signedIn(server, "ama", "sales", &cashierUser)) {
    setSettings(db(), {{"setup_done", "1"}});
  }

  Pool& db() { return server.db(); }
  std::string folder() { return server.dataDir() + "/backups"; }
  std::string pathOf(const std::string& name) { return folder() + "/" + name; }
  int64_t auditCount(const std::string& action) {
    return db().queryInt("SELECT count(*) FROM audit_log WHERE action = ?", {action});
  }
  std::string makeBackup() {
    Resp r = admin.post("/api/backups");
    EXPECT_EQ(r.status, 200) << r.text;
    return r.body.value("name", "");
  }

  // Members are built in this order: the sign-ins need the server running and the user records
  // they fill already constructed.
  TestServer server;
  User adminUser, cashierUser;
  Client admin, cashier;
};

}  // namespace zemora::test
