// Finding an account by the username typed for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "store/db.h"

namespace zemora {

// The id of the account named `name` (as cleanUsername makes it), counting
// only active accounts when `activeOnly`; nullopt when there is none.
// Older versions lowered ASCII letters only and may have stored "Éfua":
// such names match in their lower-case form, so they can sign in and
// block the same name being taken again, without rewriting them.
std::optional<int64_t> usernameOwner(Querier& q, const std::string& name, bool activeOnly);

}  // namespace zemora
