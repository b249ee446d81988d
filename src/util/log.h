// One line per event, to standard error and (once set up) to the log file.
#pragma once

#include <string>

namespace zemora {

// Writes "YYYY/MM/DD HH:MM:SS message" to standard error and the log file.
void logLine(const std::string& message);

// Sends later log lines to `path` as well (appending; a new file gets mode
// 0600). Returns false when the file cannot be opened; logging then goes on
// to standard error alone.
bool logToFile(const std::string& path);

}  // namespace zemora
