// The desktop libraries (cairo, GTK, WebKitGTK) are loaded when the program
// first needs them rather than when it starts. The server mode, a till
// served to a browser and the start-up check never pay for loading and
// relocating the several hundred libraries the web engine brings (tens of
// MiB of memory and a good part of the start-up), and a machine without
// them still runs the program, in a browser.
#pragma once

#include <cairo.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace zemora::platform {

#define ZEMORA_CAIRO_FUNCTIONS(X)                                                                \
  X(cairo_image_surface_create)                                                                  \
  X(cairo_create) X(cairo_new_sub_path) X(cairo_arc) X(cairo_close_path) X(cairo_set_source_rgb) \
      X(cairo_fill) X(cairo_set_line_width) X(cairo_set_line_cap) X(cairo_set_line_join)         \
          X(cairo_move_to) X(cairo_line_to) X(cairo_stroke) X(cairo_destroy)                     \
              X(cairo_surface_flush) X(cairo_surface_destroy) X(cairo_surface_write_to_png)

#define ZEMORA_GTK_FUNCTIONS(X)                                                            \
  X(gtk_init_check)                                                                        \
  X(gtk_window_new) X(gtk_window_set_title) X(gtk_window_set_default_size)                 \
      X(gtk_window_set_position) X(gtk_window_set_icon) X(gtk_container_add)               \
          X(gtk_window_set_geometry_hints) X(gtk_widget_show_all) X(gtk_window_maximize)   \
              X(gtk_main) X(gtk_main_quit) X(gtk_window_close) X(gtk_widget_grab_focus)    \
                  X(gtk_message_dialog_new) X(gtk_window_set_keep_above) X(gtk_dialog_run) \
                      X(gtk_widget_destroy) X(gtk_events_pending) X(gtk_main_iteration)    \
                          X(gdk_pixbuf_get_from_surface) X(g_signal_connect_data)          \
                              X(g_object_unref) X(g_idle_add_full)

#define ZEMORA_WEBKIT_FUNCTIONS(X)                                                             \
  X(webkit_website_data_manager_new)                                                           \
  X(webkit_web_context_new_with_website_data_manager)                                          \
      X(webkit_cookie_manager_set_persistent_storage) X(webkit_web_context_get_cookie_manager) \
          X(webkit_web_view_new_with_context) X(webkit_web_view_get_settings)                  \
              X(webkit_settings_set_enable_developer_extras) X(webkit_web_view_load_uri)

#define ZEMORA_DESKTOP_POINTER(name) decltype(&::name) name = nullptr;

struct CairoLib {
  ZEMORA_CAIRO_FUNCTIONS(ZEMORA_DESKTOP_POINTER)
};
struct GtkLib {
  ZEMORA_GTK_FUNCTIONS(ZEMORA_DESKTOP_POINTER)
};
struct WebKitLib {
  ZEMORA_WEBKIT_FUNCTIONS(ZEMORA_DESKTOP_POINTER)
};

#undef ZEMORA_DESKTOP_POINTER

// Each library's functions, loaded on first use; null when the library or
// one of its functions is missing. Safe from any thread.
const CairoLib* cairoLib();
const GtkLib* gtkLib();
const WebKitLib* webKitLib();

}  // namespace zemora::platform
