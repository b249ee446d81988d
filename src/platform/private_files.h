// Folders and files that only the computer account running the program may
// open: the shop's data holds PIN hashes, takings and customers' debts.
#pragma once

#include <string>
#include <system_error>

namespace zemora::platform {

// Creates the folder `path` with mode 0700, and any missing parents with the
// usual mode. A folder that already exists keeps its permissions as they are.
// Sets `ec` on failure, also when `path` exists but is not a folder.
void makePrivateDir(const std::string& path, std::error_code& ec);

// Creates (or empties) the file `path` for writing, readable by its owner
// alone even when it existed with other bits. Gives the descriptor, or -1
// with errno set.
int createPrivateFile(const std::string& path);

}  // namespace zemora::platform
