// Receipt printers through the system's print spooler (CUPS on Linux): the
// installed printers, the default one, and raw documents that reach the
// printer byte for byte.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zemora::platform {

// A spooler failure; the text is ready for a message to the cashier.
struct PrintError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct PrinterList {
  std::vector<std::string> names;
  std::string defaultName;  // "" when there is none or it cannot be read
};

// Every printer the spooler knows; throws PrintError when the list cannot
// be read.
PrinterList listPrinters();

// The spooler's default printer; "" when there is none or it cannot be read.
std::string defaultPrinter();

// Sends `data` unchanged as one raw document named `docName` to `printer`
// ("" for the default printer). Throws PrintError.
void printRaw(const std::string& printer, std::string_view data, const std::string& docName);

// One document on its way to one printer. Failures throw with the
// spooler's own text; the object closes the printer when it goes.
class SpoolJob {
 public:
  virtual ~SpoolJob() = default;
  virtual void startDoc(const std::string& docName) = 0;
  // Returns how many bytes the spooler took.
  virtual size_t write(std::string_view data) = 0;
  virtual void endDoc() = 0;
  // Drops the document after a failure, so that nothing half-sent prints.
  virtual void abortDoc() noexcept = 0;
};

class Spooler {
 public:
  virtual ~Spooler() = default;
  virtual std::string defaultPrinter() = 0;
  virtual std::unique_ptr<SpoolJob> open(const std::string& printer) = 0;
};

// printRaw over any spooler: the order of the steps and the messages.
void printRaw(Spooler& spooler, const std::string& printer, std::string_view data,
              const std::string& docName);

// The system's spooler.
Spooler& systemSpooler();

// How long one spooler operation (the list, the default printer, one
// document) may take as a whole; 10 seconds unless set.
void setSpoolerTimeLimit(std::chrono::milliseconds limit);

}  // namespace zemora::platform
