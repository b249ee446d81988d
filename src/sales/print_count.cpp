/*
 * Raises a sale's print counter and audits each print after the first. The update and the read are
 * one statement, so two prints at once cannot both see the same count.
 */
#include "sales/print_count.h"

#include <optional>

#include "api/helpers.h"
#include "store/audit.h"
#include "store/context.h"
#include "util/error.h"

namespace zemora {

void recordPrint(Querier& q, const User* user, int64_t saleId) {
  std::optional<int64_t> before;
  int64_t receiptNo = 0;
  // RETURNING gives the new count, so 1 is taken off: the first print yields 0 and no audit, the
  // second yields 1 and is logged as copy 1.
  q.each(
      "UPDATE sales SET print_count = print_count + 1 WHERE id = ? "
      "RETURNING print_count - 1, receipt_no",
      {saleId}, [&](const Row& r) {
        before = r.integer(0);
        receiptNo = r.integer(1);
      });
  if (!before) throw ApiError(404, "Sale not found");
  if (*before > 0)
    audit(q, user, "sale.reprint", saleId, "sale", {{"receipt_no", receiptNo}, {"copy", *before}});
}

Reply markPrinted(Context& ctx, Request& req, const User* user) {
  recordPrint(*ctx.db, user, pathID(req, "id"));
  return {};
}

}  // namespace zemora
