#include "util/text_limits.h"

#include "util/error.h"
#include "util/quote.h"
#include "util/text.h"

namespace zemora {

void checkLength(std::string_view text, size_t max, const char* what) {
  // Bytes bound the characters from above: most texts need no count.
  if (text.size() <= max || codePoints(text) <= max) return;
  throw ApiError(400, strf("The %s is too long (at most %zu characters).", what, max));
}

}  // namespace zemora
