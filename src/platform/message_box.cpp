#include "platform/message_box.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

namespace zemora::platform {
namespace {

bool haveDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

}  // namespace

int messageBox(const std::string& title, const std::string& text, int flags) {
  flags |= kBoxForeground;
  bool question = (flags & 0x0F) == 4;  // Yes and No buttons
  if (!haveDisplay() || !gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    return question ? kAnswerNo : kAnswerOk;
  }
  GtkMessageType type = GTK_MESSAGE_INFO;
  if (question)
    type = GTK_MESSAGE_QUESTION;
  else if ((flags & 0xF0) == 16)
    type = GTK_MESSAGE_ERROR;
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type,
                             question ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gint answer = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
  if (question) return answer == GTK_RESPONSE_YES ? kAnswerYes : kAnswerNo;
  return kAnswerOk;
}

}  // namespace zemora::platform
