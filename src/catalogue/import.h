// Loading products in one go from a spreadsheet, and the template for it.
#pragma once

#include "api/request.h"
#include "backup/folders.h"

namespace zemora {

// POST /api/products/import {"rows", "set_stock"}: matches each row to a
// product by barcode, then by name, updates or creates it, all in one
// transaction; answers {"created", "updated", "skipped", "problems"}.
Reply importProducts(Context& ctx, Request& req, const User* user);

// POST /api/products/template: writes the import template into the exports
// folder and answers where.
Reply productTemplate(Context& ctx, Folders& folders, Request& req, const User* user);

}  // namespace zemora
