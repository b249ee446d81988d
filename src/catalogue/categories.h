// The category endpoints.
#pragma once

#include "api/request.h"

namespace zemora {

Reply listCategories(App& app, Request& req, const User* user);
// POST makes a category; PUT /{id} renames one.
Reply saveCategory(App& app, Request& req, const User* user);
Reply deleteCategory(App& app, Request& req, const User* user);

}  // namespace zemora
