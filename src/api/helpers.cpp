/*
 * Turns the raw parts of a request into checked values; a 400 ApiError thrown here becomes the
 * answer in the router's wrapper. A body passes through readJSON first: a depth scan, a value
 * count where the route sets a limit, then the real parse, so the costly step sees only text
 * within bounds. Handlers then take members out with the typed readers, of which jsonMoney and
 * jsonQty add a bound to jsonInt. The helpers share no state.
 */
#include "api/helpers.h"

#include <algorithm>

#include "store/clock.h"
#include "util/error.h"
#include "util/money.h"
#include "util/text.h"

namespace zemora {

// One pass with a string flag: in [{"a":"]"}] the depth goes to 1, then 2, the quoted bracket is
// skipped, and the result is 2.
size_t jsonDepth(std::string_view text, size_t stopAbove) {
  size_t depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      // One level past the limit settles the answer, so a limit of 64 gives at most 65.
      if (deepest > stopAbove) break;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // The depth > 0 test keeps a stray closing bracket from wrapping the unsigned depth.
      --depth;
    }
  }
  return deepest;
}

namespace {

// Counts values as the parser meets them and stops it past the limit.
class ValueCounter : public nlohmann::json_sax<json> {
 public:
  explicit ValueCounter(size_t most) : most_(most) {}
  bool over() const { return count_ > most_; }

  bool null() override { return add(); }
  bool boolean(bool) override { return add(); }
  bool number_integer(number_integer_t) override { return add(); }
  bool number_unsigned(number_unsigned_t) override { return add(); }
  bool number_float(number_float_t, const string_t&) override { return add(); }
  bool string(string_t&) override { return add(); }
  bool binary(binary_t&) override { return add(); }
  bool start_object(std::size_t) override { return add(); }
  bool key(string_t&) override { return true; }  // the member's value counts
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return add(); }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  // Returning false makes the parser stop. With a limit of 3, {"a":[1,2]} counts object, array, 1
  // and 2; the fourth stops it and over() turns true.
  bool add() { return ++count_ <= most_; }
  size_t most_;
  size_t count_ = 0;
};

}  // namespace

bool tooManyJsonValues(std::string_view text, size_t most) {
  // Every value takes at least one byte of text.
  if (text.size() <= most) return false;
  ValueCounter counter(most);
  json::sax_parse(text, &counter);
  // sax_parse returns false for bad syntax and for a passed limit alike, so its result is ignored
  // and the count decides.
  return counter.over();
}

json readJSON(const Request& req) {
  // Copying, printing and freeing a value recurse once per level: a deep
  // one would run the thread out of stack, so it is refused unparsed.
  if (jsonDepth(req.body(), kMaxJsonDepth) > kMaxJsonDepth)
    throw ApiError(400, "Invalid request: the JSON is nested too deeply");
  if (req.maxValues > 0 && tooManyJsonValues(req.body(), req.maxValues))
    throw ApiError(400, "Invalid request: the JSON holds too many values");
  try {
    return json::parse(req.body());
  } catch (const json::exception& e) {
    throw ApiError(400, std::string("Invalid request: ") + e.what());
  }
}

int64_t pathID(const Request& req, const std::string& name) {
  auto v = parseInt64(req.param(name));
  // The sign is looked up in the raw text because the parsed number no longer shows it; front() is
  // reached only once a number was found.
  if (!v || *v <= 0 || req.param(name).front() == '+') throw ApiError(400, "invalid id");
  return *v;
}

int64_t qInt(const Request& req, const std::string& name, int64_t def) {
  auto v = parseInt64(req.query(name));
  return v ? *v : def;
}

DateRange dateRange(const Request& req) {
  std::string from = req.query("from");
  if (from.empty()) from = todayStr();
  std::string to = req.query("to");
  if (to.empty()) to = from;
  auto a = parseDay(from), b = parseDay(to);
  if (!a || !b) throw ApiError(400, "Dates must look like 2026-10-17");
  // YYYY-MM-DD texts sort in date order, so a reversed pair is simply swapped. A past "to" without
  // "from" therefore runs from that day to today.
  if (*b < *a) std::swap(a, b);
  return DateRange{*a, *b, *a + " 00:00:00", dayEndBound(*b)};
}

bool allowedHost(const std::string& host) {
  std::string h = host;
  if (!h.empty() && h.front() == '[') {
    // "[::1]" or "[::1]:port"
    size_t close = h.find(']');
    if (close != std::string::npos) {
      std::string rest = h.substr(close + 1);
      if (rest.empty() || rest.front() == ':') h = h.substr(0, close + 1);
    }
  } else if (std::count(h.begin(), h.end(), ':') == 1) {
    h = h.substr(0, h.find(':'));
  }
  return h == "127.0.0.1" || h == "localhost" || h == "::1" || h == "[::1]";
}

namespace {
[[noreturn]] void badMember(const char* key, const char* want) {
  throw ApiError(400, strf("Invalid request: \"%s\" must be %s", key, want));
}
}  // namespace

std::string jsonStr(const json& body, const char* key) {
  // find() gives end() on anything but an object, so without this check an array body would read
  // as one whose members are all missing.
  if (!body.is_object()) throw ApiError(400, "Invalid request: expected a JSON object");
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return "";
  if (!it->is_string()) badMember(key, "a text");
  return it->get<std::string>();
}

int64_t jsonInt(const json& body, const char* key) {
  if (!body.is_object()) throw ApiError(400, "Invalid request: expected a JSON object");
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return 0;
  // is_number_integer() holds for unsigned values too: check those first, so
  // that a number above the signed range is refused instead of wrapping.
  if (it->is_number_unsigned()) {
    if (it->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) badMember(key, "a smaller number");
    return static_cast<int64_t>(it->get<uint64_t>());
  }
  // A number with a fraction or exponent, even 5.0, is parsed as a float and falls through to the
  // refusal, as does an integer too big for 64 bits.
  if (it->is_number_integer()) return it->get<int64_t>();
  badMember(key, "a whole number");
}

bool jsonBool(const json& body, const char* key) {
  if (!body.is_object()) throw ApiError(400, "Invalid request: expected a JSON object");
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return false;
  if (!it->is_boolean()) badMember(key, "true or false");
  return it->get<bool>();
}

int64_t jsonMoney(const json& body, const char* key) {
  int64_t v = jsonInt(body, key);
  // Comparing with both bounds avoids negating v, which would overflow for INT64_MIN.
  if (v > kMaxAmount || v < -kMaxAmount) throw ApiError(400, "That amount is too large.");
  return v;
}

int64_t jsonQty(const json& body, const char* key) {
  int64_t v = jsonInt(body, key);
  if (v > kMaxCount || v < -kMaxCount) throw ApiError(400, "That quantity is too large.");
  return v;
}

}  // namespace zemora
