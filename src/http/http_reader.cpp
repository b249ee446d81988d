/*
 * Parses requests step by step from whatever bytes have arrived, as a state machine over `buf_`.
 * feed() appends and run() calls the reader for the current state until bytes run out, the request
 * is complete or it fails. readHead finds the end of the head, parseHead checks it and picks the
 * body state, and readLength or readChunks moves the body into `req_`. Bytes past the request stay
 * in `buf_`, so the order of calls is feed() until Done, then take(), then next().
 */
#include "http/http_reader.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <vector>

namespace zemora {
namespace {

constexpr size_t kMaxChunkLine = 1024;
constexpr const char* kUnreadable = "The request could not be read.";

bool isTokenChar(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  // Setting bit 0x20 folds upper case onto lower case: 'A' (0x41) becomes 'a' (0x61). Bytes from
  // 0x80 up stay outside the range and are refused.
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool isToken(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return isTokenChar(c); });
}

// Header values may hold any visible byte (UTF-8 included), blanks and tabs.
bool isFieldValue(std::string_view s) {
  return std::none_of(s.begin(), s.end(), [](char c) {
    // Where char is signed, UTF-8 bytes would be negative and pass for control characters without
    // this cast.
    auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && u != '\t') || u == 0x7f;
  });
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Calls `fn` with each trimmed, non-empty item of a comma-separated value.
template <typename Fn>
void eachItem(std::string_view value, Fn fn) {
  size_t pos = 0;
  // `<=` lets the loop end after a trailing comma or an empty value; both only yield an empty
  // item, which is skipped. "a, ,b" gives "a" and "b".
  while (pos <= value.size()) {
    size_t end = value.find(',', pos);
    if (end == std::string_view::npos) end = value.size();
    std::string_view item = trimBlanks(value.substr(pos, end - pos));
    if (!item.empty()) fn(item);
    pos = end + 1;
  }
}

// A line without its "\r\n" or "\n"; nullopt when a bare CR is left inside.
std::optional<std::string_view> cleanLine(std::string_view line) {
  // Only one CR is taken off, so a line ending in two still has a bare CR and is refused.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.find('\r') != std::string_view::npos) return std::nullopt;
  return line;
}

const std::string_view kMethods[] = {"GET", "HEAD", "POST", "PUT", "DELETE", "PATCH", "OPTIONS"};

}  // namespace

RequestReader::RequestReader(ReaderLimits limits, BodyLimit bodyLimit)
    : limits_(limits), bodyLimit_(std::move(bodyLimit)) {}

RequestReader::Step RequestReader::feed(const char* data, size_t size) {
  buf_.append(data, size);
  // Bytes that arrive after Done are kept in `buf_`, untouched, until next() parses them.
  if (state_ == State::Done) return Step::Done;
  if (state_ == State::Failed) return Step::Fault;
  return run();
}

// Resets everything about the previous request except `buf_`, then parses at once: a client may
// have sent the next request together with the last one, and no further bytes need arrive to
// trigger feed().
RequestReader::Step RequestReader::next() {
  state_ = State::Head;
  scanned_ = 0;
  req_ = httplib::Request();
  remaining_ = 0;
  trailerBytes_ = 0;
  keepAlive_ = true;
  wantsContinue_ = false;
  return run();
}

bool RequestReader::takeContinue() {
  bool want = wantsContinue_;
  wantsContinue_ = false;
  return want;
}

httplib::Request RequestReader::take() {
  httplib::Request out = std::move(req_);
  req_ = httplib::Request();
  return out;
}

void RequestReader::drop() {
  // Swapping with an empty string gives the memory back, which clear() need not do.
  std::string().swap(buf_);
  req_ = httplib::Request();
  state_ = State::Failed;
}

RequestReader::Step RequestReader::fail(int status, std::string message) {
  state_ = State::Failed;
  fault_ = HttpFault{status, std::move(message)};
  // After a fault the start of a following request is unknown, so the connection cannot be reused.
  keepAlive_ = false;
  return Step::Fault;
}

