// The spooler on Linux: CUPS through libcups. The server is the one libcups
// chooses (the CUPS_SERVER environment variable, client.conf, or the local
// scheduler). Every call opens its own connection, so request threads never
// share one, and every operation has a time limit as a whole: a scheduler
// that takes the connection and never answers must not hold a cashier.
#include <cups/cups.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>

#include "platform/printers.h"
#include "util/text.h"

namespace zemora::platform {
namespace {

using Clock = std::chrono::steady_clock;

std::atomic<long long> timeLimitMs{10000};

// The end of one spooler operation. libcups asks it after every second it
// waits whether to go on waiting.
struct Deadline {
  Deadline() : until(Clock::now() + std::chrono::milliseconds(timeLimitMs.load())) {}
  Clock::time_point until;
  bool passed = false;

  int msLeft() const {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    return static_cast<int>(std::max<long long>(left.count(), 1));
  }
  static int keepWaiting(http_t*, void* self) {
    auto* d = static_cast<Deadline*>(self);
    if (Clock::now() < d->until) return 1;
    d->passed = true;
    return 0;
  }
};

struct HttpCloser {
  void operator()(http_t* h) const { httpClose(h); }
};
using Http = std::unique_ptr<http_t, HttpCloser>;

struct IppDeleter {
  void operator()(ipp_t* p) const { ippDelete(p); }
};
using Ipp = std::unique_ptr<ipp_t, IppDeleter>;

// The reason for the last failure, in words: libcups leaves the text of
// errno, which is "Success" when the server simply never answered.
std::string lastError(const Deadline& d) {
  if (d.passed)
    return strf("the print service did not answer within %lld seconds",
                (timeLimitMs.load() + 999) / 1000);
  std::string why = cupsLastErrorString() ? cupsLastErrorString() : "";
  if (why.empty() || why == "Success") return "the print service gave no answer";
  return why;
}

Http connectSpooler(Deadline& d) {
  http_t* h = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                           d.msLeft(), nullptr);
  if (!h) throw PrintError("cannot reach the print service: " + lastError(d));
  // Every read and write waits a second at a time, then asks the deadline.
  httpSetTimeout(h, 1.0, &Deadline::keepWaiting, &d);
  return Http(h);
}

bool failed(ipp_status_t s) {
  return s > IPP_STATUS_OK_EVENTS_COMPLETE;
}

// Runs one IPP request (libcups frees it); the status is cupsLastError().
Ipp ask(http_t* http, ipp_t* request, const char* resource = "/") {
  Ipp resp(cupsDoRequest(http, request, resource));
  return resp;
}

std::string printerUri(const std::string& name) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                   "/printers/%s", name.c_str());
  return uri;
}

