// Checks on a downloaded executable.
#pragma once

#include <string>
#include <string_view>

namespace zemora {

// SHA-256 of the file's content as 64 lower-case hex digits; throws with the
// reason when the file cannot be read.
std::string fileSHA256(const std::string& path);

// True when `head` (the file's first bytes) starts an ELF executable or
// position-independent program for the machine this build runs on.
bool isNativeProgram(std::string_view head);

}  // namespace zemora
