// POST /api/system/open: which targets each role may open, what is handed to
// the desktop's opener, and which files are refused.
#include "files/files_fixture.h"
#include "update/updater.h"

namespace zemora::test {
namespace {

using Open = FilesTest;

TEST_F(Open, HandsEachTargetToTheOpenerAsItsOneArgument) {
  fs::create_directories(exports());
  std::ofstream(exports() + "/sales.csv") << "x";
  // A file is answered and opened by its resolved path, while the folder targets keep the path as
  // configured. The two can differ when the temporary folder is itself reached through a link.
  std::string exportsReal = fs::canonical(exports()).string();
  std::string data = server.dataDir();
  struct Case {
    Client* who;
    const char* target;
    std::string path;
    std::string opened;
  } cases[] = {
      {&admin, "data", "", data},
      {&admin, "backups", "", data + "/backups"},
      {&admin, "exports", "", exports()},
      {&staff, "exports", "ignored", exports()},
      {&admin, "file", exports() + "/sales.csv", exportsReal + "/sales.csv"},
      {&staff, "file", exports() + "//./sub/../sales.csv", exportsReal + "/sales.csv"},
  };
  // The opener's log keeps growing across the cases, so each one waits for one more start than the
  // last and looks at the newest. The exact size check also catches a request that starts the
  // opener twice. The leading "1" is the argument count: the exports folder has blanks in its name
  // and would arrive as several arguments if it were split.
  size_t n = 0;
  for (const auto& c : cases) {
    Resp r = c.who->post("/api/system/open", {{"target", c.target}, {"path", c.path}});
    ASSERT_EQ(r.status, 200) << c.target << ": " << r.text;
    EXPECT_EQ(r.body, json({{"path", c.opened}})) << c.target;
    auto runs = opened(++n);
    ASSERT_EQ(runs.size(), n) << c.target;
    EXPECT_EQ(runs.back(), std::vector<std::string>({"1", c.opened})) << c.target;
  }
  EXPECT_TRUE(fs::is_directory(data + "/backups"));
}

TEST_F(Open, TheExportsFolderIsMadeWhenMissing) {
  ASSERT_FALSE(fs::exists(exports()));
  Resp r = staff.post("/api/system/open", {{"target", "exports"}});
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_TRUE(fs::is_directory(exports()));
  EXPECT_EQ(opened(1).size(), 1u);
}

// The role is checked before the name, so staff get the same 403 for "nonsense" as for a real
// admin folder, while an admin gets 400. Names are case-sensitive, and a missing target is treated
// like an empty one.
TEST_F(Open, RefusesWhatTheCallerMayNotOpen) {
  struct Case {
    Client* who;
    json body;
    int status;
    const char* error;
  } cases[] = {
      {&staff, {{"target", "data"}}, 403, "Only an admin can open that folder."},
      {&staff, {{"target", "backups"}}, 403, "Only an admin can open that folder."},
      {&staff, {{"target", "update"}}, 403, "Only an admin can open that folder."},
      {&staff, {{"target", "nonsense"}}, 403, "Only an admin can open that folder."},
      {&admin, {{"target", "update"}}, 400, "There is no new version waiting."},
      {&admin, {{"target", "nonsense"}}, 400, "unknown folder"},
      {&admin, {{"target", ""}}, 400, "unknown folder"},
      {&admin, json::object(), 400, "unknown folder"},
      {&admin, {{"target", "DATA"}}, 400, "unknown folder"},
  };
  for (const auto& c : cases) {
    Resp r = c.who->post("/api/system/open", c.body);
    EXPECT_EQ(r.status, c.status) << c.body.dump();
    EXPECT_EQ(r.error(), c.error) << c.body.dump();
  }
  for (const char* b : {"nope", R"({"target": 1})", R"({"target": "file", "path": []})"}) {
    Resp r = admin.raw("POST", "/api/system/open", b, {{"X-Zemora", "1"}});
    EXPECT_EQ(r.status, 400) << b;
    EXPECT_EQ(r.error().rfind("Invalid request: ", 0), 0u) << b << ": " << r.text;
  }
  Client anonymous(server.port());
  EXPECT_EQ(anonymous.post("/api/system/open", {{"target", "exports"}}).status, 401);
  // A refusal never starts the opener: the one start recorded is this one.
  ASSERT_EQ(admin.post("/api/system/open", {{"target", "data"}}).status, 200);
  // The opener writes its log in its own time, so an empty log right after a refusal would prove
  // little. Waiting for one allowed start gives the check a fixed point: a start logged earlier by
  // a refusal would raise the count above one.
  auto runs = opened(1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], std::vector<std::string>({"1", server.dataDir()}));
}

TEST_F(Open, AWaitingUpdateOpensItsDownloadAddress) {
  {
    // The update is planted directly in the server's state, under its mutex. The inner block
    // releases the lock before the requests go out; a handler needing the same mutex would
    // otherwise wait for this thread while this thread waits for its answer.
    Updater& u = server.app().updater;
    std::lock_guard lock(u.mu);
    u.info = UpdateInfo{"9.9.9", "https://updates.example.com/zemora-pos-9.9.9", "", "", "", 0, ""};
  }
  Resp staffAsk = staff.post("/api/system/open", {{"target", "update"}});
  EXPECT_EQ(staffAsk.status, 403);
  Resp r = admin.post("/api/system/open", {{"target", "update"}});
  ASSERT_EQ(r.status, 200) << r.text;
  // Staff were refused even with an update waiting, and the single recorded start belongs to the
  // admin's request.
  auto runs = opened(1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0],
            std::vector<std::string>({"1", "https://updates.example.com/zemora-pos-9.9.9"}));
}