RequestReader::Step RequestReader::run() {
  while (true) {
    Step step;
    switch (state_) {
      case State::Head:
        step = readHead();
        break;
      case State::Length:
        step = readLength();
        break;
      case State::Done:
        return Step::Done;
      case State::Failed:
        return Step::Fault;
      // The chunk states and the trailer share one reader, which moves between them itself.
      default:
        step = readChunks();
    }
    // A part that finished without finishing the request (the head of a
    // request with a body) goes on to the next part.
    if (step != Step::Done || state_ == State::Done) return step;
  }
}

RequestReader::Step RequestReader::readHead() {
  // Blank lines between requests are allowed and skipped.
  if (scanned_ == 0) {
    size_t lead = buf_.find_first_not_of("\r\n");
    buf_.erase(0, lead == std::string::npos ? buf_.size() : lead);
  }
  size_t end = std::string::npos;
  size_t p = scanned_;
  while ((p = buf_.find('\n', p)) != std::string::npos) {
    // The search stops on a line end whose following bytes are not here yet, and resumes there.
    // After "GET / HTTP/1.1\r\nHost: a\r\n" (25 bytes) `p` stays at 24; once "\r\n" arrives, bytes
    // 25 and 26 complete the blank line and `end` is 27.
    if (p + 1 >= buf_.size()) break;
    if (buf_[p + 1] == '\n') {
      end = p + 2;
      break;
    }
    if (buf_[p + 1] == '\r') {
      if (p + 2 >= buf_.size()) break;
      if (buf_[p + 2] == '\n') {
        end = p + 3;
        break;
      }
    }
    ++p;
  }
  if (end == std::string::npos) {
    scanned_ = p == std::string::npos ? buf_.size() : p;
    if (buf_.size() > limits_.maxHeadBytes) return fail(431, "The request headers are too large.");
    return Step::More;
  }
  // Checked again because a head that arrived whole, perhaps with body bytes behind it, never went
  // through the test above.
  if (end > limits_.maxHeadBytes) return fail(431, "The request headers are too large.");
  // The head is copied out first, since parseHead works on views that erasing from `buf_` would
  // spoil.
  std::string head = buf_.substr(0, end);
  buf_.erase(0, end);
  scanned_ = 0;
  return parseHead(head);
}

