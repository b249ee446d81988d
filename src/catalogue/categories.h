// The category endpoints.
#pragma once

#include "api/request.h"

namespace zemora {

Reply listCategories(Context& ctx, Request& req, const User* user);
// POST makes a category; PUT /{id} renames one.
Reply saveCategory(Context& ctx, Request& req, const User* user);
Reply deleteCategory(Context& ctx, Request& req, const User* user);

}  // namespace zemora
