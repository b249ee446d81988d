/*
 * Hosts a WebKitGTK view inside a GTK window, calling both libraries through the tables from
 * gtkLib and webKitLib. createWebWindow builds everything but shows nothing; the caller then sets
 * sizes, navigates, shows the window and enters runWebWindow. The functions share a WebWindowState
 * whose pointers onDestroy clears, so calls made after the window has gone do nothing. Closing
 * from another thread goes through the main loop: closeWebWindow queues closeOnMainThread, the
 * window is destroyed, and onDestroy ends the loop.
 */
#include "platform/window_host.h"

#include <filesystem>

#include "platform/app_icon.h"
#include "platform/desktop_libs.h"
#include "platform/private_files.h"

namespace zemora::platform {

// Only createWebWindow runs without a window; everything else has one, so
// the libraries are loaded.
struct WebWindowState {
  GtkWidget* window = nullptr;  // main thread only; null once destroyed
  GtkWidget* view = nullptr;
};

namespace {

gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                       gpointer) {
  return TRUE;  // handled: no menu
}

// FALSE lets GTK carry on with its own handling of the event.
gboolean onFocusIn(GtkWidget*, GdkEvent*, gpointer state) {
  const GtkLib& gtk = *gtkLib();
  auto* s = static_cast<WebWindowState*>(state);
  if (s->view) gtk.gtk_widget_grab_focus(s->view);
  return FALSE;
}

// The view goes down with its window, so both pointers are cleared together, before the loop is
// told to quit.
void onDestroy(GtkWidget*, gpointer state) {
  const GtkLib& gtk = *gtkLib();
  auto* s = static_cast<WebWindowState*>(state);
  s->window = nullptr;
  s->view = nullptr;
  gtk.gtk_main_quit();
}

// Runs once in the main loop, where the window pointer may be read without a lock. The window can
// have gone since the request was queued, hence the test.
gboolean closeOnMainThread(gpointer data) {
  const GtkLib& gtk = *gtkLib();
  auto* s = static_cast<std::shared_ptr<WebWindowState>*>(data);
  if ((*s)->window) gtk.gtk_window_close(reinterpret_cast<GtkWindow*>((*s)->window));
  return G_SOURCE_REMOVE;
}

// GLib calls this when it drops the idle source, which releases the reference taken in
// closeWebWindow.
void freeStateRef(gpointer data) {
  delete static_cast<std::shared_ptr<WebWindowState>*>(data);
}

}  // namespace

std::unique_ptr<WebWindow> createWebWindow(bool debug, const std::string& profileDir,
                                           bool keepFocus, const WindowOptions& options) {
  const GtkLib* gtkFound = gtkLib();
  const WebKitLib* webFound = webKitLib();
  if (!gtkFound || !webFound) return nullptr;
  const GtkLib& gtk = *gtkFound;
  const WebKitLib& web = *webFound;
  // Unlike gtk_init, this reports a missing display instead of ending the program.
  if (!gtk.gtk_init_check(nullptr, nullptr)) return nullptr;
  std::error_code ec;
  makePrivateDir(profileDir, ec);  // the profile holds the sign-in state
  // Cache and cookies both sit under the profile folder, so its permissions cover them too.
  std::string cache = (std::filesystem::path(profileDir) / "cache").string();

  WebKitWebsiteDataManager* data = web.webkit_website_data_manager_new(
      "base-data-directory", profileDir.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = web.webkit_web_context_new_with_website_data_manager(data);
  // The context keeps its own reference to the data manager, so ours can go; the same holds below
  // for the context once the view has it.
  gtk.g_object_unref(data);
  std::string cookies = (std::filesystem::path(profileDir) / "cookies.sqlite").string();
  // Cookies would otherwise last only as long as the process.
  web.webkit_cookie_manager_set_persistent_storage(
      web.webkit_web_context_get_cookie_manager(context), cookies.c_str(),
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  GtkWidget* view = web.webkit_web_view_new_with_context(context);
  gtk.g_object_unref(context);
  if (!view) return nullptr;

  WebKitSettings* settings =
      web.webkit_web_view_get_settings(reinterpret_cast<WebKitWebView*>(view));
  web.webkit_settings_set_enable_developer_extras(settings, debug);
  if (!debug)
    gtk.g_signal_connect_data(view, "context-menu", G_CALLBACK(onContextMenu), nullptr, nullptr,
                              GConnectFlags(0));

  auto out = std::make_unique<WebWindow>();
  out->state = std::make_shared<WebWindowState>();
  WebWindowState* s = out->state.get();
  s->view = view;
  s->window = gtk.gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* win = reinterpret_cast<GtkWindow*>(s->window);
  gtk.gtk_window_set_title(win, options.title.c_str());
  gtk.gtk_window_set_default_size(win, options.width, options.height);
  if (options.centred) gtk.gtk_window_set_position(win, GTK_WIN_POS_CENTER);
  // The icon is optional: without one the window is still made. The window takes its own
  // reference, so ours is released.
  if (GdkPixbuf* icon = appIconPixbuf(128)) {
    gtk.gtk_window_set_icon(win, icon);
    gtk.g_object_unref(icon);
  }
  // The container takes over the new view's floating reference, so the view needs no release of
  // its own.
  gtk.gtk_container_add(reinterpret_cast<GtkContainer*>(s->window), view);
  // The state outlives the widgets: it is owned by the WebWindow.
  gtk.g_signal_connect_data(s->window, "destroy", G_CALLBACK(onDestroy), s, nullptr,
                            GConnectFlags(0));
  if (keepFocus)
    gtk.g_signal_connect_data(s->window, "focus-in-event", G_CALLBACK(onFocusIn), s, nullptr,
                              GConnectFlags(0));
  return out;
}

void setMinimumSize(WebWindow& window, int width, int height) {
  const GtkLib& gtk = *gtkLib();
  if (!window.state->window) return;
  GdkGeometry hints{};
  hints.min_width = width;
  hints.min_height = height;
  gtk.gtk_window_set_geometry_hints(reinterpret_cast<GtkWindow*>(window.state->window), nullptr,
                                    &hints, GDK_HINT_MIN_SIZE);
}

void showMaximised(WebWindow& window) {
  const GtkLib& gtk = *gtkLib();
  if (!window.state->window) return;
  // Widgets start hidden; show_all covers the view as well as the window.
  gtk.gtk_widget_show_all(window.state->window);
  gtk.gtk_window_maximize(reinterpret_cast<GtkWindow*>(window.state->window));
}

void navigate(WebWindow& window, const std::string& url) {
  const WebKitLib& web = *webKitLib();
  if (window.state->view)
    web.webkit_web_view_load_uri(reinterpret_cast<WebKitWebView*>(window.state->view), url.c_str());
}

void runWebWindow(WebWindow& window) {
  const GtkLib& gtk = *gtkLib();
  // With the window already destroyed, onDestroy has run and nothing here would be left to end the
  // loop.
  if (window.state->window) gtk.gtk_main();
}

void closeWebWindow(const WebWindow& window) {
  const GtkLib& gtk = *gtkLib();
  // The heap copy of the shared_ptr keeps the state alive until the callback has run, even if the
  // WebWindow is deleted first.
  gtk.g_idle_add_full(G_PRIORITY_DEFAULT, closeOnMainThread,
                      new std::shared_ptr<WebWindowState>(window.state), freeStateRef);
}

}  // namespace zemora::platform
