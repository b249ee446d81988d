// Installing for the current user and removing again, in a temporary home:
// the files made, the launcher entries, the decline marker, the update offer
// and what uninstall leaves behind.
#include "desktop/install.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "desktop/packaged.h"
#include "platform/message_box.h"
#include "support/serve_thread.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace fs = std::filesystem;

namespace zemora {
namespace {

using test::TempDir;
using namespace std::chrono_literals;

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// the same to the callers.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary that closes at the end of its statement, so the text is written out
// before the mode is set. chmod gives the exact mode, which the process's umask could otherwise
// narrow.
void writeFile(const std::string& path, const std::string& text, mode_t mode = 0644) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
  ::chmod(path.c_str(), mode);
}

// A started program writes the file when it runs.
bool waitForFile(const std::string& path) {
  // Waits for content and not just for the file, because the shell creates the target of its
  // redirection before echo writes to it.
  return test::waitUntil([&] { return !readFile(path).empty(); }, test::kStartBudget);
}

// Points the user's folders at a temporary home for one test and puts the
// old values back afterwards.
class UserHome {
 public:
  // The environment belongs to the whole process, so a test makes its UserHome before it calls
  // code that looks up the user's folders. An unset variable is saved as nullopt, to be told apart
  // from one that was set to an empty string.
  UserHome() {
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
      const char* v = std::getenv(name);
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    home = dir_ / "home";
    fs::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    // The desktop under another name, as on a desktop in another language.
    writeFile(home + "/config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    fs::create_directories(home + "/Schreibtisch");
  }
  // This body runs before dir_ is destroyed, so the variables no longer name the temporary home by
  // then.
  ~UserHome() {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  std::string path(const std::string& rel) const { return home + "/" + rel; }

  std::string home;
  // The install folder hangs off HOME itself, the menu launcher, marker and data folder off
  // XDG_DATA_HOME, and the desktop launcher off the folder named in user-dirs.dirs. Code that
  // ignored one of these settings would put its files where the tests do not find them.
  std::string installDir() const { return path(".local/lib/zemora-pos"); }
  std::string installed() const { return installDir() + "/zemora-pos"; }
  std::string menuLauncher() const { return path("share/applications/zemora-pos.desktop"); }
  std::string desktopLauncher() const { return path("Schreibtisch/zemora-pos.desktop"); }
  std::string marker() const { return path("share/ZemoraPOS/skip-install.txt"); }
  std::string dataDir() const { return path("share/ZemoraPOS"); }

 private:
  TempDir dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A stand-in for a downloaded program: when started it notes its working
// folder and arguments in the home folder.
std::string fakeProgram(const std::string& path, const std::string& tag) {
  // The shell expands $PWD, $* and $HOME when the script runs, not when it is written. The tag
  // sits in a shell comment, so two programs can differ in content yet behave alike.
  std::string text = "#!/bin/sh\n# " + tag + "\necho \"$PWD|$*\" > \"$HOME/started.txt\"\n";
  writeFile(path, text, 0755);
  return text;
}

// Message boxes answered from a script, and every box shown kept.
struct Boxes {
  std::vector<int> answers;  // for the questions, in order
  struct Shown {
    std::string text;
    int flags;
  };
  std::vector<Shown> shown;
  int port = 1;  // nobody listens: no copy is running

  // The callback holds a pointer to this object, so the Boxes must outlive the prompts made from
  // it. The port is copied here: set it before calling.
  InstallPrompts prompts() {
    InstallPrompts p;
    p.box = [this](const std::string& title, const std::string& text, int flags) {
      EXPECT_EQ(title, "Zemora POS");
      shown.push_back({text, flags});
      // Boxes that are not questions are recorded and answered Ok, without using up a scripted
      // answer. Tests therefore list answers for questions alone, though shown counts both kinds.
      if (flags != platform::kBoxQuestion) return platform::kAnswerOk;
      if (answers.empty()) {
        // A question beyond the script fails the test but is still answered, with No, so the code
        // under test can run to its end.
        ADD_FAILURE() << "unexpected question: " << text;
        return platform::kAnswerNo;
      }
      int a = answers.front();
      answers.erase(answers.begin());
      return a;
    };
    p.runningPort = port;
    return p;
  }
};

const std::string kInstallAsk =
    "Install Zemora POS on this computer?\n\nYes: installs it and puts a shortcut on your "
    "Desktop and in the applications menu.\nNo: just run it from here this time.";
// The version is written out here and again in the expected installed.txt and launcher texts, so a
// new program version means changing them together.
const std::string kUpdateAsk =
    "Update the installed Zemora POS to version 1.4.0?\n\nYour shop data is kept.\n\nYes: "
    "update and open it.\nNo: just run this copy.";

// Reads an Exec= value back the way a desktop does: the string escapes
// first, then "%%", then the double-quoted words.
std::vector<std::string> parseExec(const std::string& value) {
  // The first pass undoes the string escapes: \n, \t, \r and \s become their characters, and
  // another escaped character stands for itself. A single backslash in a quoted path is therefore
  // written as four: this pass leaves two, and the next pass leaves one.
  std::string s;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      char c = value[++i];
      s += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c == 's' ? ' ' : c;
    } else {
      s += value[i];
    }
  }
  std::vector<std::string> words;
  std::string word;
  // The flag any records that a word has begun, even if it is still empty. That keeps an empty
  // quoted word, while several blanks in a row add none.
  bool inQuotes = false, any = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '%') {
      // A lone percent sign would start a field code, so it must be doubled both inside and
      // outside quotes. The pair is read as one character.
      EXPECT_TRUE(i + 1 < s.size() && s[i + 1] == '%') << "field code in " << value;
      word += '%';
      ++i;
      any = true;
    } else if (inQuotes) {
      if (c == '"') {
        inQuotes = false;
      } else if (c == '\\') {
        // If the backslash is the last character, this reads the null character that ends a
        // std::string, and the check below rejects it.
        char n = s[++i];
        EXPECT_TRUE(n == '"' || n == '`' || n == '$' || n == '\\') << value;
        word += n;
      } else {
        EXPECT_TRUE(c != '`' && c != '$') << "unescaped in quotes: " << value;
        word += c;
      }
    } else if (c == '"') {
      inQuotes = any = true;
    } else if (c == ' ') {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      // Outside quotes only plain characters may stand, as in --uninstall. A path that holds one
      // of these must be quoted as a whole.
      EXPECT_TRUE(std::string("'\\><~|&;*?#()").find(c) == std::string::npos)
          << "reserved character outside quotes: " << value;
      word += c;
      any = true;
    }
  }
  EXPECT_FALSE(inQuotes) << value;
  // The last word has no blank after it to store it in the loop.
  if (any) words.push_back(word);
  return words;
}

