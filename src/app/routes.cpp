#include "app/routes.h"

#include "catalogue/categories.h"
#include "catalogue/products.h"
#include "catalogue/split.h"

namespace zemora {

std::vector<Route> apiRoutes() {
  return {
      // Each subsystem's endpoints are listed here as they arrive.
      {"GET", "/api/products", kSignedIn, listProducts},
      {"GET", "/api/products/{id}", kSignedIn, getProduct},
      {"POST", "/api/products", kAdmin, createProduct},
      {"PUT", "/api/products/{id}", kAdmin, updateProduct},
      {"POST", "/api/products/{id}/price", kAdmin, changePrice},
      {"POST", "/api/products/{id}/split", kAdmin, splitProduct},
      {"GET", "/api/categories", kSignedIn, listCategories},
      {"POST", "/api/categories", kAdmin, saveCategory},
      {"PUT", "/api/categories/{id}", kAdmin, saveCategory},
      {"DELETE", "/api/categories/{id}", kAdmin, deleteCategory},
  };
}

}  // namespace zemora
