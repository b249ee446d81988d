#include "api/without_database.h"

#include "app/app.h"

namespace zemora {

bool withoutDatabase(App& app, Request& req, const std::function<void()>& wait) {
  std::shared_lock<std::shared_mutex>* hold = req.dbHold;
  if (!hold || !hold->owns_lock()) {
    wait();
    return true;
  }
  uint64_t before = app.db ? app.db->serial() : 0;
  hold->unlock();
  try {
    wait();
  } catch (...) {
    hold->lock();
    throw;
  }
  hold->lock();
  return app.db && app.db->serial() == before;
}

}  // namespace zemora
