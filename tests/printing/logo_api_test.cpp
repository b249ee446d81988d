/*
 * Drives the shop logo from upload to receipt against a running test server. An upload is
 * normalised and stored with a new version, which serves as the ETag for browsers and as part of
 * the key under which receiptLogo caches printer rasters. The tests look at replies, database rows
 * and the cache itself, and some change the stored row directly to see what is still served from
 * memory.
 */
#include <gtest/gtest.h>

#include "picture_fixture.h"
#include "printing/image_codec.h"
#include "printing/logo.h"
#include "printing/logo_api.h"
#include "store/settings.h"
#include "support/server.h"

namespace zemora::test {
namespace {

class LogoApi : public ::testing::Test {
 protected:
  LogoApi() : admin(signedIn(server, "kofi", "admin")), cashier(signedIn(server, "ama", "sales")) {}

  Resp upload(Client& c, const std::string& bytes) {
    return c.raw("POST", "/api/logo", bytes, {{"X-Zemora", "1"}, {"Content-Type", "image/png"}});
  }
  std::string version() { return setting(server.db(), "logo_version"); }
  // Counts the entries whose details contain the text anywhere, because of the wildcard on both
  // sides.
  int64_t audits(const std::string& detail) {
    return server.db().queryInt(
        "SELECT count(*) FROM audit_log WHERE action = 'settings.logo' AND details LIKE ?",
        {"%" + detail + "%"});
  }

