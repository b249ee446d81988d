// Opening the program's folders and exported files on the desktop.
#pragma once

#include "api/request.h"

namespace zemora {

// POST /api/system/open {"target", "path"}: "data", "backups", "exports",
// "file" (a file inside the exports folder) or "update" (the new version's
// download page). Cashiers may open only "file" and "exports".
Reply openPath(App& app, Request& req, const User* user);

}  // namespace zemora
