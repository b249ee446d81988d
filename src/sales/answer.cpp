/*
 * Writes the response itself and returns Reply::written(): the answer's keys come out sorted,
 * while the receipt, put in last, keeps its own key order.
 */
#include "sales/answer.h"

namespace zemora {

Reply replyWithReceipt(Request& req, const json& answer, const Receipt& receipt) {
  json sorted = answer;
  sorted["receipt"] = nullptr;  // holds the key's sorted place
  ordered_json out(sorted);
  out["receipt"] = receipt;
  req.res.status = 200;
  req.res.set_header("Cache-Control", "no-store");
  req.res.set_content(out.dump(-1, ' ', false, ordered_json::error_handler_t::replace) + "\n",
                      "application/json; charset=utf-8");
  return Reply::written();
}

}  // namespace zemora
