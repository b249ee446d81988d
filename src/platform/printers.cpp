/*
 * Takes one raw document through a Spooler in a fixed order: choose the printer, open, startDoc,
 * write, endDoc. From open onwards a std::exception becomes a PrintError, so callers get one type
 * whatever the spooler throws.
 */
#include "platform/printers.h"

#include "util/quote.h"
#include "util/text.h"

namespace zemora::platform {

void printRaw(Spooler& spooler, const std::string& printer, std::string_view data,
              const std::string& docName) {
  std::string name = printer;
  if (name.empty()) name = spooler.defaultPrinter();
  if (name.empty()) throw PrintError("no printer chosen and no default printer found");
  std::string quoted = quoteText(name);

  std::unique_ptr<SpoolJob> job;
  try {
    job = spooler.open(name);
  } catch (const std::exception& e) {
    throw PrintError("cannot open printer " + quoted + ": " + e.what());
  }
  try {
    job->startDoc(docName);
  } catch (const std::exception& e) {
    throw PrintError("printer " + quoted + " refused the job: " + e.what());
  }
  // write can fail in two ways: by throwing, or by returning a smaller count, such as 300 for 500
  // bytes. Both drop the document before the error goes out.
  size_t sent = 0;
  try {
    sent = job->write(data);
  } catch (const std::exception& e) {
    job->abortDoc();
    throw PrintError(std::string("sending to printer failed: ") + e.what());
  }
  // A half receipt is no receipt: the sale must not count as printed.
  if (sent != data.size()) {
    job->abortDoc();
    throw PrintError(
        strf("sending to printer failed: only %zu of %zu bytes were taken", sent, data.size()));
  }
  try {
    job->endDoc();
  } catch (const std::exception& e) {
    throw PrintError(e.what());
  }
}

void printRaw(const std::string& printer, std::string_view data, const std::string& docName) {
  printRaw(systemSpooler(), printer, data, docName);
}

}  // namespace zemora::platform