// The value of `key` in the main group of a launcher entry.
std::string entryLine(const std::string& text, const std::string& key) {
  // The leading newline ties the match to the start of a line. The first match wins, so the main
  // group is read as long as it comes before the uninstall action, which has a Name and an Exec of
  // its own.
  size_t at = text.find("\n" + key + "=");
  if (at == std::string::npos) return "<missing>";
  // The 2 covers the newline and the equals sign. In an entry that opens with [Desktop Entry], the
  // newline before Type is at 15, so its value starts at 15 + 4 + 2 = 21.
  size_t start = at + key.size() + 2;
  return text.substr(start, text.find('\n', start) - start);
}

TEST(Install, ExecLineQuotesEveryPathSoItReadsBackTheSame) {
  const std::string paths[] = {
      "/home/ama/.local/lib/zemora-pos/zemora-pos",
      "/home/O'Brien/My Programs/zemora-pos",
      "/srv/a \"quoted\" name/back\\slash/zemora-pos",
      "/tmp/$HOME/`date`/100% sure/zemora-pos",
      "/tmp/tab\there;semi&amp/zemora-pos",
  };
  for (const auto& p : paths) {
    std::string line = execArgument(p);
    // A raw newline would end the Exec line early and cut the path in two.
    EXPECT_EQ(line.find('\n'), std::string::npos) << p;
    EXPECT_EQ(parseExec(line), std::vector<std::string>{p}) << line;
    // An option added after the quoted path must stay a word of its own; the launcher's uninstall
    // action has this form.
    EXPECT_EQ(parseExec(line + " --uninstall"), (std::vector<std::string>{p, "--uninstall"}));
  }
}

