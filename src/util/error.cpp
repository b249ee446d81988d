/*
 * Throws the current exception again so that the catch clauses can sort it by type.
 */
#include "util/error.h"

namespace zemora {

void rethrowPrefixed(const std::string& prefix) {
  try {
    throw;
  } catch (const ApiError&) {
    throw;
  } catch (const NoRows& e) {
    throw NoRows(prefix + e.what());
  } catch (const std::exception& e) {
    throw std::runtime_error(prefix + e.what());
  }
}

}  // namespace zemora