  // Must stay ahead of the clients: members are built in the order they are declared, and both
  // clients sign in through the server while being built.
  TestServer server;
  Client admin, cashier;
};

TEST_F(LogoApi, UploadStoresTheNormalisedPictureAndServesItWithAnETag) {
  EXPECT_EQ(cashier.get("/api/logo").status, 404);
  EXPECT_EQ(cashier.get("/api/logo").error(), "Logo not found");

  // Larger than what is kept, so that the shrinking shows: 2000 x 1000 becomes 512 x 256, with the
  // proportions unchanged.
  std::string png = makePng(2000, 1000, [](int x, int) { return solid(x % 256, 0, 0); });
  Resp up = upload(admin, png);
  ASSERT_EQ(up.status, 200) << up.text;
  EXPECT_EQ(up.body["width"], 512);
  EXPECT_EQ(up.body["height"], 256);
  std::string v1 = up.body["logo_version"];
  EXPECT_FALSE(v1.empty());
  EXPECT_EQ(v1.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos);
  EXPECT_EQ(version(), v1);
  // Packs both columns into one number, 512 and 256 giving 5120256, so a single query checks the
  // two.
  EXPECT_EQ(server.db().queryInt("SELECT width * 10000 + height FROM shop_logo WHERE id = 1"),
            512 * 10000 + 256);
  EXPECT_EQ(audits("\"action\":\"set\""), 1);

  // Public: no session needed.
  Client anyone(server.port());
  Resp got = anyone.get("/api/logo?v=" + v1);
  ASSERT_EQ(got.status, 200);
  EXPECT_EQ(got.header("Content-Type"), "image/png");
  EXPECT_EQ(got.header("ETag"), "\"" + v1 + "\"");
  // With no-cache a browser may keep the picture but must ask again before using it, which is what
  // makes the 304 below useful.
  EXPECT_EQ(got.header("Cache-Control"), "no-cache");
  Picture back = decodeImage(got.text);
  EXPECT_EQ(back.width, 512);
  EXPECT_EQ(back.height, 256);

  Resp same = anyone.get("/api/logo", {{"If-None-Match", "\"" + v1 + "\""}});
  EXPECT_EQ(same.status, 304);
  EXPECT_EQ(same.text, "");
  EXPECT_EQ(anyone.get("/api/logo", {{"If-None-Match", v1}}).status, 200);  // not quoted

  // A new upload: the old ETag gets the new picture.
  Resp up2 = upload(admin, makePng(16, 16, [](int, int) { return solid(0, 0, 0, 0); }));
  ASSERT_EQ(up2.status, 200) << up2.text;
  std::string v2 = up2.body["logo_version"];
  EXPECT_NE(v2, v1);
  Resp fresh = anyone.get("/api/logo", {{"If-None-Match", "\"" + v1 + "\""}});
  EXPECT_EQ(fresh.status, 200);
  EXPECT_EQ(fresh.header("ETag"), "\"" + v2 + "\"");
  Picture white = decodeImage(fresh.text);
  EXPECT_EQ(white.width, 16);
  EXPECT_EQ(white.rgba[0], 255);  // transparent became white
}

TEST_F(LogoApi, RefusalsChangeNothing) {
  // The first body is one byte over 8 MB, and the last picture is one pixel narrower than the 16 x
  // 16 ones that other tests upload with success.
  struct Case {
    std::string name, body, want;
  } cases[] = {
      {"too big a file", std::string(8 * 1024 * 1024 + 1, 'x'),
       "That picture is too big. Use a file smaller than 8 MB."},
      {"not a picture", "hello", "That picture could not be read. Use a PNG or JPG file."},
      {"too small", makePng(15, 400, [](int, int) { return solid(0, 0, 0); }),
       "That picture is too small. Use one at least 100 pixels wide."},
  };
  for (const auto& c : cases) {
    Resp r = upload(admin, c.body);
    EXPECT_EQ(r.status, 400) << c.name;
    EXPECT_EQ(r.error(), c.want) << c.name;
  }
  EXPECT_EQ(version(), "");
  EXPECT_EQ(server.db().queryInt("SELECT count(*) FROM shop_logo"), 0);
  // The picture itself is acceptable, so the 403 can only come from the role.
  EXPECT_EQ(upload(cashier, makePng(16, 16, [](int, int) { return solid(0, 0, 0); })).status, 403);
}

TEST_F(LogoApi, DeleteRemovesTheLogo) {
  ASSERT_EQ(upload(admin, makePng(16, 16, [](int, int) { return solid(0, 0, 0); })).status, 200);
  // The refused attempt comes first, while there is still a logo to lose; the admin's delete then
  // has something to remove.
  EXPECT_EQ(cashier.del("/api/logo").status, 403);
  Resp r = admin.del("/api/logo");
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(r.body, json({{"logo_version", ""}}));
  EXPECT_EQ(version(), "");
  EXPECT_EQ(admin.get("/api/logo").status, 404);
  EXPECT_EQ(audits("\"action\":\"remove\""), 1);
}

TEST_F(LogoApi, ReceiptLogoFollowsTheSettingsAndCachesFourRasters) {
  App& app = server.app();
  ASSERT_EQ(upload(admin, makePng(32, 16, [](int, int) { return solid(0, 0, 0); })).status, 200);
  json s = settings(server.db());
  std::string v = s["logo_version"];
  std::string raster = receiptLogo(app.ctx, app.logos, s, 48);
  std::string png = *server.db().queryText("SELECT png FROM shop_logo");
  // Paper of 48 characters takes a raster 576 dots wide and paper of 32 takes 384, which is 12
  // dots a character. The width is part of the cache key, so one version can have two entries.
  EXPECT_EQ(raster, logoRaster(png, 576));
  EXPECT_EQ(receiptLogo(app.ctx, app.logos, s, 32), logoRaster(png, 384));
  EXPECT_EQ(app.logos.rasters.size(), 2u);
  EXPECT_EQ(app.logos.rasters.count(v + "/576"), 1u);
  EXPECT_EQ(app.logos.rasters.count(v + "/384"), 1u);

  // A cached raster is served without reading the picture again.
  server.db().exec("DELETE FROM shop_logo");
  EXPECT_EQ(receiptLogo(app.ctx, app.logos, s, 48), raster);

  json off = s;
  off["receipt_logo"] = "0";
  EXPECT_EQ(receiptLogo(app.ctx, app.logos, off, 48), "");
  json none = s;
  none["logo_version"] = "";
  EXPECT_EQ(receiptLogo(app.ctx, app.logos, none, 48), "");
  // No picture stored for a new version: no logo, and nothing cached.
  json gone = s;
  gone["logo_version"] = "other";
  // The row was deleted above, so a version that is not in the cache finds nothing to read. Unlike
  // a picture that fails to decode, a missing one leaves no entry, and a picture stored later
  // under that version can still be found.
  EXPECT_EQ(receiptLogo(app.ctx, app.logos, gone, 48), "");
  EXPECT_EQ(app.logos.rasters.size(), 2u);
}

TEST_F(LogoApi, TheCacheHoldsAtMostFourEntries) {
  App& app = server.app();
  ASSERT_EQ(upload(admin, makePng(16, 16, [](int, int) { return solid(0, 0, 0); })).status, 200);
  json s = settings(server.db());
  // Four versions of the same stored picture, at both paper widths: the
  // fifth entry empties the cache first.
  std::vector<size_t> sizes;
  // Versions a and b at two widths fill the cache to 4. The first raster of c finds it full,
  // clears it and is stored alone, so the sizes run 1, 2, 3, 4, 1, 2.
  for (std::string v : {"a", "b", "c"}) {
    s["logo_version"] = v;
    receiptLogo(app.ctx, app.logos, s, 48);
    sizes.push_back(app.logos.rasters.size());
    receiptLogo(app.ctx, app.logos, s, 32);
    sizes.push_back(app.logos.rasters.size());
  }
  EXPECT_EQ(sizes, (std::vector<size_t>{1, 2, 3, 4, 1, 2}));
  EXPECT_EQ(app.logos.rasters.count("c/576"), 1u);
  EXPECT_EQ(app.logos.rasters.count("c/384"), 1u);
  // A hit does not grow it.
  receiptLogo(app.ctx, app.logos, s, 48);
  EXPECT_EQ(app.logos.rasters.size(), 2u);
}

// A restored file may hold a picture no upload would have let in: it is
// refused before decoding, as an upload would be, and the failure is kept,
// so that no receipt decodes it again.
TEST_F(LogoApi, AStoredPictureTheUploadWouldRefuseIsNotDecodedAgain) {
  App& app = server.app();
  auto black = [](int, int) { return solid(0, 0, 0); };
  struct Case {
    const char* version;
    std::string png;
  } cases[] = {
      {"bomb", test::claimSize(makePng(16, 16, black), 16000, 16000)},
      {"spoilt", test::spoilPixels(makePng(32, 16, black))},
      {"huge-file", makePng(16, 16, black) + std::string(9 << 20, '\0')},
  };
  for (const auto& c : cases) {
    // Written straight to the table because the upload would turn these away. Replacing row 1
    // gives each case a fresh picture.
    server.db().exec(
        "INSERT OR REPLACE INTO shop_logo(id, png, width, height, updated_at) "
        "VALUES(1, ?, 16, 16, '2024-01-01 00:00:00')",
        {json::binary(std::vector<uint8_t>(c.png.begin(), c.png.end()))});
    json s = settings(server.db());
    s["logo_version"] = c.version;
    EXPECT_EQ(receiptLogo(app.ctx, app.logos, s, 48), "") << c.version;
    std::string key = std::string(c.version) + "/576";
    // Has to come before the line below, since operator[] would itself add an empty entry for a
    // missing key and hide the failure.
    ASSERT_EQ(app.logos.rasters.count(key), 1u) << c.version;
    EXPECT_EQ(app.logos.rasters[key], "") << c.version;
    // Served from the remembered failure, even with the picture gone.
    server.db().exec("DELETE FROM shop_logo");
    EXPECT_EQ(receiptLogo(app.ctx, app.logos, s, 48), "") << c.version;
  }
}

// The time is in nanoseconds, so two uploads close together still get different versions. The
// digits run from 0 to z: 35 is the last single one, and 36 carries over to "10".
TEST(LogoVersion, IsTheUploadTimeInBase36) {
  EXPECT_EQ(logoVersionAt(0), "0");
  EXPECT_EQ(logoVersionAt(35), "z");
  EXPECT_EQ(logoVersionAt(36), "10");
  EXPECT_EQ(logoVersionAt(1709647629000000000), "czlvi668x0qo");
  EXPECT_EQ(logoCacheKey("abc", 576), "abc/576");
}

}  // namespace
}  // namespace zemora::test
