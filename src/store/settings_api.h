// The admin's save of the editable settings.
#pragma once

#include "api/request.h"

namespace zemora {

Reply saveSettings(Context& ctx, Request& req, const User* user);

}  // namespace zemora
