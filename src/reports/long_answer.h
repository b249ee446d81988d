// Answers of megabytes (a year of sales by product, the whole stock list):
// sent straight from the text that was built, without a copy, and the
// memory they took is given back to the system once they are sent.
#pragma once

#include <string>

#include "api/request.h"

namespace zemora {

// Writes `text` (a finished JSON text) as a 200 answer, the way writeJSON
// writes its answers; return Reply::written() after it.
void sendLongJSON(Request& req, std::string&& text);

}  // namespace zemora
