// The admin's save of the editable settings, beside the session that serves
// them to the client (GET /api/me).
#pragma once

#include "api/request.h"

namespace zemora {

Reply saveSettings(Context& ctx, Request& req, const User* user);

}  // namespace zemora
