/*
 * Builds the shop database in four numbered steps of SQL and hands the texts out as one ordered
 * list. The first text lays down the base tables, indexes and triggers, and the later ones only
 * add to it. Order matters because a later text uses what an earlier one made: the fourth indexes
 * sale_items.pack_qty, a column the third adds. Much of the bookkeeping is held by the tables
 * themselves, through CHECKs that tie amounts together and triggers that abort edits to recorded
 * history, so code that writes these tables has to satisfy both.
 */
#include "store/schema.h"

namespace zemora {
namespace {

// Amounts must agree within a row or the insert fails. With subtotal 1000 and discount 100 the
// total must be 900; paid as 500 cash and 400 momo, the four paid columns add up to 900, and 600
// handed over makes change_given 600 - 500 = 100. A sale line with qty 3 at unit_price 250 must
// carry line_total 750. sales_amounts_locked names its columns, so a void can still set status,
// voided_at and void_reason while receipt number, seller, time and amounts stay fixed. A column
// added to sales later is not locked unless that trigger is recreated with it.
const char* kMigration1 = R"SQL(
CREATE TABLE settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);

CREATE TABLE users (
  id INTEGER PRIMARY KEY,
  username TEXT NOT NULL UNIQUE COLLATE NOCASE,
  full_name TEXT NOT NULL,
  role TEXT NOT NULL CHECK(role IN ('admin','sales')),
  pass_hash TEXT NOT NULL,
  active INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  last_login_at TEXT
);

CREATE TABLE sessions (
  token_hash TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  created_at TEXT NOT NULL,
  last_seen_at TEXT NOT NULL
);

CREATE TABLE categories (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE COLLATE NOCASE
);

CREATE TABLE products (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  barcode TEXT UNIQUE,
  category_id INTEGER REFERENCES categories(id) ON DELETE SET NULL,
  unit TEXT NOT NULL DEFAULT 'pc',
  cost_price INTEGER NOT NULL DEFAULT 0 CHECK(cost_price >= 0),
  sell_price INTEGER NOT NULL DEFAULT 0 CHECK(sell_price >= 0),
  stock INTEGER NOT NULL DEFAULT 0,
  reorder_level INTEGER NOT NULL DEFAULT 0,
  active INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX products_name ON products(name COLLATE NOCASE);

CREATE TABLE price_changes (
  id INTEGER PRIMARY KEY,
  product_id INTEGER NOT NULL REFERENCES products(id),
  at TEXT NOT NULL,
  user_id INTEGER,
  old_sell INTEGER NOT NULL,
  new_sell INTEGER NOT NULL,
  old_cost INTEGER NOT NULL,
  new_cost INTEGER NOT NULL,
  reason TEXT
);
CREATE INDEX price_changes_product ON price_changes(product_id, at);

CREATE TABLE customers (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  phone TEXT,
  note TEXT,
  balance INTEGER NOT NULL DEFAULT 0,
  credit_limit INTEGER NOT NULL DEFAULT 0,
  active INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL
);

CREATE TABLE shifts (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  opened_at TEXT NOT NULL,
  opening_float INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL DEFAULT 'open' CHECK(status IN ('open','closed')),
  closed_at TEXT,
  closed_by INTEGER,
  counted_cash INTEGER,
  expected_cash INTEGER,
  variance INTEGER,
  cash_sales INTEGER,
  momo_sales INTEGER,
  card_sales INTEGER,
  credit_sales INTEGER,
  refunds INTEGER,
  payouts INTEGER,
  collections INTEGER,
  sales_count INTEGER,
  close_note TEXT
);
CREATE INDEX shifts_user ON shifts(user_id, status);

CREATE TABLE sales (
  id INTEGER PRIMARY KEY,
  receipt_no INTEGER NOT NULL UNIQUE,
  client_ref TEXT UNIQUE,
  created_at TEXT NOT NULL,
  user_id INTEGER NOT NULL REFERENCES users(id),
  shift_id INTEGER REFERENCES shifts(id),
  customer_id INTEGER REFERENCES customers(id),
  customer_name TEXT,
  subtotal INTEGER NOT NULL,
  discount INTEGER NOT NULL DEFAULT 0,
  total INTEGER NOT NULL,
  cost_total INTEGER NOT NULL,
  paid_cash INTEGER NOT NULL DEFAULT 0,
  paid_momo INTEGER NOT NULL DEFAULT 0,
  paid_card INTEGER NOT NULL DEFAULT 0,
  paid_credit INTEGER NOT NULL DEFAULT 0,
  amount_given INTEGER NOT NULL DEFAULT 0,
  change_given INTEGER NOT NULL DEFAULT 0,
  momo_ref TEXT,
  note TEXT,
  status TEXT NOT NULL DEFAULT 'completed' CHECK(status IN ('completed','voided')),
  voided_at TEXT,
  voided_by INTEGER,
  void_reason TEXT,
  void_shift_id INTEGER,
  print_count INTEGER NOT NULL DEFAULT 0,
  CHECK(total = subtotal - discount),
  CHECK(paid_cash + paid_momo + paid_card + paid_credit = total),
  CHECK(change_given = amount_given - paid_cash)
);
CREATE INDEX sales_created ON sales(created_at);
CREATE INDEX sales_shift ON sales(shift_id);
CREATE INDEX sales_user ON sales(user_id, created_at);

CREATE TABLE sale_items (
  id INTEGER PRIMARY KEY,
  sale_id INTEGER NOT NULL REFERENCES sales(id),
  product_id INTEGER NOT NULL REFERENCES products(id),
  name TEXT NOT NULL,
  qty INTEGER NOT NULL CHECK(qty > 0),
  unit_price INTEGER NOT NULL,
  unit_cost INTEGER NOT NULL,
  line_total INTEGER NOT NULL,
  CHECK(line_total = qty * unit_price)
);
CREATE INDEX sale_items_sale ON sale_items(sale_id);
CREATE INDEX sale_items_product ON sale_items(product_id);

CREATE TABLE stock_movements (
  id INTEGER PRIMARY KEY,
  product_id INTEGER NOT NULL REFERENCES products(id),
  at TEXT NOT NULL,
  kind TEXT NOT NULL,
  qty INTEGER NOT NULL,
  balance_after INTEGER NOT NULL,
  unit_cost INTEGER NOT NULL DEFAULT 0,
  ref_type TEXT,
  ref_id INTEGER,
  user_id INTEGER,
  note TEXT
);
CREATE INDEX stock_movements_product ON stock_movements(product_id, at);
CREATE INDEX stock_movements_at ON stock_movements(at);

CREATE TABLE deliveries (
  id INTEGER PRIMARY KEY,
  at TEXT NOT NULL,
  supplier TEXT,
  invoice_no TEXT,
  total_cost INTEGER NOT NULL,
  user_id INTEGER,
  note TEXT
);

CREATE TABLE delivery_items (
  id INTEGER PRIMARY KEY,
  delivery_id INTEGER NOT NULL REFERENCES deliveries(id),
  product_id INTEGER NOT NULL REFERENCES products(id),
  qty INTEGER NOT NULL CHECK(qty > 0),
  unit_cost INTEGER NOT NULL
);

CREATE TABLE stock_counts (
  id INTEGER PRIMARY KEY,
  started_at TEXT NOT NULL,
  started_by INTEGER,
  finished_at TEXT,
  finished_by INTEGER,
  status TEXT NOT NULL DEFAULT 'open' CHECK(status IN ('open','completed','cancelled')),
  title TEXT,
  note TEXT
);

CREATE TABLE stock_count_items (
  id INTEGER PRIMARY KEY,
  count_id INTEGER NOT NULL REFERENCES stock_counts(id),
  product_id INTEGER NOT NULL REFERENCES products(id),
  expected INTEGER NOT NULL,
  counted INTEGER,
  counted_at TEXT,
  counted_by INTEGER,
  unit_cost INTEGER NOT NULL,
  unit_price INTEGER NOT NULL,
  UNIQUE(count_id, product_id)
);

CREATE TABLE expenses (
  id INTEGER PRIMARY KEY,
  spent_on TEXT NOT NULL,
  category TEXT NOT NULL,
  description TEXT,
  amount INTEGER NOT NULL CHECK(amount > 0),
  method TEXT NOT NULL DEFAULT 'drawer',
  shift_id INTEGER,
  user_id INTEGER,
  created_at TEXT NOT NULL,
  deleted_at TEXT,
  deleted_by INTEGER
);
CREATE INDEX expenses_date ON expenses(spent_on);

CREATE TABLE customer_payments (
  id INTEGER PRIMARY KEY,
  customer_id INTEGER NOT NULL REFERENCES customers(id),
  at TEXT NOT NULL,
  amount INTEGER NOT NULL CHECK(amount > 0),
  method TEXT NOT NULL,
  shift_id INTEGER,
  user_id INTEGER,
  note TEXT
);
CREATE INDEX customer_payments_customer ON customer_payments(customer_id, at);

CREATE TABLE held_sales (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL,
  created_at TEXT NOT NULL,
  label TEXT,
  payload TEXT NOT NULL
);

CREATE TABLE audit_log (
  id INTEGER PRIMARY KEY,
  at TEXT NOT NULL,
  user_id INTEGER,
  username TEXT,
  action TEXT NOT NULL,
  entity TEXT,
  entity_id INTEGER,
  details TEXT
);
CREATE INDEX audit_at ON audit_log(at);
CREATE INDEX audit_action ON audit_log(action, at);

CREATE TRIGGER audit_no_delete BEFORE DELETE ON audit_log
BEGIN SELECT RAISE(ABORT, 'audit log is append-only'); END;
CREATE TRIGGER audit_no_update BEFORE UPDATE ON audit_log
BEGIN SELECT RAISE(ABORT, 'audit log is append-only'); END;
CREATE TRIGGER sales_no_delete BEFORE DELETE ON sales
BEGIN SELECT RAISE(ABORT, 'sales cannot be deleted; void them instead'); END;
CREATE TRIGGER sale_items_no_delete BEFORE DELETE ON sale_items
BEGIN SELECT RAISE(ABORT, 'sale items cannot be deleted'); END;
CREATE TRIGGER sale_items_no_update BEFORE UPDATE ON sale_items
BEGIN SELECT RAISE(ABORT, 'sale items cannot be changed'); END;
CREATE TRIGGER stock_movements_no_delete BEFORE DELETE ON stock_movements
BEGIN SELECT RAISE(ABORT, 'stock history is append-only'); END;
CREATE TRIGGER stock_movements_no_update BEFORE UPDATE ON stock_movements
BEGIN SELECT RAISE(ABORT, 'stock history is append-only'); END;
CREATE TRIGGER sales_amounts_locked
BEFORE UPDATE OF receipt_no, created_at, user_id, subtotal, discount, total, cost_total,
  paid_cash, paid_momo, paid_card, paid_credit, amount_given, change_given ON sales
BEGIN SELECT RAISE(ABORT, 'sale amounts cannot be changed'); END;
)SQL";

// CHECK(id = 1) on the primary key limits the table to one row: a second row with id 1 is a
// duplicate key, and any other id fails the check. Changing the logo therefore means updating or
// replacing row 1, not inserting another. The image and its size are NOT NULL, so having no logo
// is expressed by an empty table rather than by a row of nulls.
const char* kMigration2 = R"SQL(
CREATE TABLE shop_logo (
  id INTEGER PRIMARY KEY CHECK(id = 1),
  png BLOB NOT NULL,
  width INTEGER NOT NULL,
  height INTEGER NOT NULL,
  updated_at TEXT NOT NULL
);
)SQL";