TEST(Install, FirstRunInstallsAndStartsTheInstalledCopy) {
  UserHome user;
  TempDir downloads;
  std::string exe = downloads / "zemora-pos";
  // The script is far shorter than 1024 bytes, so the whole-number division in the expected
  // size_kib gives 0.
  std::string body = fakeProgram(exe, "new");
  Boxes boxes;
  boxes.answers = {platform::kAnswerYes};

  // The result is true here and also when an update is held back by a running copy. It is false
  // after a No, after a failed install and where there is nothing to ask.
  EXPECT_TRUE(maybeInstall(exe, boxes.prompts()));
  // This must stop the test when it fails, since the next line reads the first box.
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, kInstallAsk);

  // The program, runnable, with its icon beside it.
  EXPECT_EQ(readFile(user.installed()), body);
  struct stat st {};
  ASSERT_EQ(::stat(user.installed().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  // The letters PNG are the second to fourth bytes of a PNG file. An empty or missing icon also
  // fails the test, because substr throws when its start lies past the end.
  EXPECT_EQ(readFile(user.installDir() + "/zemora-pos.png").substr(1, 3), "PNG");
  EXPECT_FALSE(fs::exists(user.installed() + ".tmp"));

  // The facts of the installed copy.
  EXPECT_EQ(
      readFile(user.installDir() + "/installed.txt"),
      "name=Zemora POS\nversion=1.4.0\npublisher=Zemora Software\nlocation=" + user.installDir() +
          "\nicon=" + user.installDir() + "/zemora-pos.png\nuninstall=\"" + user.installed() +
          "\" --uninstall\nsize_kib=" + std::to_string(body.size() / 1024) + "\n");

  // One launcher in the applications menu, one on the desktop.
  for (const auto& launcher : {user.menuLauncher(), user.desktopLauncher()}) {
    std::string text = readFile(launcher);
    ASSERT_FALSE(text.empty()) << launcher;
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_EQ(entryLine(text, "Type"), "Application");
    EXPECT_EQ(entryLine(text, "Name"), "Zemora POS");
    EXPECT_EQ(entryLine(text, "Comment"), "Zemora POS - Every zemora, accounted for.");
    // Exec is compared after parsing, so its quoting may change as long as it reads back as the
    // same single path.
    EXPECT_EQ(parseExec(entryLine(text, "Exec")), std::vector<std::string>{user.installed()});
    EXPECT_EQ(entryLine(text, "Path"), user.installDir());
    EXPECT_EQ(entryLine(text, "Icon"), user.installDir() + "/zemora-pos.png");
    EXPECT_EQ(entryLine(text, "X-ZemoraPOS-Version"), "1.4.0");
    // This part is compared as raw text, which works only while the temporary path needs no
    // escapes inside the quotes.
    EXPECT_NE(text.find("[Desktop Action uninstall]\nName=Uninstall Zemora POS\nExec=\"" +
                        user.installed() + "\" --uninstall\n"),
              std::string::npos);
    ASSERT_EQ(::stat(launcher.c_str(), &st), 0);
    // The mask takes the run bits of owner, group and others, and all three must be set.
    EXPECT_EQ(st.st_mode & 0111, 0111u) << "a desktop starts only runnable launchers";
  }

  // The installed copy was started, with no options, in its own folder.
  ASSERT_TRUE(waitForFile(user.path("started.txt")));
  // The script writes its folder, a bar and its arguments, so nothing between the bar and the
  // newline means that no option was passed.
  EXPECT_EQ(readFile(user.path("started.txt")), user.installDir() + "|\n");
  EXPECT_FALSE(fs::exists(user.marker()));
}

TEST(Install, DeclineIsRememberedForThatFileOnly) {
  UserHome user;
  TempDir downloads;
  // Both copies have the same file name and differ only in their folder, so the marker has to be
  // matched on the full path.
  std::string exe = downloads / "zemora-pos", other = downloads / "copy/zemora-pos";
  fakeProgram(exe, "a");
  fakeProgram(other, "b");
  Boxes boxes;
  boxes.answers = {platform::kAnswerNo};
  EXPECT_FALSE(maybeInstall(exe, boxes.prompts()));
  EXPECT_EQ(readFile(user.marker()), exe + "\n");
  EXPECT_FALSE(fs::exists(user.installDir()));
  // The marker made the data folder: it is as private as start-up makes it.
  struct stat st {};
  ASSERT_EQ(::stat(user.dataDir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // The same file again: no question.
  EXPECT_FALSE(maybeInstall(exe, boxes.prompts()));
  EXPECT_EQ(boxes.shown.size(), 1u);

  // Another file asks again, and a No replaces the marker.
  boxes.answers = {platform::kAnswerNo};
  EXPECT_FALSE(maybeInstall(other, boxes.prompts()));
  EXPECT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(readFile(user.marker()), other + "\n");
}

TEST(Install, NoQuestionForTheInstalledAPortableOrAPackagedCopy) {
  UserHome user;
  TempDir place;
  // No installed.txt is written beside it, so the copy has to be known by its place alone.
  fakeProgram(user.installed(), "installed");
  // One copy is marked by an empty portable.txt beside it, the other only by a database in a data
  // folder beside it.
  std::string portable = place / "stick/zemora-pos", withData = place / "shop/zemora-pos";
  fakeProgram(portable, "p");
  writeFile(place / "stick/portable.txt", "");
  fakeProgram(withData, "d");
  writeFile(place / "shop/data/zemora.db", "x");
  // As the package lays it out: the package manager installs and removes it.
  std::string packaged = place / "usr/lib/zemora-pos/zemora-pos";
  fakeProgram(packaged, "pkg");
  writeFile(place / "usr/lib/zemora-pos/packaged.txt", "");
  for (const auto& exe : {user.installed(), portable, withData, packaged}) {
    Boxes boxes;  // any question fails the test
    EXPECT_FALSE(maybeInstall(exe, boxes.prompts())) << exe;
    EXPECT_TRUE(boxes.shown.empty()) << exe;
  }
  // The installed copy reached through a link is still the installed copy.
  fs::create_symlink(user.home + "/.local", place / "link");
  // The link stands for the .local folder, so this path differs as text from the installed one but
  // leads to the same file. Comparing the two strings would not be enough.
  EXPECT_TRUE(isInstalledExe(place / "link/lib/zemora-pos/zemora-pos"));
  EXPECT_FALSE(isInstalledExe(portable));
  EXPECT_TRUE(isPackagedExe(packaged));
  EXPECT_FALSE(isPackagedExe(portable));
  EXPECT_FALSE(isPackagedExe(user.installed()));
}

// Answers the running-copy check on `port` like the program does.
struct RunningCopy {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  RunningCopy() {
    server.Get("/api/ping", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"app":"ZemoraPOS","version":"1.3.0"})", "application/json");
    });
    // Bound before the test goes on: early connections wait in the backlog.
    port = server.bind_to_any_port("127.0.0.1");
    EXPECT_GT(port, 0);
    thread = test::serveInBackground(server);
  }
  // The serving thread goes on until the server is stopped, so stop comes first or join would wait
  // for ever. Without the join, destroying a running std::thread would end the whole test program.
  ~RunningCopy() {
    server.stop();
    thread.join();
  }
};

