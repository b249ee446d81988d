// The program's icon, drawn in code so that the window and the installed
// launcher use the same picture without a resource file.
#pragma once

#include <string>

typedef struct _GdkPixbuf GdkPixbuf;

namespace zemora::platform {

// A new reference to the icon at `size` pixels square; the caller unrefs it.
// Null when the desktop libraries cannot be loaded.
GdkPixbuf* appIconPixbuf(int size);

// Writes the icon as a PNG file. False when the file cannot be written (or
// cairo cannot be loaded).
bool writeAppIconPng(const std::string& path, int size);

}  // namespace zemora::platform