// A pack holds at least two, so qty 1 is refused by the CHECK. SQLite adds a NOT NULL column only
// when it has a non-null default, which is why pack_qty carries DEFAULT 1: lines sold before this
// step read as pack_qty 1 and pack_id NULL. ADD COLUMN supplies those values without running an
// UPDATE, which matters because sale_items_no_update from the first migration aborts updates of
// that table; a backfill written as UPDATE would fail here. Several packs may have no barcode,
// since SQLite treats NULLs as distinct in a UNIQUE column.
const char* kMigration3 = R"SQL(
CREATE TABLE product_packs (
  id INTEGER PRIMARY KEY,
  product_id INTEGER NOT NULL REFERENCES products(id),
  name TEXT NOT NULL,
  qty INTEGER NOT NULL CHECK(qty >= 2),
  sell_price INTEGER NOT NULL CHECK(sell_price >= 0),
  barcode TEXT UNIQUE,
  active INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX product_packs_product ON product_packs(product_id);
ALTER TABLE sale_items ADD COLUMN pack_id INTEGER REFERENCES product_packs(id);
ALTER TABLE sale_items ADD COLUMN pack_qty INTEGER NOT NULL DEFAULT 1;
)SQL";

// Indexes for the reports. Period figures read the sales of a time window
// and the lines of those sales from indexes that hold every column they
// sum, so the tables themselves are not read; the partial indexes keep the
// rare rows (voids, losses, refunds booked to a shift) findable without
// scanning millions of others.
const char* kMigration4 = R"SQL(
CREATE INDEX sales_period ON sales(created_at, status, subtotal, discount, total, cost_total,
  paid_cash, paid_momo, paid_card, paid_credit, user_id);
