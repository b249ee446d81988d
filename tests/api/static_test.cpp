// Serving the web client's files.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "api/static_files.h"
#include "api/web_files.h"
#include "support/server.h"

namespace zemora {
namespace {

using test::Client;
using test::Resp;
using test::TempDir;
using test::TestServer;

// Checks the serving of web files at three levels: over HTTP against a running server, through
// serveStatic with a hand-made request, and through the path and folder functions alone. The
// fixture serves the first level; the others need no server, so they can choose the files, links
// and tags themselves. An unknown path is answered with the page and status 200, so a status alone
// does not show that a file was found. The tests therefore compare texts or headers as well.
class StaticFiles : public ::testing::Test {
 protected:
  TestServer server;
  Client client{server.port()};
};

TEST_F(StaticFiles, ClientRoutesLoadThePage) {
  Resp index = client.get("/");
  ASSERT_EQ(index.status, 200);
  EXPECT_EQ(index.header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(index.header("Cache-Control"), "no-cache");
  // The last path looks like a script, yet it gets the page too: a name with an extension is no
  // exception.
  for (const char* path : {"/reports/today", "/till", "/no/such/file.js"}) {
    Resp r = client.get(path);
    EXPECT_EQ(r.status, 200) << path;
    EXPECT_EQ(r.text, index.text) << path;
    EXPECT_EQ(r.header("Cache-Control"), "no-cache") << path;
  }
}

TEST_F(StaticFiles, FilesWithTheirTypes) {
  Resp css = client.get("/styles.css");
  EXPECT_EQ(css.status, 200);
  EXPECT_EQ(css.header("Content-Type"), "text/css; charset=utf-8");
  // Had the style sheet not been found, the page would have come back with 200, so the two texts
  // must differ.
  EXPECT_NE(css.text, client.get("/").text);
  EXPECT_EQ(client.get("/app.js").header("Content-Type"), "text/javascript; charset=utf-8");
  // Dot segments are resolved inside the web files.
  EXPECT_EQ(client.get("/fonts/../styles.css").text, css.text);
}

TEST_F(StaticFiles, IndexHtmlRedirectsToRoot) {
  Resp r = client.get("/index.html");
  EXPECT_EQ(r.status, 301);
  EXPECT_EQ(r.header("Location"), "/");
}

TEST_F(StaticFiles, ConditionalRequestsAndRanges) {
  Resp css = client.get("/styles.css");
  std::string etag = css.header("ETag");
  ASSERT_FALSE(etag.empty());
  EXPECT_EQ(client.get("/styles.css", {{"If-None-Match", etag}}).status, 304);
  EXPECT_EQ(client.get("/styles.css", {{"If-Modified-Since", css.header("Last-Modified")}}).status,
            304);
  Resp part = client.get("/styles.css", {{"Range", "bytes=0-3"}});
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(part.text, css.text.substr(0, 4));
  // Relies on the style sheet being shorter than 1,000,000 bytes; the range then starts past its
  // end.
  EXPECT_EQ(client.get("/styles.css", {{"Range", "bytes=999999-"}}).status, 416);
}

// A few files in memory, with a page that names its script and style sheet
// under one build tag.
struct PageFiles : WebFiles {
  std::optional<WebFile> open(const std::string& name) const override {
    // Static, so it is built on the first call and its strings outlive each call, whatever WebFile
    // keeps of them.
    static const std::map<std::string, std::string> files = {
        {"index.html",
         "<script src=\"/app.js?v=7-abc\"></script><link href=\"/styles.css?v=7-abc\">"},
        {"app.js", "run()"},
        {"styles.css", "p{}"},
        {"fonts/a.ttf", "font"},
    };
    auto it = files.find(name);
    if (it == files.end()) return std::nullopt;
    return WebFile{it->second, 0, "\"" + name + "\""};
  }
};

// Two things must hold for a file to be kept: the page names it, and the tag equals the page's tag
// in full. "7-ab" is a mere beginning of "7-abc" and fails; the font has the right tag but is not
// in the page. "/no/such.js" gets the page itself, which must be asked for again.
TEST(StaticCaching, OnlyTheFilesThePageNamesUnderItsTagAreKept) {
  struct Case {
    const char* path;
    const char* tag;  // nullptr: no tag at all
    bool kept;
  } cases[] = {
      {"/app.js", "7-abc", true},
      {"/styles.css", "7-abc", true},
      // A page from before an update, or a made-up tag: asked again each time,
      // so the old tag is never tied to this build's file.
      {"/app.js", "6-old", false},
      {"/app.js", "7-ab", false},
      {"/app.js", "", false},
      {"/app.js", nullptr, false},
      {"/fonts/a.ttf", "7-abc", false},
      {"/", "7-abc", false},
      {"/no/such.js", "7-abc", false},
  };
  PageFiles files;
  for (const auto& c : cases) {
    httplib::Request req;
    req.path = c.path;
    req.headers.emplace("Host", "127.0.0.1:8000");
    // An empty tag still adds a "v" with no value, while nullptr leaves the parameter out. Both
    // must be refused long caching.
    if (c.tag) req.params.emplace("v", c.tag);
    httplib::Response res;
    serveStatic(files, req, res);
    EXPECT_EQ(res.status, 200) << c.path;
    // 31536000 seconds are 365 days.
    EXPECT_EQ(res.get_header_value("Cache-Control"),
              c.kept ? "public, max-age=31536000, immutable" : "no-cache")
        << c.path << " v=" << (c.tag ? c.tag : "(none)");
  }
}

TEST(CleanWebPath, ResolvesDotsAndSlashes) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"/", ""},
      {"/index.html", "index.html"},
      {"//fonts//a.ttf", "fonts/a.ttf"},
      {"/a/./b", "a/b"},
      {"/a/../b", "b"},
      {"/../../etc/passwd", "etc/passwd"},
      {"/fonts/", "fonts"},
  };
  // A ".." removes the part before it and does nothing at the top, so "/../../etc/passwd" becomes
  // the relative name "etc/passwd". Empty parts vanish, and with them leading, double and trailing
  // slashes.
  for (const auto& c : cases) EXPECT_EQ(cleanWebPath(c.in), c.out) << c.in;
}

