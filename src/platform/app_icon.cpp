/*
 * Draws the icon with cairo and hands it out as a GdkPixbuf or a PNG file. Both ways share
 * drawIcon, and each destroys the surface it receives. The library tables may be null, so they are
 * checked before drawing; the PNG needs only cairo and works without GTK.
 */
#include "platform/app_icon.h"

#include "platform/desktop_libs.h"

namespace zemora::platform {
namespace {

// Ink-blue rounded square with a white "Z" stroke, the colours of the client.
cairo_surface_t* drawIcon(const CairoLib& c, int size) {
  cairo_surface_t* surface = c.cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = c.cairo_create(surface);
  // Lengths are fractions of the size: at 64 pixels the corner radius is 12.8 and the "Z" spans
  // 19.2 to 44.8.
  double s = size, r = s * 0.2;
  c.cairo_new_sub_path(cr);
  // Four quarter circles, clockwise from the top right; cairo joins each to the last with a
  // straight line, which makes the sides.
  c.cairo_arc(cr, s - r, r, r, -G_PI / 2, 0);
  c.cairo_arc(cr, s - r, s - r, r, 0, G_PI / 2);
  c.cairo_arc(cr, r, s - r, r, G_PI / 2, G_PI);
  c.cairo_arc(cr, r, r, r, G_PI, 3 * G_PI / 2);
  c.cairo_close_path(cr);
  c.cairo_set_source_rgb(cr, 0x17 / 255.0, 0x21 / 255.0, 0x3d / 255.0);
  // Filling also clears the path, so the "Z" starts a fresh one.
  c.cairo_fill(cr);
  c.cairo_set_line_width(cr, s * 0.11);
  c.cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  c.cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  c.cairo_move_to(cr, s * 0.3, s * 0.3);
  c.cairo_line_to(cr, s * 0.7, s * 0.3);
  c.cairo_line_to(cr, s * 0.3, s * 0.7);
  c.cairo_line_to(cr, s * 0.7, s * 0.7);
  c.cairo_set_source_rgb(cr, 1, 1, 1);
  c.cairo_stroke(cr);
  // The underline: a ballpoint-blue rule, as on a ledger.
  c.cairo_set_line_width(cr, s * 0.06);
  c.cairo_move_to(cr, s * 0.3, s * 0.84);
  c.cairo_line_to(cr, s * 0.7, s * 0.84);
  c.cairo_set_source_rgb(cr, 0x5b / 255.0, 0x7b / 255.0, 0xf0 / 255.0);
  c.cairo_stroke(cr);
  c.cairo_destroy(cr);
  c.cairo_surface_flush(surface);
  return surface;
}

}  // namespace

GdkPixbuf* appIconPixbuf(int size) {
  const CairoLib* c = cairoLib();
  const GtkLib* gtk = gtkLib();
  if (!c || !gtk) return nullptr;
  cairo_surface_t* surface = drawIcon(*c, size);
  // Copies the pixels, so the surface can be destroyed right after.
  GdkPixbuf* pixbuf = gtk->gdk_pixbuf_get_from_surface(surface, 0, 0, size, size);
  c->cairo_surface_destroy(surface);
  return pixbuf;
}

bool writeAppIconPng(const std::string& path, int size) {
  const CairoLib* c = cairoLib();
  if (!c) return false;
  cairo_surface_t* surface = drawIcon(*c, size);
  // A surface cairo could not create carries an error status, which makes this write fail too.
  bool ok = c->cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  c->cairo_surface_destroy(surface);
  return ok;
}

}  // namespace zemora::platform
