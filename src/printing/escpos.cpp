/*
 * Builds the byte strings a thermal printer receives, by appending commands and converted text to
 * one EscBuf from top to bottom. Both renderers start with the reset and code page commands, print
 * the heading block, then the body, and end with a feed and an optional cut. Bold, size and
 * alignment are printer modes that stay on until changed, so a stretch that turns one on has to
 * turn it off again. Text is wrapped and padded here by character count, from the width given by
 * the caller.
 */
#include "printing/escpos.h"

#include "printing/printer_text.h"
#include "util/money_text.h"
#include "util/text.h"

namespace zemora {
namespace {

constexpr std::string_view kInit = "\x1b@";
// Commands with a zero byte need the explicit length: built from the bare literal, a string_view
// would stop before the zero and send a shortened command.
constexpr std::string_view kCodePage437 = std::string_view("\x1bt\x00", 3);
constexpr std::string_view kLeft = std::string_view("\x1b\x61\x00", 3);
constexpr std::string_view kCentre = "\x1b\x61\x01";
constexpr std::string_view kBoldOn = "\x1b\x45\x01";
constexpr std::string_view kBoldOff = std::string_view("\x1b\x45\x00", 3);
constexpr std::string_view kDoubleBoth = "\x1d!\x11";
constexpr std::string_view kDoubleHeight = "\x1d!\x01";
constexpr std::string_view kNormalSize = std::string_view("\x1d!\x00", 3);
constexpr std::string_view kCut = std::string_view("\x1dV\x42\x00", 4);
constexpr std::string_view kDrawerPulse = std::string_view("\x1bp\x00\x19\xfa", 5);
constexpr std::string_view kFeed4 = "\n\n\n\n";

std::string num(int64_t v) {
  return std::to_string(v);
}

}  // namespace

void EscBuf::text(std::string_view s) {
  out += toPrinterText(s);
}

void EscBuf::line(std::string_view s) {
  text(s);
  out += '\n';
}

// Repeats `s` once per column without trimming, so only a one-character pattern fills the line
// exactly.
void EscBuf::rule(std::string_view s) {
  std::string r;
  for (int i = 0; i < width; ++i) r += s;
  line(r);
}

// Ends in left alignment, whatever was set before; a caller in a centred stretch must send kCentre
// again. `line` has ended the row by then, so kLeft applies from the start of the next one.
void EscBuf::center(std::string_view s) {
  raw(kCentre);
  line(s);
  raw(kLeft);
}

void EscBuf::centerWrap(std::string_view s) {
  raw(kCentre);
  for (const std::string& l : wrapText(s, width)) line(l);
  raw(kLeft);
}

void EscBuf::pair(std::string_view left, std::string_view right) {
  for (const std::string& l : twoColLines(left, right, width)) line(l);
}

std::string renderReceiptEscPos(const Receipt& r, std::string_view logo, int64_t copy, bool cut,
                                bool drawer) {
  EscBuf b;
  b.width = r.width;
  const int w = r.width;
  auto money = [&](int64_t v) { return r.currency + " " + formatMoney(v); };

  b.raw(kInit);
  b.raw(kCodePage437);
  if (drawer) b.raw(kDrawerPulse);
  b.raw(kCentre);
  if (!logo.empty()) {
    b.raw(logo);
    b.raw("\n");
  }
  b.raw(kBoldOn);
  // Double-width characters take two columns each, so at width 48 a name of up to 24 fits on one
  // line. A longer one gets double height only, which keeps the normal width and can wrap at the
  // full 48.
  if (printedLength(r.shopName) > static_cast<size_t>(w / 2)) {
    b.raw(kDoubleHeight);
    for (const std::string& l : wrapText(r.shopName, w)) b.line(l);
  } else {
    b.raw(kDoubleBoth);
    b.line(r.shopName);
  }
  b.raw(kNormalSize);
  b.raw(kBoldOff);
  b.centerWrap(r.address);
  b.centerWrap(r.phone);
  if (!r.tin.empty()) b.center("TIN No: " + r.tin);
  b.raw(kLeft);

  // Cancellation wins over the copy banner: a reprint of a voided sale shows only the cancelled
  // one.
  if (r.status == "voided") {
    b.raw(kBoldOn);
    b.center("*** CANCELLED SALE ***");
    b.raw(kBoldOff);
  } else if (copy > 0) {
    b.center("--- COPY ---");
  }
  b.raw("\n");
  if (!r.customer.empty()) b.line("Customer: " + r.customer);
  b.rule();

  // Narrow paper has no room for four columns, so the name gets its own lines and quantity, price
  // and amount go below it.
  if (w < 40) {
    b.raw(kBoldOn);
    b.pair("Item", "Amt");
    b.raw(kBoldOff);
    b.rule();
    for (const ReceiptItem& it : r.items) {
      for (const std::string& l : wrapText(it.name, w)) b.line(l);
      b.pair(strf("  %lld x %s", static_cast<long long>(it.qty), formatMoney(it.unitPrice).c_str()),
             formatMoney(it.lineTotal));
    }
  } else {
    b.raw(kBoldOn);
    // The columns add up to the width: at 48 they are 23 + 4 + 10 + 11.
    b.line(padRight("Product Name", w - 25) + padLeft("Qty", 4) + padLeft("Price", 10) +
           padLeft("Amt", 11));
    b.raw(kBoldOff);
    b.rule();
    for (const ReceiptItem& it : r.items) {
      // One character less than the name column, which keeps a blank before the quantity. Further
      // lines of a long name follow below the figures.
      std::vector<std::string> name = wrapText(it.name, w - 26);
      // An item whose name wraps to no lines still needs name[0], so that its quantity and amounts
      // are printed.
      if (name.empty()) name.push_back("");
      b.line(padRight(name[0], w - 25) + padLeft(num(it.qty), 4) +
             padLeft(formatMoney(it.unitPrice), 10) + padLeft(formatMoney(it.lineTotal), 11));
      for (size_t i = 1; i < name.size(); ++i) b.line(name[i]);
    }
  }
  b.rule();

  if (r.discount > 0) {
    b.pair("Subtotal", money(r.subtotal));
    b.pair("Discount", "-" + money(r.discount));
  }
  b.raw(kBoldOn);
  // Double height leaves the column count alone, so `pair` can still lay out the total for the
  // full width.
  b.raw(kDoubleHeight);
  b.pair("Total Sales", money(r.total));
  b.raw(kNormalSize);
  b.raw(kBoldOff);
  for (const std::string& l : wrapText(r.amountWords, w)) b.line(l);
  b.rule();

  // Decides both the amount given and the change further down; a sale without cash shows neither.
  bool paidCash = r.amountGiven > 0 || r.cash > 0;
  if (paidCash) b.pair("Amount Given", money(r.amountGiven));
  if (r.momo > 0)
    b.pair(r.momoRef.empty() ? "Mobile Money" : "Mobile Money (" + r.momoRef + ")", money(r.momo));
  if (r.card > 0) b.pair("Card", money(r.card));
  if (r.credit > 0) b.pair("On credit", money(r.credit));
  if (paidCash) b.pair("Change", money(r.change));
  if (r.credit > 0 && r.customerOwes > 0) b.pair("Customer now owes", money(r.customerOwes));
  b.centerWrap(r.taxNote);
  b.raw("\n");
  b.pair("Sales Date", r.date);
  b.pair("Served By: " + r.servedBy, strf("Rec. No: %lld", static_cast<long long>(r.receiptNo)));
  b.raw("\n");
  b.centerWrap(r.footer);
  b.centerWrap(r.creditLine);
  b.raw(kFeed4);
  if (cut) b.raw(kCut);
  // A member of a local is not moved implicitly on return; without std::move the whole string
  // would be copied.
  return std::move(b.out);
}

std::string renderLinesEscPos(const std::string& title, std::string_view logo, int width,
                              const PrintRows& rows, const std::vector<std::string>& footers,
                              bool cut) {
  EscBuf b;
  b.width = width;
  b.raw(kInit);
  b.raw(kCodePage437);
  b.raw(kCentre);
  if (!logo.empty()) {
    b.raw(logo);
    b.raw("\n");
  }
  b.raw(kBoldOn);
  b.raw(kDoubleHeight);
  for (const std::string& l : wrapText(title, width)) b.line(l);
  b.raw(kNormalSize);
  b.raw(kBoldOff);
  b.raw(kLeft);
  b.rule();
  for (const auto& [label, value] : rows) {
    // Tested before the value, so a "---" row is a rule even if it carries a value.
    if (label == "---") {
      b.rule();
    } else if (!value.empty()) {
      b.pair(label, value);
    } else {
      b.raw(kBoldOn);
      b.line(label);
      b.raw(kBoldOff);
    }
  }
  b.rule();
  for (const std::string& f : footers) b.centerWrap(f);
  b.raw(kFeed4);
  if (cut) b.raw(kCut);
  return std::move(b.out);
}

}  // namespace zemora
