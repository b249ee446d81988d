// GET /api/reports/dashboard on the fixture shop, figure by figure, and on
// the edges: an empty shop, the first day of a month, a void today, a
// shift closed over, and the last backup.
#include <filesystem>
#include <fstream>

#include "fixture_shop.h"

namespace zemora::test {
namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class Dashboard : public FixtureShop {};

// The figures are tied together, so a change to one fixture sale moves several of them. Sales A,
// B, C, E, F and G feed the best sellers: Milo earns 15000 on 6 tins and stands before Sugar with
// 4000 on 42 pieces, so the order is not by quantity. Sugar's profit is 4000 - 42 * 80 = 640. The
// two revenues add up to 19000, the gross of those days, so the 100 of discount is not taken off
// the products.
TEST_F(Dashboard, EveryFigureOfTheFixtureShop) {
  json d = get("/api/reports/dashboard");
  // Each key is a path into the reply. Net is gross less discount and is also the sum of the four
  // ways of paying: yesterday 5500 - 100 = 5400 = 2400 + 500 + 2500. The month adds yesterday and
  // today, 5400 + 8500 = 13900; Friday's sale A belongs to February and stays out. Net profit for
  // the month is 2540 + 320 - 2200 - 12000 = -11340. Candle has no stock, so it adds nothing to
  // the stock value but is one of the 4 products.
  expectMembers(d, {
                       // today: F (00:00:00, cash 2000 + momo 500) and G
                       {"/today/count", 2},
                       {"/today/gross", 8500},
                       {"/today/discount", 0},
                       {"/today/net", 8500},
                       {"/today/cost", 6800},
                       {"/today/profit", 1700},
                       {"/today/cash", 8000},
                       {"/today/momo", 500},
                       {"/today/card", 0},
                       {"/today/credit", 0},
                       {"/today/items", 13},
                       // yesterday: B, C, E (23:59:59); D is voided
                       {"/yesterday/count", 3},
                       {"/yesterday/gross", 5500},
                       {"/yesterday/discount", 100},
                       {"/yesterday/net", 5400},
                       {"/yesterday/cost", 4560},
                       {"/yesterday/profit", 840},
                       {"/yesterday/cash", 0},
                       {"/yesterday/momo", 2400},
                       {"/yesterday/card", 500},
                       {"/yesterday/credit", 2500},
                       {"/yesterday/items", 11},
                       // the month to date: B, C, E, F, G
                       {"/month/count", 5},
                       {"/month/gross", 14000},
                       {"/month/discount", 100},
                       {"/month/net", 13900},
                       {"/month/cost", 11360},
                       {"/month/profit", 2540},
                       {"/month/cash", 8000},
                       {"/month/momo", 2900},
                       {"/month/card", 500},
                       {"/month/credit", 2500},
                       {"/month/items", 24},
                       // transport 1500 + food 700; the deleted bill and the
                       // water bill dated the 20th stay out
                       {"/month_expenses", 2200},
                       {"/month_stock_loss", 12000},  // 2 Milo damaged + 1 Rice counted short
                       {"/month_stock_gain", 320},    // 4 Sugar found
                       {"/month_net_profit", 2540 + 320 - 2200 - 12000},
                       {"/low_count", 3},
                       {"/out_count", 1},
                       {"/stock_value",
                        {{"at_cost", 44 * 2000 + 157 * 80 + 12 * 8000},
                         {"at_price", 44 * 2500 + 157 * 100 + 12 * 10000},
                         {"products", 4}}},
                       {"/owed", 1500},
                       {"/last_backup", ""},
                   });

  // Days without a sale have no row, as between 27 February and 3 March. The series reaches back
  // over the month's start, so its sum is larger than the month's net.
  EXPECT_EQ(d["series"], json::parse(R"([
      {"day":"2026-02-27","receipts":1,"sales":5000,"profit":1000},
      {"day":"2026-03-03","receipts":3,"sales":5400,"profit":840},
      {"day":"2026-03-04","receipts":2,"sales":8500,"profit":1700}])"));
  // Only today's sales are grouped here, and hours without one are left out: 2500 + 6000 gives
  // today's 8500.
  EXPECT_EQ(d["hourly"], json::parse(R"([
      {"hour":0,"receipts":1,"sales":2500},
      {"hour":9,"receipts":1,"sales":6000}])"));
  // The last 7 days take in Friday's sale A; B's two Sugar lines (a box of
  // 12 twice and 3 pieces) count 27 pieces.
  EXPECT_EQ(d["top"], json::array({{{"product_id", milo},
                                    {"name", "Milo 400g"},
                                    {"unit", "tin"},
                                    {"qty", 6},
                                    {"revenue", 15000},
                                    {"profit", 3000}},
                                   {{"product_id", sugar},
                                    {"name", "Sugar cube"},
                                    {"unit", "pc"},
                                    {"qty", 24 + 3 + 5 + 10},
                                    {"revenue", 4000},
                                    {"profit", 640}}}));
  json sixPackJSON = {
      {"id", sixPack}, {"name", "Six pack"}, {"qty", 6}, {"sell_price", 14000}, {"barcode", ""}};
  // The largest shortfall comes first: Milo lacks 50 - 44 = 6, while Candle and Rice stand exactly
  // at their reorder levels and lack 0. The alerts list the same products by stock instead, with
  // Candle first and Milo last, so the two orders must not be swapped. Being at the level already
  // counts as low.
  EXPECT_EQ(d["low_stock"], json::array({{{"id", milo},
                                          {"name", "Milo 400g"},
                                          {"stock", 44},
                                          {"reorder_level", 50},
                                          {"unit", "tin"},
                                          {"packs", {sixPackJSON}}},
                                         {{"id", candle},
                                          {"name", "Candle"},
                                          {"stock", 0},
                                          {"reorder_level", 0},
                                          {"unit", "pc"},
                                          {"packs", json::array()}},
                                         {{"id", rice},
                                          {"name", "Rice 5kg"},
                                          {"stock", 12},
                                          {"reorder_level", 12},
                                          {"unit", "bag"},
                                          {"packs", json::array()}}}));
  // S3: float 10000 + sale G 6000 + payment 1000 - refund of D 2500 - pay-out 700.
  EXPECT_EQ(d["open_shifts"], json::array({{{"id", s3},
                                            {"opened_at", "2026-03-04 07:00:00"},
                                            {"opening_float", 10000},
                                            {"cashier", "Kofi Boateng"},
                                            {"expected_cash", 13800},
                                            {"sales_total", 6000},
                                            {"sales_count", 1}}}));
  // Three kinds of event share one list, sorted by time with the newest first. The void stands at
  // the time of voiding on the 4th, though the sale was made on the 3rd. Its amount is the
  // positive sale total, a shift's amount is its signed variance, and a stock loss is negative and
  // valued at cost: 2 Milo at 2000 give -4000 and 10 Sugar at 80 give -800. Only the void has a
  // receipt number. The 4 Sugar found are a gain and do not appear.
  EXPECT_EQ(d["watch"], json::array({
                            {{"kind", "void"},
                             {"at", "2026-03-04 08:30:00"},
                             {"ref_id", saleD},
                             {"receipt_no", 4},
                             {"amount", 2500},
                             {"by_name", "Ama Mensah"},
                             {"note", "Wrong item"}},
                            {{"kind", "cash_short"},
                             {"at", "2026-03-04 00:30:00"},
                             {"ref_id", s2},
                             {"receipt_no", nullptr},
                             {"amount", -500},
                             {"by_name", "Kofi Boateng"},
                             {"note", "Short by five cedis"}},
                            {{"kind", "stock_loss"},
                             {"at", "2026-03-03 06:00:00"},
                             {"ref_id", rice},
                             {"receipt_no", nullptr},
                             {"amount", -8000},
                             {"by_name", "Ama Mensah"},
                             {"note", "Rice 5kg (-1) Stock count #1"}},
                            {{"kind", "stock_loss"},
                             {"at", "2026-03-02 17:00:00"},
                             {"ref_id", milo},
                             {"receipt_no", nullptr},
                             {"amount", -4000},
                             {"by_name", "Ama Mensah"},
                             {"note", "Milo 400g (-2) Damaged: Dented tins"}},
                            {{"kind", "stock_loss"},
                             {"at", "2026-02-27 17:00:00"},
                             {"ref_id", sugar},
                             {"receipt_no", nullptr},
                             {"amount", -800},
                             {"by_name", "Ama Mensah"},
                             {"note", "Sugar cube (-10) Expired"}},
                        }));
}

TEST_F(Dashboard, WatchKeepsTheTwelveNewestOfTheLastSevenDays) {
  // Fifteen more losses today; the eight-day-old one never shows.
  adjust("2026-02-25 11:59:59", candle, -1, "missing", "Missing / stolen");
  // Starting at minute 10 keeps the minutes at two digits, so the times run from 11:10 to 11:24.
  // All are later than the fixture's own events of that morning, which therefore drop off the
  // list.
  for (int i = 0; i < 15; ++i)
    adjust("2026-03-04 11:" + std::to_string(10 + i) + ":00", sugar, -1, "own_use", "Tea");
  json watch = get("/api/reports/dashboard")["watch"];
  // The size must hold before the entry at index 11 is read. Twelve entries counted back from
  // 11:24 end at 11:13.
  ASSERT_EQ(watch.size(), 12u);
  EXPECT_EQ(watch[0]["at"], "2026-03-04 11:24:00");
  EXPECT_EQ(watch[11]["at"], "2026-03-04 11:13:00");
}

TEST_F(Dashboard, LastBackupIsTheNewestBackupFile) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(server.dataDir()) / "backups";
  // The folder may not be there yet, and opening a file for writing does not create it.
  fs::create_directories(dir);
  // Makes a one-byte file with the given local time as its modification time. The text must be a
  // valid time, since the parsed result is used without a test.
  auto touch = [&](const std::string& name, const std::string& when) {
    // The stream is a temporary that closes at the end of this statement. Setting the time first
    // would be undone by the write.
    std::ofstream(dir / name) << "x";
    fs::last_write_time(dir / name, std::chrono::file_clock::from_sys(*parseLocalTime(when)));
  };
  touch("zemora-20260301-101500-auto.db", "2026-03-01 10:15:00");
  touch("zemora-20260303-090000.db", "2026-03-03 09:00:00");
  touch("notes.txt", "2026-03-04 11:00:00");                         // not a backup
  touch("zemora-20260304-110000-Manual.db", "2026-03-04 11:00:00");  // capitals: not a backup
  // The two files that are no backups carry the latest time, 11:00 on the 4th, so accepting either
  // would change this answer. The dashboard and the alerts must agree on it.
  EXPECT_EQ(get("/api/reports/dashboard")["last_backup"], "2026-03-03 09:00:00");
  EXPECT_EQ(get("/api/alerts")["last_backup"], "2026-03-03 09:00:00");
}

