/*
 * Brackets a wait with unlock and lock, reading the serial of ctx.db only while the hold is owned,
 * so a swap made meanwhile shows as a different number.
 */
#include "api/without_database.h"

#include "store/context.h"

namespace zemora {

bool withoutDatabase(Context& ctx, Request& req, const std::function<void()>& wait) {
  std::shared_lock<std::shared_mutex>* hold = req.dbHold;
  if (!hold || !hold->owns_lock()) {
    wait();
    return true;
  }
  uint64_t before = ctx.db ? ctx.db->serial() : 0;
  hold->unlock();
  try {
    wait();
  } catch (...) {
    hold->lock();
    throw;
  }
  hold->lock();
  return ctx.db && ctx.db->serial() == before;
}

}  // namespace zemora
