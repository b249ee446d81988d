// The desktop libraries, loaded when first needed: every function the
// program calls is found. A name missing from them would quietly turn the
// window into the browser fallback.
#include "platform/desktop_libs.h"

#include <gtest/gtest.h>

namespace zemora::platform {
namespace {

TEST(DesktopLibs, EveryFunctionIsFoundInTheLibrariesOfThisMachine) {
  EXPECT_NE(cairoLib(), nullptr);
  EXPECT_NE(gtkLib(), nullptr);
  EXPECT_NE(webKitLib(), nullptr);
  // Loaded once: the same functions every time.
  EXPECT_EQ(gtkLib(), gtkLib());
}

}  // namespace
}  // namespace zemora::platform