RequestReader::Step RequestReader::parseHead(std::string_view head) {
  std::vector<std::string_view> lines;
  size_t pos = 0;
  while (pos < head.size()) {
    size_t nl = head.find('\n', pos);
    auto line = cleanLine(head.substr(pos, nl - pos));
    if (!line) return fail(400, kUnreadable);
    lines.push_back(*line);
    pos = nl + 1;
  }
  // The last line is the empty one that ends the head.
  lines.pop_back();

  std::string_view start = lines.front();
  // The request line must hold exactly two spaces, so "GET /a b HTTP/1.1" is refused.
  size_t sp1 = start.find(' ');
  size_t sp2 = sp1 == std::string_view::npos ? sp1 : start.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos || start.find(' ', sp2 + 1) != std::string_view::npos)
    return fail(400, kUnreadable);
  std::string_view method = start.substr(0, sp1);
  std::string_view target = start.substr(sp1 + 1, sp2 - sp1 - 1);
  std::string_view version = start.substr(sp2 + 1);
  if (!isToken(method) || target.empty() || target.front() != '/' || !isFieldValue(target))
    return fail(400, kUnreadable);
  if (version != "HTTP/1.1" && version != "HTTP/1.0") {
    if (version.substr(0, 5) == "HTTP/") return fail(505, "Only HTTP/1.1 is supported.");
    return fail(400, kUnreadable);
  }
  // Methods are compared with case, so "get" gets a 405.
  if (std::find(std::begin(kMethods), std::end(kMethods), method) == std::end(kMethods))
    return fail(405, "That method is not allowed.");

  req_.method = method;
  req_.target = target;
  req_.version = version;
  size_t q = target.find('?');
  // The path is percent-decoded but a '+' in it stays a '+'; `target` keeps the raw form.
  req_.path = httplib::detail::decode_url(std::string(target.substr(0, q)), false);
  if (q != std::string_view::npos)
    httplib::detail::parse_query_text(std::string(target.substr(q + 1)), req_.params);

  // The request line is not counted: with the default limit, 100 headers pass and 101 fail.
  if (lines.size() - 1 > limits_.maxHeaders) return fail(431, "The request has too many headers.");
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    size_t colon = line.find(':');
    // A line folded onto the one before, or a name with blanks, is refused.
    if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
      return fail(400, kUnreadable);
    std::string_view value = trimBlanks(line.substr(colon + 1));
    if (!isFieldValue(value)) return fail(400, kUnreadable);
    req_.headers.emplace(std::string(line.substr(0, colon)), std::string(value));
  }

  bool http10 = version == "HTTP/1.0";
  // HTTP/1.1 stays open unless told "close", and HTTP/1.0 closes unless told "keep-alive".
  keepAlive_ = !http10;
  for (auto [it, end] = req_.headers.equal_range("Connection"); it != end; ++it) {
    eachItem(it->second, [&](std::string_view item) {
      if (equalsNoCase(item, "close")) keepAlive_ = false;
      if (http10 && equalsNoCase(item, "keep-alive")) keepAlive_ = true;
    });
  }

  // The body's framing: chunked, a length, or none.
  bool chunked = false;
  if (req_.has_header("Transfer-Encoding")) {
    std::vector<std::string_view> codings;
    for (auto [it, end] = req_.headers.equal_range("Transfer-Encoding"); it != end; ++it)
      eachItem(it->second, [&](std::string_view item) { codings.push_back(item); });
    // "gzip, chunked" is two codings and gets a 501, as does an empty header.
    if (codings.size() != 1 || !equalsNoCase(codings.front(), "chunked"))
      return fail(501, "That transfer coding is not supported.");
    // Both framings at once is how requests get smuggled.
    if (req_.has_header("Content-Length")) return fail(400, kUnreadable);
    chunked = true;
  }
  size_t length = 0;
  bool hasLength = false;
  bool tooLong = false;
  for (auto [it, end] = req_.headers.equal_range("Content-Length"); it != end; ++it) {
    bool ok = true;
    eachItem(it->second, [&](std::string_view item) {
      if (!std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        ok = false;
        return;
      }
      size_t v = 0;
      // Up to 18 digits fit in 64 bits without overflow. A longer number is only flagged, leaving
      // `v` at 0, and ends in the 413 below.
      bool big = item.size() > 18;
      if (!big)
        for (char c : item) v = v * 10 + static_cast<size_t>(c - '0');
      // Repeated lengths must agree: "5, 5" is read as 5, while "5, 6" is a 400. Comparing `big`
      // as well tells a real 0 from an oversized number.
      if (hasLength && (v != length || big != tooLong)) ok = false;
      hasLength = true;
      length = v;
      tooLong = big;
    });
    if (!ok || !hasLength) return fail(400, kUnreadable);
  }

  // Asked only now because the limit depends on the parsed request; it is kept for readChunks,
  // where the size is not known in advance.
  bodyLimitNow_ = bodyLimit_(req_);
  if (tooLong || length > bodyLimitNow_) return fail(413, "The request is too large.");
  if (chunked) {
    state_ = State::ChunkSize;
  } else if (length > 0) {
    state_ = State::Length;
    remaining_ = length;
  } else {
    state_ = State::Done;
    return Step::Done;
  }
  // Reached only when a body follows, so a request without one never asks for "100 Continue".
  for (auto [it, end] = req_.headers.equal_range("Expect"); it != end; ++it)
    if (equalsNoCase(it->second, "100-continue")) wantsContinue_ = true;
  return Step::Done;  // the head is done; the body follows
}

RequestReader::Step RequestReader::readLength() {
  size_t n = std::min(remaining_, buf_.size());
  // When everything held belongs to the body, the buffers trade places and nothing is copied.
  // Otherwise just `n` bytes move: with 6 missing and 9 held, 3 stay for the next request.
  if (req_.body.empty() && n == buf_.size()) {
    req_.body.swap(buf_);
  } else {
    req_.body.append(buf_, 0, n);
    buf_.erase(0, n);
  }
  remaining_ -= n;
  if (remaining_ > 0) return Step::More;
  state_ = State::Done;
  return Step::Done;
}

