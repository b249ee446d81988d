// Opening the program's folders and exported files on the desktop.
#pragma once

#include "api/request.h"
#include "backup/folders.h"

namespace zemora {

// POST /api/system/open {"target", "path"}: "data", "backups", "exports",
// "file" (a file inside the exports folder) or "update" (the new version's
// download page). Cashiers may open only "file" and "exports".
Reply openPath(Context& ctx, Folders& folders, Request& req, const User* user);

}  // namespace zemora
