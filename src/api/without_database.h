// Waiting on something outside the program (the print spooler) without
// holding up a restore: a request keeps the database open for as long as
// it holds the read side of Context::mu.
#pragma once

#include <functional>

#include "api/request.h"

namespace zemora {

// Runs `wait` with the request's hold on the database let go, and takes the
// hold again afterwards (also when `wait` throws). True when the database
// open afterwards is the one that was open before; false after a restore or
// while the database is closed, when nothing learnt before may be written.
bool withoutDatabase(Context& ctx, Request& req, const std::function<void()>& wait);

}  // namespace zemora
