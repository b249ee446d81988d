#include "platform/window_host.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>

#include "platform/app_icon.h"
#include "platform/private_files.h"

namespace zemora::platform {

struct WebWindowState {
  GtkWidget* window = nullptr;  // main thread only; null once destroyed
  GtkWidget* view = nullptr;
};

namespace {

gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                       gpointer) {
  return TRUE;  // handled: no menu
}

gboolean onFocusIn(GtkWidget*, GdkEvent*, gpointer state) {
  auto* s = static_cast<WebWindowState*>(state);
  if (s->view) gtk_widget_grab_focus(s->view);
  return FALSE;
}

void onDestroy(GtkWidget*, gpointer state) {
  auto* s = static_cast<WebWindowState*>(state);
  s->window = nullptr;
  s->view = nullptr;
  gtk_main_quit();
}

gboolean closeOnMainThread(gpointer data) {
  auto* s = static_cast<std::shared_ptr<WebWindowState>*>(data);
  if ((*s)->window) gtk_window_close(GTK_WINDOW((*s)->window));
  return G_SOURCE_REMOVE;
}

void freeStateRef(gpointer data) {
  delete static_cast<std::shared_ptr<WebWindowState>*>(data);
}

}  // namespace

std::unique_ptr<WebWindow> createWebWindow(bool debug, const std::string& profileDir,
                                           bool keepFocus, const WindowOptions& options) {
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  std::error_code ec;
  makePrivateDir(profileDir, ec);  // the profile holds the sign-in state
  std::string cache = (std::filesystem::path(profileDir) / "cache").string();

  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", profileDir.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  std::string cookies = (std::filesystem::path(profileDir) / "cookies.sqlite").string();
  webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context),
                                               cookies.c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  g_object_unref(context);
  if (!view) return nullptr;

  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
  webkit_settings_set_enable_developer_extras(settings, debug);
  if (!debug) g_signal_connect(view, "context-menu", G_CALLBACK(onContextMenu), nullptr);

  auto out = std::make_unique<WebWindow>();
  out->state = std::make_shared<WebWindowState>();
  WebWindowState* s = out->state.get();
  s->view = view;
  s->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* win = GTK_WINDOW(s->window);
  gtk_window_set_title(win, options.title.c_str());
  gtk_window_set_default_size(win, options.width, options.height);
  if (options.centred) gtk_window_set_position(win, GTK_WIN_POS_CENTER);
  if (GdkPixbuf* icon = appIconPixbuf(128)) {
    gtk_window_set_icon(win, icon);
    g_object_unref(icon);
  }
  gtk_container_add(GTK_CONTAINER(s->window), view);
  // The state outlives the widgets: it is owned by the WebWindow.
  g_signal_connect(s->window, "destroy", G_CALLBACK(onDestroy), s);
  if (keepFocus) g_signal_connect(s->window, "focus-in-event", G_CALLBACK(onFocusIn), s);
  return out;
}

void setMinimumSize(WebWindow& window, int width, int height) {
  if (!window.state->window) return;
  GdkGeometry hints{};
  hints.min_width = width;
  hints.min_height = height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window.state->window), nullptr, &hints,
                                GDK_HINT_MIN_SIZE);
}

void showMaximised(WebWindow& window) {
  if (!window.state->window) return;
  gtk_widget_show_all(window.state->window);
  gtk_window_maximize(GTK_WINDOW(window.state->window));
}

void navigate(WebWindow& window, const std::string& url) {
  if (window.state->view)
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(window.state->view), url.c_str());
}

void runWebWindow(WebWindow& window) {
  if (window.state->window) gtk_main();
}

void closeWebWindow(const WebWindow& window) {
  g_idle_add_full(G_PRIORITY_DEFAULT, closeOnMainThread,
                  new std::shared_ptr<WebWindowState>(window.state), freeStateRef);
}

}  // namespace zemora::platform
