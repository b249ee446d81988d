#include "platform/app_icon.h"

#include <cairo.h>
#include <gdk/gdk.h>

namespace zemora::platform {
namespace {

// Ink-blue rounded square with a white "Z" stroke, the colours of the client.
cairo_surface_t* drawIcon(int size) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  double s = size, r = s * 0.2;
  cairo_new_sub_path(cr);
  cairo_arc(cr, s - r, r, r, -G_PI / 2, 0);
  cairo_arc(cr, s - r, s - r, r, 0, G_PI / 2);
  cairo_arc(cr, r, s - r, r, G_PI / 2, G_PI);
  cairo_arc(cr, r, r, r, G_PI, 3 * G_PI / 2);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0x17 / 255.0, 0x21 / 255.0, 0x3d / 255.0);
  cairo_fill(cr);
  cairo_set_line_width(cr, s * 0.11);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, s * 0.3, s * 0.3);
  cairo_line_to(cr, s * 0.7, s * 0.3);
  cairo_line_to(cr, s * 0.3, s * 0.7);
  cairo_line_to(cr, s * 0.7, s * 0.7);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_stroke(cr);
  // The underline: a ballpoint-blue rule, as on a ledger.
  cairo_set_line_width(cr, s * 0.06);
  cairo_move_to(cr, s * 0.3, s * 0.84);
  cairo_line_to(cr, s * 0.7, s * 0.84);
  cairo_set_source_rgb(cr, 0x5b / 255.0, 0x7b / 255.0, 0xf0 / 255.0);
  cairo_stroke(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return surface;
}

}  // namespace

GdkPixbuf* appIconPixbuf(int size) {
  cairo_surface_t* surface = drawIcon(size);
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, size, size);
  cairo_surface_destroy(surface);
  return pixbuf;
}

bool writeAppIconPng(const std::string& path, int size) {
  cairo_surface_t* surface = drawIcon(size);
  bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

}  // namespace zemora::platform
