// Request helpers: query numbers, date ranges and bounded body members.
#include <gtest/gtest.h>

#include "api/helpers.h"
#include "store/clock.h"
#include "util/error.h"
#include "util/money.h"

namespace zemora {
namespace {

// The request helpers are called directly here, with no server running. A FakeRequest owns the
// httplib request and response and builds a Request from them, so those two must stay declared
// before it; query pairs go into the params, and a test that needs a body sets it on the http
// member afterwards. Helpers refuse input by throwing ApiError, which the tests either catch in
// place or pass through refusal, which turns it into a status and message that can be compared.
struct FakeRequest {
  httplib::Request http;
  httplib::Response res;
  Request req{http, res, "GET /x", {}};
  explicit FakeRequest(std::initializer_list<std::pair<const char*, const char*>> query) {
    for (auto [k, v] : query) http.params.emplace(k, v);
  }
};

// The end is exclusive: it is midnight after the last day. From 2026-03-10 to 2026-03-01 is
// swapped, so the first day is the 1st, the last is the 10th and the end is the 11th at 00:00:00.
// An empty "to" takes the day of "from". The other rows carry the end over a new year and over 29
// February of a leap year.
TEST(DateRange, WholeDaysWithSwapAndDefaults) {
  struct Case {
    const char* from;
    const char* to;
    const char* first;
    const char* last;
    const char* start;
    const char* end;
  } cases[] = {
      {"2026-03-10", "2026-03-01", "2026-03-01", "2026-03-10", "2026-03-01 00:00:00",
       "2026-03-11 00:00:00"},
      {"2026-03-10", "", "2026-03-10", "2026-03-10", "2026-03-10 00:00:00", "2026-03-11 00:00:00"},
      {"2026-12-31", "2026-12-31", "2026-12-31", "2026-12-31", "2026-12-31 00:00:00",
       "2027-01-01 00:00:00"},
      {"2028-02-28", "2028-02-29", "2028-02-28", "2028-02-29", "2028-02-28 00:00:00",
       "2028-03-01 00:00:00"},
  };
  for (const auto& c : cases) {
    FakeRequest f{{"from", c.from}, {"to", c.to}};
    DateRange r = dateRange(f.req);
    EXPECT_EQ(r.firstDay, c.first);
    EXPECT_EQ(r.lastDay, c.last);
    EXPECT_EQ(r.start, c.start);
    EXPECT_EQ(r.end, c.end);
  }
  // No dates: today, whichever side of midnight it was asked.
  FakeRequest none{};
  // Today is read on both sides of the call, because midnight may pass between two of these lines;
  // either day is then right.
  std::string before = todayStr();
  std::string today = dateRange(none.req).firstDay;
  std::string after = todayStr();
  EXPECT_TRUE(today == before || today == after) << today;
}

// The shape alone is not enough: 2026-02-30 is well formed but no such day exists, and "
// 2026-03-1" has the ten characters of a good date.
TEST(DateRange, RefusesMalformedDates) {
  for (const char* bad : {"2026-3-10", "10/03/2026", "2026-02-30", "2026-13-01", "yesterday",
                          "2026-03-10x", " 2026-03-1"}) {
    FakeRequest f{{"from", bad}};
    try {
      dateRange(f.req);
      // Reached only when dateRange did not throw.
      ADD_FAILURE() << bad;
    } catch (const ApiError& e) {
      EXPECT_EQ(e.status, 400);
      EXPECT_EQ(e.msg, "Dates must look like 2026-10-17");
    }
  }
}

// Missing, empty and unreadable values all give the default without an error, while a negative
// number is taken as it is.
TEST(QInt, FallsBackToTheDefault) {
  FakeRequest f{{"a", "12"}, {"b", ""}, {"c", "x1"}, {"d", "-4"}};
  EXPECT_EQ(qInt(f.req, "a", 5), 12);
  EXPECT_EQ(qInt(f.req, "b", 5), 5);
  EXPECT_EQ(qInt(f.req, "c", 5), 5);
  EXPECT_EQ(qInt(f.req, "d", 5), -4);
  EXPECT_EQ(qInt(f.req, "missing", 5), 5);
}

TEST(JsonInt, RefusesNumbersBeyondTheSignedRange) {
  // "over" is INT64_MAX + 1 and "huge" is UINT64_MAX. The JSON library holds both as unsigned, and
  // a plain conversion to int64_t would turn them into INT64_MIN and -1, so they have to be
  // refused rather than converted.
  json body = json::parse(
      R"({"max": 9223372036854775807, "min": -9223372036854775808, "over": 9223372036854775808,
          "huge": 18446744073709551615, "text": "5", "real": 1.5})");
  EXPECT_EQ(jsonInt(body, "max"), INT64_MAX);
  EXPECT_EQ(jsonInt(body, "min"), INT64_MIN);
  EXPECT_EQ(jsonInt(body, "missing"), 0);
  for (const char* key : {"over", "huge", "text", "real"}) {
    EXPECT_THROW(jsonInt(body, key), ApiError) << key;
  }
}

// The status and message that `f` throws; {0, ""} when it throws nothing.
template <class F>
std::pair<int, std::string> refusal(F f) {
  // Only ApiError is turned into a result; any other exception passes through and fails the test.
  try {
    f();
  } catch (const ApiError& e) {
    return {e.status, e.msg};
  }
  return {0, ""};
}

TEST(BoundedMembers, AmountsAndQuantitiesKeepWithinTheirBounds) {
  const std::pair<int, std::string> fine{0, ""};
  const std::pair<int, std::string> amount{400, "That amount is too large."};
  const std::pair<int, std::string> qty{400, "That quantity is too large."};
  struct Case {
    json value;
    // Both bounds are inclusive and the same on either side of zero. The quantity bound is the
    // lower one: kMaxCount + 1 is still a fine amount but already too large a quantity.
    std::pair<int, std::string> asMoney, asQty;
  } cases[] = {
      {0, fine, fine},
      {kMaxCount, fine, fine},
      {-kMaxCount, fine, fine},
      {kMaxCount + 1, fine, qty},
      {-kMaxCount - 1, fine, qty},
      {kMaxAmount, fine, qty},
      {-kMaxAmount, fine, qty},
      {kMaxAmount + 1, amount, qty},
      {-kMaxAmount - 1, amount, qty},
      {INT64_MAX, amount, qty},
      {INT64_MIN, amount, qty},
      {int64_t{5000000000000000000}, amount, qty},
  };
  for (const auto& c : cases) {
    json body = {{"v", c.value}};
    // The inner check compares the value when it is accepted. When the reader throws, that check
    // is skipped and only the refusal is compared.
    EXPECT_EQ(refusal([&] { EXPECT_EQ(jsonMoney(body, "v"), c.value.get<int64_t>()); }), c.asMoney)
        << c.value;
    EXPECT_EQ(refusal([&] { EXPECT_EQ(jsonQty(body, "v"), c.value.get<int64_t>()); }), c.asQty)
        << c.value;
  }
  // Still the plain reader underneath: wrong types and missing members.
  json body = json::parse(R"({"real": 1.5, "text": "5"})");
  EXPECT_EQ(jsonMoney(body, "missing"), 0);
  EXPECT_EQ(jsonQty(body, "missing"), 0);
  EXPECT_EQ(refusal([&] { jsonMoney(body, "real"); }).first, 400);
  EXPECT_EQ(refusal([&] { jsonQty(body, "text"); }).first, 400);
}

// Three two-byte characters make six bytes and still fit a limit of 3; one more letter makes four
// characters and is refused.
TEST(CheckLength, CountsCharactersNotBytes) {
  std::string cedi = "\xC2\xA2";  // two bytes, one character
  struct Case {
    std::string text;
    size_t max;
    bool ok;
  } cases[] = {
      {"", 0, true},
      {"abc", 3, true},
      {"abcd", 3, false},
      {cedi + cedi + cedi, 3, true},
      {cedi + cedi + cedi + "a", 3, false},
      {std::string(40, 'x'), kMaxPhone, true},
      {std::string(41, 'x'), kMaxPhone, false},
  };
  for (const auto& c : cases) {
    auto got = refusal([&] { checkLength(c.text, c.max, "note"); });
    if (c.ok) {
      EXPECT_EQ(got.first, 0) << c.text;
    } else {
      EXPECT_EQ(got, std::make_pair(400, "The note is too long (at most " + std::to_string(c.max) +
                                             " characters)."))
          << c.text;
    }
  }
}

TEST(JsonDepth, CountsNestingOutsideStrings) {
  struct Case {
    const char* text;
    size_t depth;
    const char* what;
  } cases[] = {
      {"1", 0, "a number"},
      {"[]", 1, "an empty array"},
      {"{\"a\":[1,{\"b\":[]}]}", 4, "objects and arrays"},
      {"[[[]],[[[]]]]", 4, "the deepest branch counts"},
      {"\"[[[[\"", 0, "brackets in a string"},
      {"[\"\\\"[[\"]", 1, "an escaped quote keeps the string open"},
      {"[\"\\\\\",[[]]]", 3, "an escaped backslash closes it"},
      {"]]]][", 1, "closing brackets first"},
  };
  for (const auto& c : cases) EXPECT_EQ(jsonDepth(c.text), c.depth) << c.what;
  // With a limit of 64 the result is 65, one past the limit, and not a million: enough to know
  // that the text is too deep.
  EXPECT_EQ(jsonDepth(std::string(1000000, '['), 64), 65u);
}

TEST(ReadJson, RefusesNestingDeeperThanTheLimit) {
  // The brackets balance, so depth is the only reason to refuse these bodies. The limit itself is
  // still accepted.
  for (size_t depth : {kMaxJsonDepth, kMaxJsonDepth + 1, size_t{100000}}) {
    FakeRequest f{};
    f.http.body = std::string(depth, '[') + std::string(depth, ']');
    if (depth <= kMaxJsonDepth) {
      EXPECT_TRUE(readJSON(f.req).is_array());
      continue;
    }
    try {
      readJSON(f.req);
      ADD_FAILURE() << depth;
    } catch (const ApiError& e) {
      EXPECT_EQ(e.status, 400);
      EXPECT_EQ(e.msg, "Invalid request: the JSON is nested too deeply");
    }
  }
}

}  // namespace
}  // namespace zemora
