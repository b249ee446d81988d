// Showing the client: the program's own window on a virtual display, the
// browser fallback when no window can be made, and the developer switch.
#include "desktop/window.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/spawn.h"
#include "support/program.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

namespace fs = std::filesystem;

namespace zemora {
namespace {

using test::TempDir;
using namespace std::chrono_literals;

void writeScript(const std::string& path, const std::string& body) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << "#!/bin/sh\n" << body;
  ::chmod(path.c_str(), 0755);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    out.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return out;
}

TEST(Window, DeveloperSwitchOnlyForExactlyOne) {
  struct Case {
    const char* value;  // nullptr: unset
    bool on;
  } cases[] = {{nullptr, false}, {"1", true},   {"true", false},
               {"0", false},     {" 1", false}, {"", false}};
  const char* saved = std::getenv("ZEMORA_DEBUG");
  std::string keep = saved ? saved : "";
  for (const auto& c : cases) {
    if (c.value)
      ::setenv("ZEMORA_DEBUG", c.value, 1);
    else
      ::unsetenv("ZEMORA_DEBUG");
    EXPECT_EQ(debugSwitchOn(), c.on) << (c.value ? c.value : "(unset)");
  }
  if (saved)
    ::setenv("ZEMORA_DEBUG", keep.c_str(), 1);
  else
    ::unsetenv("ZEMORA_DEBUG");
}

TEST(Window, FindBrowserPrefersPathThenTheFixedOrder) {
  TempDir dir;
  std::string a = dir / "a", b = dir / "b", fixed = dir / "opt";
  writeScript(a + "/google-chrome", "");
  writeScript(b + "/chromium", "");
  writeScript(b + "/microsoft-edge", "");
  writeScript(fixed + "/chrome", "");
  writeScript(fixed + "/msedge", "");
  fs::create_directories(a + "/chromium-browser");  // a folder is not a browser
  std::ofstream(a + "/microsoft-edge") << "not runnable";
  std::vector<std::string> installed = {fixed + "/missing", fixed + "/chrome", fixed + "/msedge"};
  struct Case {
    std::string path;
    std::vector<std::string> installed;
    std::string want;
  } cases[] = {
      // Chromium before Chrome, whichever folder comes first on PATH.
      {a + ":" + b, installed, b + "/chromium"},
      {a, installed, a + "/google-chrome"},
      // A file that may not be run is passed over.
      {a + ":" + b, {}, b + "/chromium"},
      // Nothing on PATH: the usual install paths, in their order.
      {dir / "none", installed, fixed + "/chrome"},
      {"", {fixed + "/msedge", fixed + "/chrome"}, fixed + "/msedge"},
      // Relative PATH entries are never searched.
      {"b", {}, ""},
      {"", {}, ""},
  };
  fs::path before = fs::current_path();
  fs::current_path(dir.path());
  for (const auto& c : cases)
    EXPECT_EQ(findBrowserIn(c.path, browserNames(), c.installed), c.want) << c.path;
  fs::current_path(before);
}

TEST(Window, AppModeArguments) {
  EXPECT_EQ(appModeArgs("/usr/bin/chromium", "http://127.0.0.1:47820/", "/home/ama/shop data"),
            (std::vector<std::string>{"/usr/bin/chromium", "--app=http://127.0.0.1:47820/",
                                      "--user-data-dir=/home/ama/shop data/browser",
                                      "--no-first-run", "--no-default-browser-check",
                                      "--start-maximized", "--disable-features=Translate"}));
}

// A home, a data folder and stand-ins for the browser and xdg-open that
// write down how they were started.
struct Desk {
  TempDir dir;
  std::string data = dir / "shop data";
  std::string bin = dir / "bin";
  std::string log = data + "/logs/zemora.log";
  std::string url;  // the address the program serves, once it listens

