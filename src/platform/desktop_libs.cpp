#include "platform/desktop_libs.h"

#include <dlfcn.h>

#include <memory>

namespace zemora::platform {
namespace {

// The library's functions, looked up in it and in the libraries it loads.
// The libraries stay loaded for the rest of the run: GTK cannot be unloaded.
template <class Lib, class Fill>
std::unique_ptr<Lib> load(const char* soname, Fill fill) {
  void* handle = ::dlopen(soname, RTLD_NOW | RTLD_GLOBAL);
  if (!handle) return nullptr;
  auto lib = std::make_unique<Lib>();
  bool complete = true;
  auto find = [&](auto& pointer, const char* name) {
    pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(::dlsym(handle, name));
    if (!pointer) complete = false;
  };
  fill(*lib, find);
  return complete ? std::move(lib) : nullptr;
}

#define ZEMORA_FIND(name) find(lib.name, #name);

}  // namespace

const CairoLib* cairoLib() {
  static const auto lib = load<CairoLib>(
      "libcairo.so.2", [](CairoLib& lib, auto& find) { ZEMORA_CAIRO_FUNCTIONS(ZEMORA_FIND) });
  return lib.get();
}

const GtkLib* gtkLib() {
  static const auto lib = load<GtkLib>(
      "libgtk-3.so.0", [](GtkLib& lib, auto& find) { ZEMORA_GTK_FUNCTIONS(ZEMORA_FIND) });
  return lib.get();
}

const WebKitLib* webKitLib() {
  static const auto lib = load<WebKitLib>("libwebkit2gtk-4.1.so.0", [](WebKitLib& lib, auto& find) {
    ZEMORA_WEBKIT_FUNCTIONS(ZEMORA_FIND)
  });
  return lib.get();
}

}  // namespace zemora::platform
