/*
 * Drives the category routes through a running server, with an admin who makes the changes and a
 * cashier who reads the list. One test follows a category from creation through renaming to
 * deletion and looks at the products left behind. The other sends names that must be refused,
 * against categories made at its start. The shared fixture also compares stock with the movement
 * history after each test.
 */
#include "catalogue/fixture.h"

namespace zemora::test {
namespace {

using Categories = CatalogueTest;

TEST_F(Categories, MadeRenamedListedAndDeleted) {
  // Outer spaces go and inner runs become one, so this is listed as "soft drinks".
  Resp made = admin.post("/api/categories", {{"name", "  soft   drinks "}});
  ASSERT_EQ(made.status, 200);
  int64_t drinks = made.body["id"];
  int64_t tins = admin.post("/api/categories", {{"name", "Tins"}}).body["id"];
  create({{"name", "Malta"}, {"category_id", drinks}});
  int64_t off = create({{"name", "Fanta"}, {"category_id", drinks}});
  admin.put("/api/products/" + std::to_string(off),
            {{"name", "Fanta"}, {"category_id", drinks}, {"active", false}});

  // Two products carry the category but the count is 1, because Fanta was made inactive.
  EXPECT_EQ(staff.get("/api/categories").body,
            json({{{"id", drinks}, {"name", "soft drinks"}, {"products", 1}},
                  {{"id", tins}, {"name", "Tins"}, {"products", 0}}}));

  EXPECT_EQ(admin.put("/api/categories/" + std::to_string(drinks), {{"name", "Zobo"}}).body,
            json({{"ok", true}}));
  // Renaming an id that does not exist still answers ok.
  EXPECT_EQ(admin.put("/api/categories/999", {{"name", "Nothing"}}).body, json({{"ok", true}}));
  // Zobo now follows Tins: the list is ordered by name.
  EXPECT_EQ(staff.get("/api/categories").body[1]["name"], "Zobo");

  ASSERT_EQ(admin.del("/api/categories/" + std::to_string(drinks)).status, 200);
  // Deleting a category keeps its products, active or not, and clears their category_id.
  EXPECT_EQ(count("SELECT count(*) FROM products WHERE category_id IS NULL"), 2);
  EXPECT_EQ(count("SELECT count(*) FROM categories"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE entity = 'category'"), 0);
}

TEST_F(Categories, NamesAreRequiredAndUniqueWithoutRegardToCase) {
  int64_t tins = admin.post("/api/categories", {{"name", "Tins"}}).body["id"];
  int64_t oil = admin.post("/api/categories", {{"name", "Oil"}}).body["id"];
  // The path "abc" with an empty name gets the name error, so the name is checked before the id.
  struct Case {
    std::string method, path;
    json body;
    int status;
    const char* error;
  } cases[] = {
      {"POST", "/api/categories", {{"name", " \t "}}, 400, "Give the category a name."},
      {"PUT", "/api/categories/abc", {{"name", ""}}, 400, "Give the category a name."},
      {"PUT", "/api/categories/abc", {{"name", "X"}}, 400, "invalid id"},
      {"POST", "/api/categories", {{"name", "TINS"}}, 409, "That category already exists."},
      {"PUT",
       "/api/categories/" + std::to_string(oil),
       {{"name", "tins"}},
       409,
       "That category already exists."},
  };
  for (const auto& c : cases) {
    Resp r = c.method == "POST" ? admin.post(c.path, c.body) : admin.put(c.path, c.body);
    EXPECT_EQ(r.status, c.status) << c.path << c.body;
    EXPECT_EQ(r.error(), c.error) << c.path << c.body;
  }
  // A category may take another spelling of its own name.
  EXPECT_EQ(admin.put("/api/categories/" + std::to_string(tins), {{"name", "TINS"}}).status, 200);
  EXPECT_EQ(staff.post("/api/categories", {{"name", "New"}}).status, 403);
  EXPECT_EQ(staff.del("/api/categories/" + std::to_string(oil)).status, 403);
}

}  // namespace
}  // namespace zemora::test
