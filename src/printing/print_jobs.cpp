/*
 * Lists the printers and prints receipts and test pages. Each print job is rendered completely
 * before withoutDatabase runs the slow printer call, so that call needs only the finished bytes
 * and a printer name. A sale's print is counted after the printer call has succeeded and only if
 * the database is still the same one. Printer errors leave here as errors with a readable message.
 */
#include "printing/print_jobs.h"

#include "api/helpers.h"
#include "api/without_database.h"
#include "platform/printers.h"
#include "printing/logo_api.h"
#include "printing/print_settings.h"
#include "sales/print_count.h"
#include "sales/receipt.h"
#include "store/context.h"
#include "store/settings.h"
#include "util/error.h"
#include "util/log.h"
#include "util/text.h"

namespace zemora {
namespace {

// Copies of a first print: the setting when it is 1 to 3, else 1.
int64_t firstPrintCopies(const json& s) {
  std::optional<int64_t> n = parseInt64(settingText(s, "print_copies"));
  return n && *n >= 1 && *n <= 3 ? *n : 1;
}

bool flagOn(const json& s, const char* key) {
  return settingText(s, key) == "1";
}

// The spooler's reasons often end in a full stop of their own.
std::string withoutFinalStop(std::string text) {
  while (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

Reply apiPrinters(Context& ctx, Request& req, const User*) {
  platform::PrinterList list;
  try {
    // The result is ignored because nothing after this call touches the database.
    withoutDatabase(ctx, req, [&] { list = platform::listPrinters(); });
  } catch (const platform::PrintError& e) {
    throw std::runtime_error(std::string("could not list printers: ") + e.what());
  }
  return json{{"printers", list.names}, {"default", list.defaultName}};
}

Reply printSale(Context& ctx, LogoCache& logos, Request& req, const User* user) {
  int64_t id = pathID(req, "id");
  Receipt r = buildReceipt(*ctx.db, id);
  int64_t owner = ctx.db->queryInt("SELECT user_id FROM sales WHERE id = ?", {id});
  if (!user->IsAdmin() && owner != user->id)
    throw ApiError(403, "You can only print your own receipts.");
  json s = settings(*ctx.db);

  // A reprint is one copy, whatever the setting says.
  int64_t copies = r.printCount == 0 ? firstPrintCopies(s) : 1;
  std::string logo = receiptLogo(ctx, logos, s, r.width);
  bool cut = flagOn(s, "cut_paper");
  std::string bytes;
  for (int64_t i = 0; i < copies; ++i) {
    // The drawer opens with the first copy of a first print only, and only when cash was taken; a
    // reprint never opens it.
    bool drawer = i == 0 && r.printCount == 0 && flagOn(s, "open_drawer") && r.cash > 0;
    // Three copies of a first print pass 0, 1 and 2; a reprint passes the count so far. All copies
    // are joined into one job.
    bytes += renderReceiptEscPos(r, logo, i + r.printCount, cut, drawer);
  }
  bool sameDatabase = true;
  try {
    sameDatabase = withoutDatabase(ctx, req, [&] {
      platform::printRaw(settingText(s, "printer_name"), bytes,
                         strf("Receipt %lld", static_cast<long long>(r.receiptNo)));
    });
  } catch (const platform::PrintError& e) {
    // Leaving here skips recordPrint, so a failed first print is not counted and the next try
    // still gets its full copies and drawer pulse.
    throw ApiError(502, "Printing failed: " + withoutFinalStop(e.what()) +
                            ". The sale is saved \u2014 check the printer and press Print again.");
  }
  // After a restore the same id may name another sale, or none.
  if (sameDatabase)
    recordPrint(*ctx.db, user, id);
  else
    logLine(strf("print: receipt %lld printed while a backup was restored; its print is not counted",
                 static_cast<long long>(r.receiptNo)));
  return json{{"printed", true}, {"copies", copies}};
}

std::string widthRuler(int width) {
  std::string out;
  // Column 9 gives 9, column 10 gives 0 and column 11 gives 1, so a width of 12 ends in 9012.
  for (int c = 1; c <= width; ++c) out += static_cast<char>('0' + c % 10);
  return out;
}

PrintRows testPageRows(const json& s, const std::string& printer, int width) {
  return {{"Shop", settingText(s, "shop_name")},
          {"Printer", printer},
          {"Characters per line", std::to_string(width)},
          {"---", ""},
          {"Money sign check", settingText(s, "currency") + " 1,234.50"}};
}

Reply printTest(Context& ctx, LogoCache& logos, Request& req, const User*) {
  json body = readJSON(req);
  std::string printer = jsonStr(body, "printer");
  int64_t width = jsonInt(body, "width");
  // Checked before the narrowing to int below; 23 or 65 becomes 48, while 24 and 64 are kept.
  if (width < 24 || width > 64) width = 48;
  json s = json::object();
  // The test page does without settings: if they cannot be read, s stays an empty object, its
  // texts are "" and the paper is not cut.
  try {
    s = settings(*ctx.db);
  } catch (const std::exception&) {
  }
  int w = static_cast<int>(width);
  std::string bytes = renderLinesEscPos(
      "Zemora POS test print", receiptLogo(ctx, logos, s, w), w, testPageRows(s, printer, w),
      {widthRuler(w), "If the line of numbers above fits on one line, the width is right."},
      flagOn(s, "cut_paper"));
  try {
    withoutDatabase(ctx, req, [&] { platform::printRaw(printer, bytes, "Zemora POS test"); });
  } catch (const platform::PrintError& e) {
    throw ApiError(502, std::string("Printing failed: ") + e.what());
  }
  return {};
}

}  // namespace zemora
