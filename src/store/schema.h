// The stored format: numbered migrations, each one SQL text run as a whole.
#pragma once

#include <string>
#include <vector>

namespace zemora {

// Migration i (1-based) is migrations()[i - 1].
const std::vector<std::string>& migrations();

}  // namespace zemora