// Builds on the shop without the fixture's sales, so each test lays down its own products, sales
// and clock, and its figures depend on nothing else.
class DashboardEdges : public ReportShop {};

TEST_F(DashboardEdges, AShopWithoutSales) {
  // The 5 loaves give the stock value expected below: 5 * 800 = 4000 at cost and 5 * 1000 = 5000
  // at selling price. They are above the reorder level of 2, which keeps the low stock list empty.
  product("Bread", 1000, 800, "loaf", 2, 0, 5, "2026-03-01 08:00:00");
  setNow("2026-03-04 12:00:00");
  json d = get("/api/reports/dashboard");
  // One object serves today, yesterday and the month: with no sales every figure must be present
  // as 0, not missing or null.
  json zero = {{"count", 0}, {"gross", 0},  {"discount", 0}, {"net", 0},
               {"cost", 0},  {"profit", 0}, {"cash", 0},     {"momo", 0},
               {"card", 0},  {"credit", 0}, {"items", 0}};
  // The lists are empty arrays here; the series and the hours are not padded with zero rows.
  expectMembers(d,
                {{"/today", zero},
                 {"/yesterday", zero},
                 {"/month", zero},
                 {"/series", json::array()},
                 {"/hourly", json::array()},
                 {"/top", json::array()},
                 {"/watch", json::array()},
                 {"/open_shifts", json::array()},
                 {"/low_stock", json::array()},
                 {"/month_expenses", 0},
                 {"/month_net_profit", 0},
                 {"/owed", 0},
                 {"/stock_value", {{"at_cost", 4000}, {"at_price", 5000}, {"products", 1}}}},
                "empty shop");
}