  // A browser that ends at once hands its window to one already open; one
  // that `staysUp` is the app window: it outlives the hand-over time and
  // then stays until the test lets it close.
  explicit Desk(bool browserStaysUp = false) {
    std::string browser = "printf '%s\\n' \"$@\" > \"$HOME/browser.args\"\n";
    if (browserStaysUp)
      browser += "sleep " + std::to_string(kHandOverTime.count() + 1) +
                 "\nwhile [ ! -e \"$HOME/close-browser\" ]; do sleep 0.1; done\n";
    writeScript(bin + "/chromium", browser);
    writeScript(bin + "/xdg-open", "printf '%s\\n' \"$@\" > \"$HOME/xdg-open.args\"\n");
    fs::create_directories(dir / "run");
    ::chmod((dir / "run").c_str(), 0700);
    // In the sanitizer build, the leak check looks at the program's own
    // allocations, not at what the toolkit and the web engine keep to the end.
    // The loader's and OpenSSL's entries serve a program with a window (below).
    std::ofstream(dir / "lsan.supp") << "leak:libgtk-3.so\nleak:libgdk-3.so\nleak:libwebkit2gtk\n"
                                        "leak:libjavascriptcoregtk\nleak:libglib-2.0.so\n"
                                        "leak:libgobject-2.0.so\nleak:libgio-2.0.so\n"
                                        "leak:libfontconfig.so\nleak:libX11.so\n"
                                        "leak:libpango\nleak:libcairo.so\nleak:libatk\n"
                                        "leak:libdbus-1.so\nleak:add_to_global_resize\n"
                                        "leak:_dl_resize_dtv\nleak:libcrypto.so\n";
  }
  std::vector<std::string> env(const std::string& display = "") const {
    // The leak check cannot read the thread-local blocks of the web engine's
    // libraries, opened while the program runs (its tracer crashes on them),
    // so it leaves thread-local storage out where a window opens; what only
    // that storage holds (the loader's tables, OpenSSL's per-thread state)
    // would then show as leaked.
    std::string lsan = display.empty() ? "" : "use_tls=0:";
    std::vector<std::string> e = {"HOME=" + dir.path(),
                                  "PATH=" + bin + ":/usr/bin:/bin",
                                  "XDG_RUNTIME_DIR=" + dir / "run",
                                  "XDG_DATA_HOME=" + dir / "share",
                                  "XDG_CONFIG_HOME=" + dir / "config",
                                  "XDG_CACHE_HOME=" + dir / "cache",
                                  "LSAN_OPTIONS=" + lsan + "suppressions=" + dir / "lsan.supp"};
    if (!display.empty()) e.push_back("DISPLAY=" + display);
    return e;
  }
  // Starts the program on `port` (0: the system chooses) with this data folder.
  void start(test::Program& p, const std::string& name, const std::string& display = "",
             int port = 0) {
    test::startProgram(p, ZEMORA_BIN, {"--port", std::to_string(port), "--data", data},
                       env(display), dir / (name + ".out"), dir / (name + ".err"));
  }
  // Waits until `p` listens and notes its address; false when it never does.
  bool served(const test::Program& p) {
    int port = test::listeningPort(p);
    if (port > 0) url = "http://127.0.0.1:" + std::to_string(port) + "/";
    return port > 0;
  }
};

const std::string kNotice =
    "Zemora POS: Zemora POS is open in your web browser.\n\nKeep this message open while you "
    "work. Click OK only when you want to close Zemora POS.\n";

std::vector<std::string> wantedBrowserArgs(const Desk& d) {
  return {"--app=" + d.url,    "--user-data-dir=" + d.data + "/browser",
          "--no-first-run",    "--no-default-browser-check",
          "--start-maximized", "--disable-features=Translate"};
}

// No display: no window can be made, so the browser gets the client. It
// ends at once, as when a running browser takes the window over, so the
// default browser opens it too and the notice stands for the program.
TEST(BrowserFallback, QuickBrowserEndLeadsToDefaultBrowserAndNotice) {
  Desk d;
  test::Program p;
  d.start(p, "p");
  EXPECT_EQ(p.wait(), 0) << test::readText(p.err);
  ASSERT_TRUE(d.served(p)) << test::readText(p.err);
  std::string log = test::readText(d.log);
  EXPECT_NE(log.find("window not available, falling back to a browser window"), std::string::npos);
  EXPECT_EQ(lines(test::readText(d.dir / "browser.args")), wantedBrowserArgs(d));
  ASSERT_TRUE(test::waitForText(d.dir / "xdg-open.args", d.url));
  EXPECT_EQ(test::readText(d.dir / "xdg-open.args"), d.url + "\n");
  EXPECT_NE(test::readText(p.err).find(kNotice), std::string::npos);
  EXPECT_NE(log.find("shutting down"), std::string::npos);
}

// A browser that stays up longer than the hand-over time is the app
// window; when it ends the program ends, with no notice.
TEST(BrowserFallback, BrowserWindowClosedAfterHandOverTimeEndsTheProgram) {
  Desk d(true);
  test::Program p;
  d.start(p, "p");
  ASSERT_TRUE(d.served(p)) << test::readText(p.err);
  ASSERT_TRUE(test::waitForText(d.dir / "browser.args", "--app=")) << test::readText(p.err);
  // The quit signal does not end the program while a browser shows it: the
  // browser stays until it is let go, so the program has no other reason to
  // end while it is watched.
  kill(p.pid, SIGTERM);
  EXPECT_FALSE(test::waitUntil([&] { return !p.running(); }, 2s)) << "ended by the quit signal";
  std::ofstream(d.dir / "close-browser").flush();
  EXPECT_EQ(p.wait(), 0) << test::readText(p.err);
  EXPECT_EQ(lines(test::readText(d.dir / "browser.args")), wantedBrowserArgs(d));
  EXPECT_FALSE(fs::exists(d.dir / "xdg-open.args"));
  EXPECT_EQ(test::readText(p.err).find("open in your web browser"), std::string::npos);
  EXPECT_NE(test::readText(d.log).find("shutting down"), std::string::npos);
}

// A second start while a copy serves the port shows that copy's client and
// leaves the database alone.
TEST(BrowserFallback, SecondStartShowsTheRunningCopy) {
  Desk d;
  test::Program first;
  test::startProgram(first, ZEMORA_BIN, {"--no-window", "--port", "0", "--data", d.dir / "first"},
                     d.env(), d.dir / "first.out", d.dir / "first.err");
  ASSERT_TRUE(d.served(first)) << test::readText(first.err);
  test::Program second;
  d.start(second, "second", "", test::listeningPort(first));
  EXPECT_EQ(second.wait(), 0) << test::readText(second.err);
  EXPECT_EQ(lines(test::readText(d.dir / "browser.args")), wantedBrowserArgs(d));
  EXPECT_FALSE(fs::exists(d.data + "/zemora.db"));
  kill(first.pid, SIGTERM);
  EXPECT_EQ(first.wait(), 0);
}

// The geometry of the window titled `title` on `display`, from xwininfo.
struct Geometry {
  int x = -1, y = -1, width = 0, height = 0;
  bool viewable = false;  // mapped: placed where it shows
};
std::optional<Geometry> windowGeometry(const std::string& display, const std::string& title) {
  platform::Captured c =
      platform::runCapture({"xwininfo", "-display", display, "-name", title}, test::kEventBudget);
  if (!c.status || *c.status != 0) return std::nullopt;
  auto number = [&](const std::string& label) {
    std::smatch m;
    std::regex re(label + ":\\s+(-?\\d+)");
    return std::regex_search(c.out, m, re) ? std::stoi(m[1]) : -1;
  };
  return Geometry{number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                  number("Height"), c.out.find("Map State: IsViewable") != std::string::npos};
}

bool near(test::Pixel p, test::Pixel want) {
  return std::abs(p.r - want.r) <= 3 && std::abs(p.g - want.g) <= 3 && std::abs(p.b - want.b) <= 3;
}

// What the first screen of the client looks like in the window: the dark
// side panel with light writing on the left, the light desk with dark
// writing on the right.
struct ScreenCheck {
  // Share of each part in its colour; the side panel also shows a sample
  // receipt.
  double sidePanel = 0, desk = 0;
  int lightOnPanel = 0, darkOnDesk = 0;
  bool looksRight() const {
    return sidePanel > 0.5 && desk > 0.7 && lightOnPanel > 50 && darkOnDesk > 200;
  }
};

ScreenCheck checkScreen(const test::Screenshot& shot, const Geometry& g) {
  const test::Pixel rail{0x17, 0x21, 0x3d}, deskColour{0xec, 0xef, 0xf4};
  ScreenCheck out;
  int panelTotal = 0, deskTotal = 0, panelHits = 0, deskHits = 0;
  int split = g.x + g.width * 42 / 100;
  for (int y = g.y; y < g.y + g.height && y < shot.height; ++y) {
    for (int x = g.x; x < g.x + g.width && x < shot.width; ++x) {
      test::Pixel p = shot.at(x, y);
      if (x < split - 10) {
        ++panelTotal;
        if (near(p, rail)) ++panelHits;
        if (p.r > 150 && p.g > 150 && p.b > 150) ++out.lightOnPanel;
      } else if (x > split + 10) {
        ++deskTotal;
        if (near(p, deskColour)) ++deskHits;
        if (p.r < 110 && p.g < 110 && p.b < 140) ++out.darkOnDesk;
      }
    }
  }
  out.sidePanel = panelTotal ? double(panelHits) / panelTotal : 0;
  out.desk = deskTotal ? double(deskHits) / deskTotal : 0;
  return out;
}

TEST(WindowHost, ShowsTheClientAndClosesOnTheQuitSignal) {
  Desk d;
  test::Xvfb x(d.dir.path(), 1600, 1000);
  ASSERT_TRUE(x.ok()) << test::readText(d.dir / "xvfb.log");
  test::Program p;
  d.start(p, "p", x.display());
  ASSERT_TRUE(d.served(p)) << test::readText(p.err);

  // The web engine starts slowly, the more so under the sanitizers on a
  // busy machine.
  // The window has its name before it is mapped and placed (a busy machine
  // may show it at 0,0 for a while): wait until it shows.
  std::optional<Geometry> g;
  test::waitUntil(
      [&] {
        g = windowGeometry(x.display(), "Zemora POS");
        return (g && g->viewable) || !p.running();
      },
      test::kStartBudget);
  ASSERT_TRUE(g && g->viewable) << test::readText(p.err);
  // No window manager here, so the maximise request is not carried out:
  // the window keeps its first size, centred.
  EXPECT_EQ(g->width, 1280);
  EXPECT_EQ(g->height, 800);
  EXPECT_EQ(g->x, 160);
  EXPECT_EQ(g->y, 100);

  // The smallest size the window may take, and the program's icon.
  // GTK may map the window before it writes its size hints: ask again for a
  // while rather than read the first answer.
  platform::Captured props;
  test::waitUntil([&] {
    props = platform::runCapture({"xprop", "-display", x.display(), "-name", "Zemora POS",
                                  "WM_NORMAL_HINTS", "_NET_WM_ICON"},
                                 test::kEventBudget);
    return props.out.find("minimum size: 1000 by 620") != std::string::npos &&
           props.out.find("Icon (128 x 128)") != std::string::npos;
  });
  EXPECT_NE(props.out.find("program specified minimum size: 1000 by 620"), std::string::npos)
      << props.out.substr(0, 300);
  EXPECT_NE(props.out.find("Icon (128 x 128)"), std::string::npos);

  ScreenCheck seen;
  test::waitUntil(
      [&] {
        auto shot = x.screenshot();
        return shot && (seen = checkScreen(*shot, *g)).looksRight();
      },
      test::kStartBudget);
  EXPECT_TRUE(seen.looksRight()) << "side panel " << seen.sidePanel << ", desk " << seen.desk
                                 << ", light " << seen.lightOnPanel << ", dark " << seen.darkOnDesk
                                 << "\n"
                                 << test::readText(p.err);
  // The page kept its storage in the data folder.
  EXPECT_TRUE(fs::is_directory(d.data + "/webview"));
  EXPECT_FALSE(fs::exists(d.dir / "browser.args"));

  kill(p.pid, SIGTERM);
  EXPECT_EQ(p.wait(), 0) << test::readText(p.err);
  std::string log = test::readText(d.log);
  EXPECT_NE(log.find("shutting down"), std::string::npos);
  EXPECT_EQ(log.find("falling back"), std::string::npos);
  EXPECT_FALSE(windowGeometry(x.display(), "Zemora POS"));
}

// Double-clicking a downloaded copy with no display: the install question
// is answered No, the decline is remembered and this copy runs.
TEST(InstallOffer, DownloadedCopyAsksOnlyWithoutOptions) {
  Desk d;
  std::string exe = d.dir / "Downloads/zemora-pos";
  fs::create_directories(d.dir / "Downloads");
  fs::copy_file(ZEMORA_BIN, exe);
  test::Program p;
  test::startProgram(p, exe, {}, d.env(), d.dir / "p.out", d.dir / "p.err");
  EXPECT_EQ(p.wait(), 0) << test::readText(p.err);
  EXPECT_NE(test::readText(p.err).find("Zemora POS: Install Zemora POS on this computer?"),
            std::string::npos);
  EXPECT_EQ(test::readText(d.dir / "share/ZemoraPOS/skip-install.txt"), exe + "\n");
  EXPECT_FALSE(fs::exists(d.dir / ".local/lib/zemora-pos"));
  // It ran from where it is, with its data in the usual place.
  EXPECT_NE(test::readText(d.dir / "share/ZemoraPOS/logs/zemora.log").find("starting"),
            std::string::npos);

  // The same file again does not ask; any option never asks.
  test::Program again;
  test::startProgram(again, exe, {}, d.env(), d.dir / "a.out", d.dir / "a.err");
  EXPECT_EQ(again.wait(), 0);
  EXPECT_EQ(test::readText(again.err).find("Install Zemora POS"), std::string::npos);
  fs::remove(d.dir / "share/ZemoraPOS/skip-install.txt");
  test::Program withOption;
  test::startProgram(withOption, exe, {"--port", "0", "--no-window", "--data", d.data}, d.env(),
                     d.dir / "o.out", d.dir / "o.err");
  ASSERT_TRUE(d.served(withOption)) << test::readText(withOption.err);
  kill(withOption.pid, SIGTERM);
  EXPECT_EQ(withOption.wait(), 0);
  EXPECT_EQ(test::readText(withOption.err).find("Install Zemora POS"), std::string::npos);
}

TEST(InstallOffer, UninstallOptionAsksFirst) {
  Desk d;
  fs::create_directories(d.dir / "share/applications");
  std::ofstream(d.dir / "share/applications/zemora-pos.desktop") << "[Desktop Entry]\n";
  test::Program p;
  test::startProgram(p, ZEMORA_BIN, {"--uninstall"}, d.env(), d.dir / "u.out", d.dir / "u.err");
  EXPECT_EQ(p.wait(), 0);
  // Without a display the question is answered No: nothing is removed.
  EXPECT_NE(test::readText(p.err).find("Zemora POS: Remove Zemora POS from this computer?"),
            std::string::npos);
  EXPECT_TRUE(fs::exists(d.dir / "share/applications/zemora-pos.desktop"));
}

}  // namespace
}  // namespace zemora
