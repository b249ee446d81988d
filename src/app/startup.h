// Pieces of start-up that tests can call on their own.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace zemora {

// The data folder: `given` made absolute when set; else "data" beside the
// executable when it holds zemora.db or "portable.txt" sits next to the
// executable; else the user's application-data folder joined with
// "ZemoraPOS" (the temporary folder when there is none). `exeDir` overrides
// the executable's folder (tests).
std::string resolveDataDir(const std::string& given,
                           const std::optional<std::string>& exeDir = std::nullopt);

// Creates "logs" in the data folder, moves a log over 5 MiB aside to
// "zemora.log.old", and sends log lines to "zemora.log" as well.
void setupLogging(const std::string& dataDir);

// True when a copy of this program answers GET /api/ping at `address`
// ("127.0.0.1:PORT") within 2 seconds.
bool alreadyRunning(const std::string& address);

// Logs the message, shows it in an error box and ends with exit code 1.
[[noreturn]] void fatal(const std::string& message);

}  // namespace zemora