// On the 1st the month so far is today; a sale voided today counts nowhere
// but in the watch list; a shift counted over shows with a positive amount.
TEST_F(DashboardEdges, FirstDayOfTheMonth) {
  int64_t tea = product("Tea", 500, 300, "pc", 0, 0, 100, "2026-03-01 08:00:00");
  int64_t shift = openShift(kofiUser, "2026-03-31 08:00:00", 0);
  sale("2026-03-31 22:00:00", kofiUser, {{tea, 1}}, {.cash = 500});
  // With no float and 500 taken in cash, a count of 700 is 200 over.
  closeShift(shift, kofiUser, "2026-03-31 23:00:00", 700, "Found 2 cedis extra");
  shift = openShift(kofiUser, "2026-04-01 08:00:00", 0);
  // This is the one sale that counts today: 2 * 500 = 1000, with a profit of 2 * (500 - 300) =
  // 400.
  sale("2026-04-01 09:00:00", kofiUser, {{tea, 2}}, {.cash = 1000});
  // Its id is kept because the watch list must point back to this very sale once it is voided.
  int64_t voided = sale("2026-04-01 10:00:00", kofiUser, {{tea, 3}}, {.cash = 1500});
  voidSale(voided, adminUser, "2026-04-01 10:05:00", "Rang twice");
  // Moves the clock past the sales and the void, so that the report takes 1 April as today and 31
  // March as yesterday.
  setNow("2026-04-01 15:00:00");

  json d = get("/api/reports/dashboard");
  // Yesterday's 500 falls in March, so it must show under yesterday and not in the month.
  EXPECT_EQ(d["month"], d["today"]);
  // A number in a path picks an array entry. The series runs from the oldest day, so 1 April is
  // entry 1 after 31 March; the watch list runs from the newest, so the void of 10:05 comes before
  // the shift closed the evening before. The kind stays "cash_short" for a shift that is over, and
  // only the sign of the amount tells them apart.
  expectMembers(
      d,
      {{"/today/count", 1},
       {"/today/net", 1000},
       {"/yesterday/net", 500},
       {"/series/1", {{"day", "2026-04-01"}, {"receipts", 1}, {"sales", 1000}, {"profit", 400}}},
       {"/watch/0/kind", "void"},
       {"/watch/0/ref_id", voided},
       {"/watch/0/amount", 1500},
       {"/watch/1/kind", "cash_short"},
       {"/watch/1/amount", 200},
       {"/watch/1/note", "Found 2 cedis extra"}},
      "first of April");
  // The paths above would not notice an extra row, so the number of days is checked by itself.
  EXPECT_EQ(d["series"].size(), 2u);
}

}  // namespace
}  // namespace zemora::test
