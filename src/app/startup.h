// Pieces of start-up that tests can call on their own.
#pragma once

#include <string>

namespace zemora {

// Creates "logs" in the data folder, moves a log over 5 MiB aside to
// "zemora.log.old", and sends log lines to "zemora.log" as well.
void setupLogging(const std::string& dataDir);

// Logs the message, shows it in an error box and ends with exit code 1.
[[noreturn]] void fatal(const std::string& message);

}  // namespace zemora