TEST_F(Open, AFileOutsideTheExportsFolderIsRefusedEvenThroughALink) {
  fs::create_directories(exports());
  std::string db = server.dataDir() + "/zemora.db";
  std::ofstream(exports() + "/inside.csv") << "x";
  // This sibling's name begins with the full name of the exports folder, so comparing paths as
  // plain text without a separator would take x.csv for a file inside.
  fs::create_directories(exports() + "-evil");
  std::ofstream(exports() + "-evil/x.csv") << "x";
  // Links that stay inside the folder by name but lead out of it.
  fs::create_symlink(db, exports() + "/looks-fine.csv");
  fs::create_directory_symlink(server.dataDir(), exports() + "/sub");
  fs::create_directory_symlink(exports(), scratch / "shortcut");
  // The path through sub/.. is refused under either reading: as text it names a Documents folder
  // inside the exports folder, and with the link followed first it names one beside the data
  // folder. The last entry holds a NUL byte, added as a std::string because a literal would end
  // there; cut at that byte, it would name the allowed inside.csv. The exports folder itself and a
  // bare relative name are refused as well.
  std::string refused[] = {
      exports() + "/../../zemora.db",
      exports() + "/looks-fine.csv",
      exports() + "/sub/zemora.db",
      exports() + "/sub/../Documents/Zemora POS Exports/inside.csv",
      exports() + "-evil/x.csv",
      exports(),
      exports() + "/",
      db,
      "inside.csv",
      "",
      exports() + "/inside.csv" + std::string(1, '\0') + "/../../../zemora.db",
  };
  for (const std::string& p : refused) {
    Resp r = staff.post("/api/system/open", {{"target", "file"}, {"path", p}});
    EXPECT_EQ(r.status, 403) << p;
    EXPECT_EQ(r.error(), "That file cannot be opened from here.") << p;
  }
  // A path that leads into the folder through a link outside it may open:
  // what is opened is the file it resolves to.
  Resp r = admin.post("/api/system/open",
                      {{"target", "file"}, {"path", (scratch / "shortcut") + "/inside.csv"}});
  ASSERT_EQ(r.status, 200) << r.text;
  std::string real = fs::canonical(exports() + "/inside.csv").string();
  EXPECT_EQ(r.body["path"], real);
  // A count of one also shows that none of the refused paths above had reached the opener by then.
  auto runs = opened(1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], std::vector<std::string>({"1", real}));
}

TEST_F(Open, AnOpenerThatCannotStartIsAServerErrorNamingThePath) {
  // The start itself fails here, and that must be known before the answer is sent, or the caller
  // would see 200. Only the message up to the path and colon is fixed; the reason after it may
  // vary.
  server.app().folders.opener = scratch / "no-such-opener";
  Resp r = admin.post("/api/system/open", {{"target", "data"}});
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(
      r.error().rfind("Could not complete that: could not open " + server.dataDir() + ": ", 0), 0u)
      << r.text;
}

}  // namespace
}  // namespace zemora::test
