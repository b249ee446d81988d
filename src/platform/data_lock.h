// The data folder's own lock: the copy that has the shop database open holds
// it, from before the database check until after the exit backup, so that a
// second start while the first copy still closes never opens the database
// beside it.
#pragma once

#include <string>

namespace zemora::platform {

// "zemora.lock" in the data folder.
std::string dataLockPath(const std::string& dataDir);

class DataLock {
 public:
  explicit DataLock(std::string path) : path_(std::move(path)) {}
  ~DataLock() { release(); }
  DataLock(const DataLock&) = delete;
  DataLock& operator=(const DataLock&) = delete;

  // Takes the lock without waiting; true when this copy holds it (also when
  // it held it already). False while another copy holds it, or when the
  // file cannot be made (`error` then says why).
  bool tryTake(std::string* error = nullptr);
  bool held() const { return fd_ >= 0; }
  void release();

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace zemora::platform