class CupsJob : public SpoolJob {
 public:
  explicit CupsJob(std::string printer)
      : http_(connectSpooler(deadline_)), printer_(std::move(printer)) {
    ipp_t* req = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 printerUri(printer_).c_str());
    static const char* const kWanted[] = {"printer-state", "printer-state-message",
                                          "printer-is-accepting-jobs"};
    ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr,
                  kWanted);
    Ipp resp = ask(http_.get(), req);
    if (!resp || failed(cupsLastError())) throw PrintError(lastError(deadline_));
    if (ipp_attribute_t* a = ippFindAttribute(resp.get(), "printer-state", IPP_TAG_ENUM))
      stopped_ = ippGetInteger(a, 0) == IPP_PSTATE_STOPPED;
    if (ipp_attribute_t* a =
            ippFindAttribute(resp.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
      accepting_ = ippGetBoolean(a, 0) != 0;
    if (ipp_attribute_t* a = ippFindAttribute(resp.get(), "printer-state-message", IPP_TAG_TEXT))
      if (const char* s = ippGetString(a, 0, nullptr)) stateMessage_ = s;
  }

  ~CupsJob() override {
    if (job_ > 0 && !finished_) abortDoc();
  }

  void startDoc(const std::string& docName) override {
    // A stopped queue would hold the job and the receipt would never come out.
    if (stopped_)
      throw PrintError(stateMessage_.empty() ? "the printer is stopped"
                                             : "the printer is stopped (" + stateMessage_ + ")");
    if (!accepting_) throw PrintError("the printer is not accepting jobs");
    job_ = cupsCreateJob(http_.get(), printer_.c_str(), docName.c_str(), 0, nullptr);
    if (job_ <= 0) throw PrintError(lastError(deadline_));
    if (cupsStartDocument(http_.get(), printer_.c_str(), job_, docName.c_str(), CUPS_FORMAT_RAW,
                          1) != HTTP_STATUS_CONTINUE) {
      std::string why = lastError(deadline_);
      abortDoc();
      throw PrintError(why);
    }
  }

  size_t write(std::string_view data) override {
    constexpr size_t kChunk = 65536;
    size_t sent = 0;
    while (sent < data.size()) {
      size_t n = std::min(kChunk, data.size() - sent);
      if (cupsWriteRequestData(http_.get(), data.data() + sent, n) != HTTP_STATUS_CONTINUE)
        throw PrintError(lastError(deadline_));
      sent += n;
    }
    return sent;
  }

  void endDoc() override {
    ipp_status_t s = cupsFinishDocument(http_.get(), printer_.c_str());
    finished_ = true;
    if (failed(s)) throw PrintError(lastError(deadline_));
  }

  void abortDoc() noexcept override {
    if (job_ <= 0 || finished_) return;
    finished_ = true;
    // The connection may be in the middle of a request: cancel on a new one.
    try {
      Deadline d;
      Http other = connectSpooler(d);
      cupsCancelJob2(other.get(), printer_.c_str(), job_, 0);
    } catch (...) {
    }
  }

 private:
  Deadline deadline_;  // before http_, which refers to it
  Http http_;
  std::string printer_;
  bool stopped_ = false, accepting_ = true, finished_ = false;
  std::string stateMessage_;
  int job_ = 0;
};

class CupsSpooler : public Spooler {
 public:
  std::string defaultPrinter() override {
    try {
      Deadline d;
      Http http = connectSpooler(d);
      Ipp resp = ask(http.get(), ippNewRequest(IPP_OP_CUPS_GET_DEFAULT));
      if (!resp || failed(cupsLastError())) return {};
      ipp_attribute_t* a = ippFindAttribute(resp.get(), "printer-name", IPP_TAG_NAME);
      const char* name = a ? ippGetString(a, 0, nullptr) : nullptr;
      return name ? name : "";
    } catch (const PrintError&) {
      return {};
    }
  }

  std::unique_ptr<SpoolJob> open(const std::string& printer) override {
    return std::make_unique<CupsJob>(printer);
  }
};

}  // namespace

PrinterList listPrinters() {
  PrinterList out;
  Deadline d;
  Http http = connectSpooler(d);
  ipp_t* req = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  static const char* const kWanted[] = {"printer-name"};
  ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr,
                kWanted);
  Ipp resp = ask(http.get(), req);
  ipp_status_t status = cupsLastError();
  // "Not found" is how the scheduler says there are no printers.
  if (status != IPP_STATUS_ERROR_NOT_FOUND) {
    if (!resp || failed(status)) throw PrintError(lastError(d));
    for (ipp_attribute_t* a = ippFirstAttribute(resp.get()); a; a = ippNextAttribute(resp.get())) {
      const char* name = ippGetName(a);
      if (name && std::string_view(name) == "printer-name" && ippGetValueTag(a) == IPP_TAG_NAME)
        if (const char* v = ippGetString(a, 0, nullptr)) out.names.push_back(v);
    }
  }
  out.defaultName = systemSpooler().defaultPrinter();
  return out;
}

std::string defaultPrinter() {
  return systemSpooler().defaultPrinter();
}

void setSpoolerTimeLimit(std::chrono::milliseconds limit) {
  timeLimitMs = limit.count();
}

Spooler& systemSpooler() {
  static CupsSpooler spooler;
  return spooler;
}

}  // namespace zemora::platform