TEST(Install, UpdateOfferForAnInstalledCopy) {
  UserHome user;
  TempDir downloads;
  fakeProgram(user.installed(), "old");
  // The version noted here is older than 1.4.0, and the question becomes the update offer instead
  // of the install one.
  writeFile(user.installDir() + "/installed.txt", "name=Zemora POS\nversion=1.3.0\n");
  std::string exe = downloads / "zemora-pos";
  std::string body = fakeProgram(exe, "new");

  {
    // While the installed copy runs, nothing is changed.
    RunningCopy running;
    Boxes boxes;
    boxes.port = running.port;
    boxes.answers = {platform::kAnswerYes};
    // The result is true although nothing was updated: the user said Yes, and the second box tells
    // them what to do first.
    EXPECT_TRUE(maybeInstall(exe, boxes.prompts()));
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text, kUpdateAsk);
    EXPECT_EQ(boxes.shown[1].text,
              "Zemora POS is open right now. Close it first, then run this file again to update.");
    EXPECT_EQ(boxes.shown[1].flags, platform::kBoxError);
    EXPECT_NE(readFile(user.installed()).find("# old"), std::string::npos);
    EXPECT_FALSE(fs::exists(user.menuLauncher()));
  }

  // The running copy ended with the block above, and a new Boxes points at its default port, where
  // nobody answers. The same file can now update.
  Boxes boxes;
  boxes.answers = {platform::kAnswerYes};
  EXPECT_TRUE(maybeInstall(exe, boxes.prompts()));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, kUpdateAsk);
  EXPECT_EQ(readFile(user.installed()), body);
  EXPECT_NE(readFile(user.installDir() + "/installed.txt").find("\nversion=1.4.0\n"),
            std::string::npos);
  // The installed copy had no launchers before, so the update makes them as a first install would.
  EXPECT_TRUE(fs::exists(user.desktopLauncher()));
  EXPECT_TRUE(waitForFile(user.path("started.txt")));
}

