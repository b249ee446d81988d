// What the program leaves on disk is the owner's alone: new folders 0700,
// new files 0600, and nothing that exists is ever opened up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "api/web_files.h"
#include "app/app.h"
#include "app/startup.h"
#include "platform/instance_lock.h"
#include "platform/private_files.h"
#include "support/temp_dir.h"

namespace zemora {
namespace {

using test::TempDir;

// Checks the permission bits left on disk after opening a shop, setting up logging, making a
// private folder and opening a lock file. The fixture gives each test a temporary folder and a
// fixed creation mask. modeOf uses lstat, so a link reports its own bits, and it returns 0 for a
// missing path, which fails against the modes expected here.
mode_t modeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class PrivateFiles : public ::testing::Test {
 protected:
  // The usual mask, under which anything not made private is readable by all.
  void SetUp() override { oldMask = ::umask(022); }
  // The mask belongs to the whole process, so without this later tests would run under 022 as
  // well.
  void TearDown() override { ::umask(oldMask); }
  mode_t oldMask = 0;
  TempDir dir;
};

TEST_F(PrivateFiles, NewDataFolderAndDatabase) {
  std::string data = dir / "a/b/shop";
  auto app = NewApp(data, builtInWebFiles());
  // A write makes sure the WAL and shared-memory files exist. They are checked before Close,
  // because SQLite normally removes them with the last connection.
  app->ctx.db->exec("INSERT INTO categories(name) VALUES('Drinks')");
  EXPECT_EQ(modeOf(data), 0700u);
  // 0777 less the mask 022 gives 0755.
  EXPECT_EQ(modeOf(dir / "a"), 0755u);  // parents are ordinary folders
  for (const char* file : {"zemora.db", "zemora.db-wal", "zemora.db-shm"})
    EXPECT_EQ(modeOf(data + "/" + file), 0600u) << file;
  app->Close();
}

TEST_F(PrivateFiles, ExistingFolderAndFilesKeepTheirModes) {
  struct Case {
    const char* name;
    mode_t folder, db;
  } cases[] = {{"private", 0700, 0600}, {"group", 0750, 0640}, {"open", 0755, 0644}};
  for (const auto& c : cases) {
    std::string data = dir / c.name;
    ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(data.c_str(), c.folder), 0);
    NewApp(data, builtInWebFiles())->Close();  // makes the database
    ASSERT_EQ(::chmod((data + "/zemora.db").c_str(), c.db), 0);
    // This second opening meets a folder and database whose modes were set after they were made,
    // so 0644 has to come back as 0644, neither tightened nor loosened.
    auto app = NewApp(data, builtInWebFiles());
    EXPECT_EQ(modeOf(data), c.folder) << c.name;
    EXPECT_EQ(modeOf(data + "/zemora.db"), c.db) << c.name;
    app->Close();
  }
}

TEST_F(PrivateFiles, LogFolderAndLog) {
  setupLogging(dir.path());
  EXPECT_EQ(modeOf(dir / "logs"), 0700u);
  EXPECT_EQ(modeOf(dir / "logs/zemora.log"), 0600u);

  // An existing log the owner closed further stays as it is.
  TempDir other;
  std::filesystem::create_directories(other / "logs");
  std::ofstream(other / "logs/zemora.log") << "earlier\n";
  ASSERT_EQ(::chmod((other / "logs/zemora.log").c_str(), 0400), 0);
  ASSERT_EQ(::chmod((other / "logs").c_str(), 0750), 0);
  setupLogging(other.path());
  EXPECT_EQ(modeOf(other / "logs/zemora.log"), 0400u);
  EXPECT_EQ(modeOf(other / "logs"), 0750u);
}

TEST_F(PrivateFiles, MakePrivateDirRefusesWhatIsNotAFolder) {
  std::ofstream(dir / "afile") << "x";
  // One path is a file itself, the other has a file as its parent.
  for (std::string path : {dir / "afile", dir / "afile/sub"}) {
    std::error_code ec;
    platform::makePrivateDir(path, ec);
    EXPECT_TRUE(ec) << path;
  }
  std::error_code ec;
  platform::makePrivateDir(dir / "trailing/", ec);
  EXPECT_FALSE(ec) << ec.message();
  EXPECT_EQ(modeOf(dir / "trailing"), 0700u);
}

TEST_F(PrivateFiles, LockFileRefusesASymbolicLink) {
  std::string lock = dir / "ZemoraPOS-Running.lock", victim = dir / "victim";
  // The link's target does not exist, so an open that followed the link and created the file would
  // make "victim" appear.
  ASSERT_EQ(::symlink(victim.c_str(), lock.c_str()), 0);
  EXPECT_LT(platform::openLockFile(lock), 0);
  EXPECT_FALSE(std::filesystem::exists(victim));

  std::string plain = dir / "plain.lock";
  int fd = platform::openLockFile(plain);
  ASSERT_GE(fd, 0);
  // Close-on-exec keeps a program started from this one from inheriting the descriptor and holding
  // the file open.
  EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  ::close(fd);
  fd = platform::openLockFile(plain);  // an existing file is fine
  EXPECT_GE(fd, 0);
  ::close(fd);
}

}  // namespace
}  // namespace zemora
