// Spreadsheet exports: the exports folder in the user's Documents folder and
// the files written into it.
#pragma once

#include <string>
#include <vector>

#include "api/request.h"
#include "backup/csv.h"

namespace zemora {

// The folder's name inside Documents.
inline constexpr const char* kExportsFolderName = "Zemora POS Exports";

// The user's Documents folder (App::documentsDir when set). Throws
// std::runtime_error when the system names none.
std::string documentsDir(const App& app);

// The exports folder inside it; not created here.
std::string exportsDir(const App& app);

// Creates the exports folder (with its parents) and gives its path.
std::string makeExportsDir(const App& app);

// Writes the file "{clean name}.csv" (or "{clean name} (n).csv", the first
// free one) into the exports folder, audits the export and answers
// {"path", "folder", "name"}. Throws std::runtime_error when the folder or
// the file cannot be made.
json writeCSV(App& app, const User* user, const std::string& name, const CsvRow& headings,
              const std::vector<CsvRow>& rows);

// POST /api/export {"filename", "headers", "rows"}.
Reply exportCSV(App& app, Request& req, const User* user);

}  // namespace zemora
