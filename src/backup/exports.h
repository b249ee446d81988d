// Spreadsheet exports: the exports folder in the user's Documents folder and
// the files written into it.
#pragma once

#include <string>
#include <vector>

#include "api/request.h"
#include "backup/csv.h"
#include "backup/folders.h"

namespace zemora {

// The folder's name inside Documents.
inline constexpr const char* kExportsFolderName = "Zemora POS Exports";

// The user's Documents folder (Folders::documentsDir when set). Throws
// std::runtime_error when the system names none.
std::string documentsDir(const Folders& folders);

// The exports folder inside it; not created here.
std::string exportsDir(const Folders& folders);

// Creates the exports folder (with its parents) and gives its path.
std::string makeExportsDir(const Folders& folders);

// Writes the file "{clean name}.csv" (or "{clean name} (n).csv", the first
// free one) into the exports folder, audits the export and answers
// {"path", "folder", "name"}. Throws std::runtime_error when the folder or
// the file cannot be made.
json writeCSV(Context& ctx, const Folders& folders, const User* user, const std::string& name,
              const CsvRow& headings, const std::vector<CsvRow>& rows);

// POST /api/export {"filename", "headers", "rows"}.
Reply exportCSV(Context& ctx, Folders& folders, Request& req, const User* user);

}  // namespace zemora
