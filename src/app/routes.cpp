#include "app/routes.h"

#include "sales/cart_events.h"
#include "sales/create_sale.h"
#include "sales/held.h"
#include "sales/lookup.h"
#include "sales/print_count.h"
#include "sales/void_sale.h"

namespace zemora {

std::vector<Route> apiRoutes() {
  return {
      // Each subsystem's endpoints are listed here as they arrive.
      {"POST", "/api/sales", kSignedIn, createSale},
      {"GET", "/api/sales", kSignedIn, listSales},
      {"GET", "/api/sales/{id}", kSignedIn, getSale},
      {"POST", "/api/sales/{id}/void", kAdmin, voidSale},
      {"POST", "/api/sales/{id}/printed", kSignedIn, markPrinted},
      {"GET", "/api/held", kSignedIn, listHeld},
      {"POST", "/api/held", kSignedIn, holdSale},
      {"DELETE", "/api/held/{id}", kSignedIn, deleteHeld},
      {"POST", "/api/cart-events", kSignedIn, cartEvent},
  };
}

}  // namespace zemora
