// Message boxes for the few moments when the program must speak to the user
// outside its window: fatal errors and questions at start-up.
#pragma once

#include <string>

namespace zemora::platform {

// Style flags, combinable.
inline constexpr int kBoxError = 16;     // error icon, OK button
inline constexpr int kBoxInfo = 64;      // information icon, OK button
inline constexpr int kBoxQuestion = 36;  // question icon, Yes and No buttons
inline constexpr int kBoxForeground = 65536;

inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;

// Shows a dialog when a display is there, else writes to standard error
// (a question is then answered No). Returns the button pressed.
int messageBox(const std::string& title, const std::string& text, int flags);

}  // namespace zemora::platform