TEST(Install, FailuresLeaveThisCopyRunning) {
  UserHome user;
  TempDir downloads;
  std::string exe = downloads / "zemora-pos";
  fakeProgram(exe, "new");
  // Something that is not a folder where the install folder belongs.
  writeFile(user.path(".local/lib"), "in the way");
  Boxes boxes;
  boxes.answers = {platform::kAnswerYes};
  // A plain file stands where .local/lib should be, so the install folder cannot be made. The Yes
  // ends in an error box and a false result, and no launcher is left pointing at a program that is
  // not there.
  EXPECT_FALSE(maybeInstall(exe, boxes.prompts()));
  ASSERT_EQ(boxes.shown.size(), 2u);
  // Only the start is compared, since the reason after the colon comes from the failed call.
  EXPECT_EQ(boxes.shown[1].text.rfind("Could not create " + user.installDir() + ": ", 0), 0u);
  EXPECT_FALSE(fs::exists(user.menuLauncher()));
}

TEST(Install, NoteInstalledVersionRefreshesOnlyTheVersion) {
  UserHome user;
  writeFile(user.installDir() + "/installed.txt",
            "name=Zemora POS\nversion=1.3.9\npublisher=Zemora Software\n");
  std::string launcher = launcherText(user.installed());
  std::string old = launcher;
  // The number 25 is the length of the text searched for: 20 characters up to and including the
  // equals sign, then 5 for the version. It must change if a version gets longer. If the text is
  // not found, replace throws and the test fails.
  old.replace(old.find("X-ZemoraPOS-Version=1.4.0"), 25, "X-ZemoraPOS-Version=1.2.0");
  writeFile(user.menuLauncher(), old, 0755);
  noteInstalledVersion();
  EXPECT_EQ(readFile(user.installDir() + "/installed.txt"),
            "name=Zemora POS\nversion=1.4.0\npublisher=Zemora Software\n");
  // The launcher is compared whole with a fresh one, so a change to another line would show too.
  EXPECT_EQ(readFile(user.menuLauncher()), launcher);
  EXPECT_FALSE(fs::exists(user.desktopLauncher()));  // not made where there was none
}

struct Installed {
  // Declared first, so the temporary home is in place before the constructor installs anything,
  // and it is the last member to go.
  UserHome user;
  TempDir downloads;
  Installed() {
    std::string exe = downloads / "zemora-pos";
    fakeProgram(exe, "new");
    Boxes boxes;
    boxes.answers = {platform::kAnswerYes};
    EXPECT_TRUE(maybeInstall(exe, boxes.prompts()));
    // The installed copy starts in the background. Waiting for its file here keeps that start from
    // overlapping with the removal a test does next.
    EXPECT_TRUE(waitForFile(user.path("started.txt")));
    // The shop's data, made by the installed copy on its first start.
    writeFile(user.dataDir() + "/zemora.db", "shop");
    writeFile(user.dataDir() + "/backups/zemora-2026-01-01.db", "backup");
  }
};

// Ends with a newline because each test adds the folder it expects to be named, which depends on
// where the copy keeps its data.
const std::string kRemoveAsk =
    "Remove Zemora POS from this computer?\n\nYour shop data and backups are NOT deleted. They "
    "stay in:\n";

TEST(Uninstall, NoKeepsEverything) {
  Installed in;
  Boxes boxes;
  boxes.answers = {platform::kAnswerNo};
  runUninstall(in.user.installed(), boxes.prompts());
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, kRemoveAsk + in.user.dataDir());
  EXPECT_TRUE(fs::exists(in.user.installed()));
  EXPECT_TRUE(fs::exists(in.user.menuLauncher()));
  EXPECT_TRUE(fs::exists(in.user.desktopLauncher()));
}