TEST(FolderWebFiles, NeverLeavesTheFolder) {
  TempDir dir;
  std::filesystem::create_directories(dir / "site/fonts");
  std::ofstream(dir / "site/index.html") << "<p>page</p>";
  std::ofstream(dir / "site/fonts/f.ttf") << "font";
  std::ofstream(dir / "secret.txt") << "secret";
  std::filesystem::create_symlink(dir / "secret.txt", dir / "site/link.txt");
  auto files = folderWebFiles(dir / "site");
  EXPECT_EQ(files->open("index.html")->data, "<p>page</p>");
  EXPECT_EQ(files->open("fonts/f.ttf")->data, "font");
  // Each name fails for its own reason. An absolute path, for one, replaces the folder when
  // std::filesystem joins the two; link.txt lies inside but points outside; "fonts" is a folder
  // and not a file.
  for (const char* bad : {"../secret.txt", "fonts/../../secret.txt", "/etc/passwd",
                          "fonts\\..\\..\\secret.txt", "link.txt", "fonts", ""}) {
    EXPECT_FALSE(files->open(bad).has_value()) << bad;
  }
  // The length 12 keeps the zero byte and the "x" in the name. A C function would stop at the zero
  // and open index.html.
  EXPECT_FALSE(files->open(std::string("index.html\0x", 12)).has_value());
}

TEST(FolderWebFiles, ALinkedFolderCannotLeadOutside) {
  TempDir dir;
  std::filesystem::create_directories(dir / "site");
  std::filesystem::create_directories(dir / "outside/deeper");
  std::ofstream(dir / "site/index.html") << "page";
  std::ofstream(dir / "outside/secret.txt") << "secret";
  std::ofstream(dir / "outside/deeper/secret.txt") << "secret";
  // The names asked for below hold no "..", so checking the text of a name is not enough: the
  // links must be resolved to see where they lead.
  std::filesystem::create_directory_symlink(dir / "outside", dir / "site/linked");
  std::filesystem::create_directory_symlink("/etc", dir / "site/etc");
  std::filesystem::create_directories(dir / "site/inner");
  std::ofstream(dir / "site/inner/ok.txt") << "ok";
  // Its target lies within the site folder, so refusing all links would be too strict.
  std::filesystem::create_directory_symlink(dir / "site/inner", dir / "site/alias");
  auto files = folderWebFiles(dir / "site");
  for (const char* bad : {"linked/secret.txt", "linked/deeper/secret.txt", "etc/passwd"})
    EXPECT_FALSE(files->open(bad).has_value()) << bad;
  // A link that stays inside the folder still works.
  ASSERT_TRUE(files->open("alias/ok.txt").has_value());
  EXPECT_EQ(files->open("alias/ok.txt")->data, "ok");
  EXPECT_EQ(files->open("index.html")->data, "page");
}

}  // namespace
}  // namespace zemora
