/*
 * Prints one day's summary on the receipt printer. The figures and settings are read and rendered
 * to one string of printer bytes first, because the job itself is sent inside withoutDatabase. The
 * audit entry comes last, so a print that fails is answered with a 502 and leaves no entry.
 */
#include "printing/print_day.h"

#include "api/without_database.h"
#include "platform/printers.h"
#include "printing/day_rows.h"
#include "printing/logo_api.h"
#include "printing/print_settings.h"
#include "reports/day_summary.h"
#include "sales/receipt.h"
#include "store/audit.h"
#include "store/context.h"
#include "store/settings.h"
#include "util/error.h"

namespace zemora {
namespace {

std::string textOf(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

Reply printDay(Context& ctx, LogoCache& logos, Request& req, const User* user) {
  json d = daySummary(*ctx.db, dayParam(req));
  json s = settings(*ctx.db);
  int width = receiptWidth(settingText(s, "receipt_width"));
  std::string bytes = renderLinesEscPos(
      settingText(s, "shop_name") + " - Day summary", receiptLogo(ctx, logos, s, width), width,
      dayRows(d, settingText(s, "currency"), user->full_name, user->IsAdmin()), {"Zemora POS"},
      settingText(s, "cut_paper") == "1");
  bool sameDatabase = true;
  try {
    sameDatabase = withoutDatabase(ctx, req, [&] {
      platform::printRaw(settingText(s, "printer_name"), bytes, "Day summary");
    });
  } catch (const platform::PrintError& e) {
    throw ApiError(502, std::string("Printing failed: ") + e.what());
  }
  // False means the database was exchanged while the job printed; the entry is then skipped, not
  // written into the other database's trail.
  if (sameDatabase)
    audit(*ctx.db, user, "report.day_printed", 0, "", {{"date", textOf(d, "date")}});
  return {};
}

}  // namespace zemora