CREATE INDEX sale_items_lines ON sale_items(sale_id, product_id, qty, pack_qty, line_total,
  unit_cost);
CREATE INDEX sales_voided ON sales(voided_at) WHERE voided_at IS NOT NULL;
CREATE INDEX sales_void_shift ON sales(void_shift_id) WHERE void_shift_id IS NOT NULL;
CREATE INDEX stock_movements_losses ON stock_movements(at) WHERE kind IN ('adjust','count');
CREATE INDEX customer_payments_at ON customer_payments(at);
CREATE INDEX customer_payments_shift ON customer_payments(shift_id) WHERE shift_id IS NOT NULL;
CREATE INDEX expenses_shift ON expenses(shift_id) WHERE shift_id IS NOT NULL;
CREATE INDEX shifts_opened ON shifts(opened_at);
CREATE INDEX shifts_closed ON shifts(closed_at);
CREATE INDEX deliveries_at ON deliveries(at);
)SQL";

}  // namespace

// A migration's number is its place in this list, so a new one goes at the end; inserting or
// reordering would shift the numbers of steps that databases have already taken. Changing the text
// of an earlier entry reaches only databases that have not run it yet, and leaves older and newer
// databases with different tables. A change to existing tables therefore needs its own new entry.
const std::vector<std::string>& migrations() {
  // Built from the literals on the first call and kept for the life of the program; C++ makes that
  // initialisation happen once even with several threads. kMigration4 sits at index 3, and a
  // further kMigration constant has no effect until it is added here.
  static const std::vector<std::string> all = {kMigration1, kMigration2, kMigration3, kMigration4};
  // The reference stays valid until static objects are destroyed at exit, so callers can iterate
  // without copying the SQL.
  return all;
}

}  // namespace zemora
