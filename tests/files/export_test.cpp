// POST /api/export and the exports folder, through the real server.
#include "files/files_fixture.h"

namespace zemora::test {
namespace {

using Export = FilesTest;

TEST_F(Export, WritesExcelReadyCsvAndAnswersWhereItIs) {
  json headers = {"Product", "Note", "Amount"};
  json rows = {
      {"Milo", "Shop, Accra", "-12.50"},
      {"Say \"hi\"", "two\nlines", "=HYPERLINK(\"http://x\")"},
      {" Ama", "GH\xC2\xA2 5.00", "@home"},
      {"\\.", "lone\rcr", "+233 24"},
  };
  Resp r = admin.post("/api/export", {{"filename", "sales"}, {"headers", headers}, {"rows", rows}});
  ASSERT_EQ(r.status, 200) << r.text;
  std::string folder = server.dataDir() + "/Documents/Zemora POS Exports";
  EXPECT_EQ(r.body,
            json({{"path", folder + "/sales.csv"}, {"folder", folder}, {"name", "sales.csv"}}));
  // The whole file is compared byte by byte, so the mark, the CR LF endings and the cell rules are
  // checked together. In the second row, for example, the LF inside the cell has become CR LF, and
  // the formula has its apostrophe inside the quotes with its own quotes doubled.
  EXPECT_EQ(readFile(folder + "/sales.csv"),
            "\xEF\xBB\xBF"
            "Product,Note,Amount\r\n"
            "Milo,\"Shop, Accra\",-12.50\r\n"
            "\"Say \"\"hi\"\"\",\"two\r\nlines\",\"'=HYPERLINK(\"\"http://x\"\")\"\r\n"
            "\" Ama\",GH\xC2\xA2 5.00,'@home\r\n"
            "\"\\.\",\"lonecr\",'+233 24\r\n");
  // The stat call has to succeed before the mode is looked at, as st starts zeroed. The mask
  // leaves out the file type bits: the owner may write, everyone else may only read.
  struct stat st {};
  ASSERT_EQ(::stat((folder + "/sales.csv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// The cases share one folder and depend on their order, since a number is added only when earlier
// cases have used the name. "products.csv" is cleaned to "products" first and so becomes number 3.
// The empty, blank, "." and ".." names all turn into "export" and take the plain name and then 2
// to 4.
TEST_F(Export, TakesTheFirstFreeNameAndCleansIt) {
  struct Case {
    const char* asked;
    const char* name;
  } cases[] = {
      {"products", "products.csv"},
      {"products", "products (2).csv"},
      {"products.csv", "products (3).csv"},
      {"report.csv", "report.csv"},
      {"P&L: March", "P-L- March.csv"},
      {"../../x", "..-..-x.csv"},
      {"", "export.csv"},
      {"   ", "export (2).csv"},
      {".", "export (3).csv"},
      {"..", "export (4).csv"},
      {"***", "-.csv"},
  };
  for (const auto& c : cases) {
    Resp r = staff.post("/api/export",
                        {{"filename", c.asked}, {"headers", {"A"}}, {"rows", json::array()}});
    ASSERT_EQ(r.status, 200) << c.asked << ": " << r.text;
    EXPECT_EQ(r.body["name"], c.name) << c.asked;
    EXPECT_EQ(r.body["path"], exports() + "/" + c.name) << c.asked;
    EXPECT_EQ(readFile(exports() + "/" + c.name),
              "\xEF\xBB\xBF"
              "A\r\n")
        << c.asked;
  }
  // Nothing lands outside the exports folder.
  size_t outside = 0;
  for (const auto& e : fs::directory_iterator(server.dataDir() + "/Documents"))
    if (e.path().filename() != "Zemora POS Exports") ++outside;
  EXPECT_EQ(outside, 0u);
}

TEST_F(Export, ALinkOrFileOfTheChosenNameIsNeverWrittenThrough) {
  // The folder and the link must be there before the request, so that the name is already taken
  // when the export picks one. The link counts as a used name, which gives "list (2).csv", and its
  // target keeps its text. The request has no rows at all and is still accepted.
  fs::create_directories(exports());
  std::string target = scratch / "elsewhere.txt";
  std::ofstream(target) << "keep me";
  fs::create_symlink(target, exports() + "/list.csv");
  Resp r = admin.post("/api/export", {{"filename", "list"}, {"headers", {"A"}}});
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(r.body["name"], "list (2).csv");
  EXPECT_EQ(readFile(target), "keep me");
}

TEST_F(Export, RecordsWhoExportedWhatInTheActivityTrail) {
  // The rows are built with json::array because the JSON library reads a braced list of pairs that
  // each start with a string as an object, and {"1", "2"} is such a pair.
  Resp r = staff.post("/api/export",
                      {{"filename", "stock"},
                       {"headers", {"A", "B"}},
                       {"rows", json::array({json::array({"1", "2"}), json::array({"3", "4"}),
                                             json::array({"5", nullptr})})}});
  ASSERT_EQ(r.status, 200) << r.text;
  json a = server.db().queryMap(
      "SELECT user_id, action, entity, entity_id, details FROM audit_log WHERE action = "
      "'export.csv'");
  EXPECT_EQ(a["user_id"], staffUser.id);
  EXPECT_EQ(a["entity"], nullptr);
  EXPECT_EQ(a["entity_id"], nullptr);
  // The details column holds JSON as text, so it is parsed before comparing, which makes key order
  // and spacing irrelevant. The count of 3 leaves out the heading record.
  EXPECT_EQ(json::parse(a["details"].get<std::string>()),
            json({{"file", "stock.csv"}, {"rows", 3}}));
  // A null cell is accepted and written as an empty one, so the last record is "5," with nothing
  // after the comma.
  EXPECT_EQ(readFile(exports() + "/stock.csv"),
            "\xEF\xBB\xBF"
            "A,B\r\n1,2\r\n3,4\r\n5,\r\n");
}

TEST_F(Export, RefusesBodiesThatAreNotTextsAndWritesNothing) {
  const char* bodies[] = {
      "not json",
      "[]",
      R"({"filename": 5})",
      R"({"headers": "A"})",
      R"({"headers": [1]})",
      R"({"rows": "x"})",
      R"({"rows": ["a"]})",
      R"({"rows": [[1]]})",
      R"({"rows": [["a", {"b": 1}]]})",
      R"({"rows": [["a", ["b"]]]})",
  };
  // The bodies go out through raw because some are not JSON or have the wrong shape on purpose;
  // the header is passed by hand here.
  for (const char* b : bodies) {
    Resp r = admin.raw("POST", "/api/export", b, {{"X-Zemora", "1"}});
    EXPECT_EQ(r.status, 400) << b;
    // rfind with position 0 can only match at the very start, so this is a prefix check; the rest
    // of the message is left open.
    EXPECT_EQ(r.error().rfind("Invalid request: ", 0), 0u) << b << ": " << r.text;
  }
  // The refusal has to come before any work on disk: not even the folder may have been made.
  EXPECT_FALSE(fs::exists(exports()));
  EXPECT_EQ(server.db().queryInt("SELECT count(*) FROM audit_log WHERE action = 'export.csv'"), 0);
}

TEST_F(Export, AnExportsFolderThatCannotBeMadeIsAServerError) {
  std::string blocked = scratch / "not-a-folder";
  std::ofstream(blocked) << "x";
  // A regular file stands where the Documents folder should be, so no folder can be created below
  // it. Unlike missing permissions, this also fails when the tests run as root.
  server.app().folders.documentsDir = blocked;
  Resp r = admin.post("/api/export", {{"filename", "x"}, {"headers", {"A"}}});
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.error().rfind("Could not complete that: ", 0), 0u) << r.text;
  // The trail lists only exports that happened, so a failed one must not leave an entry.
  EXPECT_EQ(server.db().queryInt("SELECT count(*) FROM audit_log WHERE action = 'export.csv'"), 0);
}

TEST_F(Export, NeedsASignedInUser) {
  Client anonymous(server.port());
  Resp r = anonymous.post("/api/export", {{"filename", "x"}, {"headers", {"A"}}});
  EXPECT_EQ(r.status, 401);
  // Asking for the path does not create the folder, so its absence shows that the refused request
  // made none.
  EXPECT_FALSE(fs::exists(exports()));
}

}  // namespace
}  // namespace zemora::test