TEST(Uninstall, APackagedCopyLeavesItToThePackageManagerAndTouchesNothing) {
  // A copy installed for the user exists as well, to show that the packaged one does not remove
  // that either.
  Installed in;
  TempDir place;
  std::string packaged = place / "usr/lib/zemora-pos/zemora-pos";
  fakeProgram(packaged, "pkg");
  writeFile(place / "usr/lib/zemora-pos/packaged.txt", "");
  Boxes boxes;  // no question: nothing here is this copy's to remove
  runUninstall(packaged, boxes.prompts());
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].flags, platform::kBoxInfo);
  EXPECT_EQ(boxes.shown[0].text,
            "Zemora POS was installed by the system's package manager. Remove it there, for "
            "example with:\nsudo apt remove zemora-pos\n\nYour shop data and backups are kept.");
  EXPECT_TRUE(fs::exists(packaged));
  EXPECT_TRUE(fs::exists(in.user.installed()));
  EXPECT_TRUE(fs::exists(in.user.menuLauncher()));
  EXPECT_TRUE(fs::exists(in.user.desktopLauncher()));
}

TEST(Uninstall, FromTheInstalledCopyRemovesWhatInstallMadeAndKeepsTheData) {
  Installed in;
  Boxes boxes;
  boxes.answers = {platform::kAnswerYes};
  runUninstall(in.user.installed(), boxes.prompts());
  // The question comes first, then the notice, which needs no scripted answer.
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[1].text, "Zemora POS was removed.");
  EXPECT_FALSE(fs::exists(in.user.menuLauncher()));
  EXPECT_FALSE(fs::exists(in.user.desktopLauncher()));
  // The whole folder must be gone, with the icon and installed.txt, not just the program.
  EXPECT_FALSE(fs::exists(in.user.installDir()));
  // Folders that install did not make stay, and so does the shop's data.
  EXPECT_TRUE(fs::is_directory(in.user.path("share/applications")));
  EXPECT_TRUE(fs::is_directory(in.user.path("Schreibtisch")));
  EXPECT_TRUE(fs::is_directory(in.user.path(".local/lib")));
  EXPECT_EQ(readFile(in.user.dataDir() + "/zemora.db"), "shop");
  EXPECT_EQ(readFile(in.user.dataDir() + "/backups/zemora-2026-01-01.db"), "backup");
}

TEST(Uninstall, FromElsewhereLeavesTheInstalledFiles) {
  Installed in;
  Boxes boxes;
  boxes.answers = {platform::kAnswerYes};
  // The path passed in decides what goes. The downloaded copy takes away the launchers and
  // installed.txt, but the program in the install folder stays.
  runUninstall(in.downloads / "zemora-pos", boxes.prompts());
  EXPECT_FALSE(fs::exists(in.user.menuLauncher()));
  EXPECT_FALSE(fs::exists(in.user.desktopLauncher()));
  EXPECT_FALSE(fs::exists(in.user.installDir() + "/installed.txt"));
  EXPECT_TRUE(fs::exists(in.user.installed()));
  EXPECT_TRUE(fs::exists(in.user.dataDir() + "/zemora.db"));
}

TEST(Uninstall, NeverTakesADataFolderKeptInsideTheInstallFolder) {
  Installed in;
  // A shop that keeps its data beside the installed program.
  writeFile(in.user.installDir() + "/portable.txt", "");
  // With portable.txt beside the program, the data folder is the one inside the install folder, so
  // the question must name that one and not the usual place.
  writeFile(in.user.installDir() + "/data/zemora.db", "shop");
  Boxes boxes;
  boxes.answers = {platform::kAnswerYes};
  runUninstall(in.user.installed(), boxes.prompts());
  // at throws when no box was shown, where plain indexing would read past the end.
  EXPECT_EQ(boxes.shown.at(0).text, kRemoveAsk + in.user.installDir() + "/data");
  EXPECT_FALSE(fs::exists(in.user.installed()));
  EXPECT_FALSE(fs::exists(in.user.installDir() + "/portable.txt"));
  // The install folder cannot be removed as a whole here: the program and portable.txt go, while
  // the data folder and its contents stay.
  EXPECT_EQ(readFile(in.user.installDir() + "/data/zemora.db"), "shop");
}

}  // namespace
}  // namespace zemora