RequestReader::Step RequestReader::readChunks() {
  // Bytes are taken from the front through `at` and dropped once on the way
  // out: erasing after every chunk would cost the whole buffer each time.
  size_t at = 0;
  struct DropUsed {
    std::string& buf;
    size_t& at;
    ~DropUsed() { buf.erase(0, at); }
  } dropUsed{buf_, at};
  // "5\r\nhello\r\n0\r\n\r\n" moves `at` to 3 after the size, 8 after the data, 10 after its line
  // end, 13 after the zero size and 15 after the empty trailer line.
  while (true) {
    std::string_view rest = std::string_view(buf_).substr(at);
    switch (state_) {
      case State::ChunkSize: {
        size_t nl = rest.find('\n');
        if (nl == std::string::npos) {
          if (rest.size() > kMaxChunkLine) return fail(400, kUnreadable);
          return Step::More;
        }
        if (nl > kMaxChunkLine) return fail(400, kUnreadable);
        auto line = cleanLine(rest.substr(0, nl));
        if (!line) return fail(400, kUnreadable);
        std::string_view size = trimBlanks(line->substr(0, line->find(';')));
        // At most 15 hex digits cannot overflow 64 bits. The digit check also keeps out "-1" and
        // "0x10", which stoull would accept.
        if (size.empty() || size.size() > 15 || !std::all_of(size.begin(), size.end(), [](char c) {
              return std::isxdigit(static_cast<unsigned char>(c)) != 0;
            }))
          return fail(400, kUnreadable);
        size_t n = std::stoull(std::string(size), nullptr, 16);
        // The size is checked before its data is taken, so the body never exceeds the limit and
        // the subtraction cannot wrap. With a limit of 100 and 60 bytes read, size 28 (40) passes
        // and 29 (41) fails.
        if (n > bodyLimitNow_ - req_.body.size()) return fail(413, "The request is too large.");
        at += nl + 1;
        remaining_ = n;
        state_ = n == 0 ? State::Trailer : State::ChunkData;
        break;
      }
      case State::ChunkData: {
        size_t n = std::min(remaining_, rest.size());
        req_.body.append(rest.data(), n);
        at += n;
        remaining_ -= n;
        if (remaining_ > 0) return Step::More;
        state_ = State::ChunkEnd;
        break;
      }
      case State::ChunkEnd: {
        size_t skip = 0;
        if (!rest.empty() && rest[0] == '\n') skip = 1;
        if (rest.size() >= 2 && rest[0] == '\r' && rest[1] == '\n') skip = 2;
        if (skip == 0) {
          // A lone CR may be the first half of a line end split between two reads, so it waits for
          // the next byte.
          if (rest.empty() || (rest.size() == 1 && rest[0] == '\r')) return Step::More;
          return fail(400, kUnreadable);
        }
        at += skip;
        state_ = State::ChunkSize;
        break;
      }
      case State::Trailer: {
        // Trailer fields are read and dropped; none of ours uses them.
        size_t nl = rest.find('\n');
        if (nl == std::string::npos) {
          // `trailerBytes_` counts finished lines across calls; the unfinished one is added here,
          // so a line that never ends is stopped too.
          if (trailerBytes_ + rest.size() > limits_.maxHeadBytes)
            return fail(431, "The request headers are too large.");
          return Step::More;
        }
        trailerBytes_ += nl + 1;
        if (trailerBytes_ > limits_.maxHeadBytes)
          return fail(431, "The request headers are too large.");
        auto line = cleanLine(rest.substr(0, nl));
        if (!line) return fail(400, kUnreadable);
        bool last = line->empty();
        at += nl + 1;
        if (last) {
          state_ = State::Done;
          return Step::Done;
        }
        break;
      }
      default:
        return Step::Done;
    }
  }
}

}  // namespace zemora
