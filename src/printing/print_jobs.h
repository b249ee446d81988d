// Print jobs over the API: the printer list, a sale's receipt and the test
// page, sent raw to the receipt printer.
#pragma once

#include "api/request.h"
#include "printing/escpos.h"
#include "printing/logo_cache.h"

namespace zemora {

// GET /api/printers
Reply apiPrinters(Context& ctx, Request& req, const User* user);
// POST /api/print/sale/{id}
Reply printSale(Context& ctx, LogoCache& logos, Request& req, const User* user);
// POST /api/print/test
Reply printTest(Context& ctx, LogoCache& logos, Request& req, const User* user);

// The rows of the test page for a printer name and a width.
PrintRows testPageRows(const json& settings, const std::string& printer, int width);
// The test page's ruler: the last digit of every column, 1 to width.
std::string widthRuler(int width);

}  // namespace zemora
