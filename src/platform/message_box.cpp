/*
 * Shows a message in a GTK dialog and waits for the answer, or prints it to stderr when there is
 * no display or GTK cannot start. The low four bits of the flags choose the buttons and the next
 * four the kind of message. Either way a question yields yes or no, and other messages yield OK.
 */
#include "platform/message_box.h"

#include <cstdio>
#include <cstdlib>

#include "platform/desktop_libs.h"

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
  // The display is checked first so that GTK is not loaded without one.
  const GtkLib* found = haveDisplay() ? gtkLib() : nullptr;
  if (!found || !found->gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    // Nobody can reply here, so a question counts as declined.
    return question ? kAnswerNo : kAnswerOk;
  }
  GtkMessageType type = GTK_MESSAGE_INFO;
  if (question)
    type = GTK_MESSAGE_QUESTION;
  else if ((flags & 0xF0) == 16)
    type = GTK_MESSAGE_ERROR;
  const GtkLib& gtk = *found;
  // The "%s" keeps percent signs in the text from being read as a format.
  GtkWidget* dialog = gtk.gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type,
                                                 question ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK,
                                                 "%s", text.c_str());
  gtk.gtk_window_set_title(reinterpret_cast<GtkWindow*>(dialog), title.c_str());
  gtk.gtk_window_set_keep_above(reinterpret_cast<GtkWindow*>(dialog), TRUE);
  gint answer = gtk.gtk_dialog_run(reinterpret_cast<GtkDialog*>(dialog));
  gtk.gtk_widget_destroy(dialog);
  while (gtk.gtk_events_pending()) gtk.gtk_main_iteration();
  // Closing the dialog without choosing also counts as No.
  if (question) return answer == GTK_RESPONSE_YES ? kAnswerYes : kAnswerNo;
  return kAnswerOk;
}

}  // namespace zemora::platform
