// The quit signal: asks the whole program to end, from any thread (Ctrl+C,
// a termination request, a restart for an update). The window or the
// console wait on the main thread watches for it.
#pragma once

#include <chrono>

namespace zemora {

// Fires the signal; later calls do nothing.
void requestQuit();
bool quitRequested();
// Waits up to `limit` for the quit signal; true when it has fired.
bool waitForQuit(std::chrono::milliseconds limit);
// Sets the quit-watch flag, then blocks until Ctrl+C or the quit signal.
void waitForInterrupt();

// The quit-watch flag: set while a quit request will really end the program
// (the program's own window, or the console wait); clear in a browser.
void setQuitWatch(bool on);
bool quitWatched();

}  // namespace zemora
