/*
 * Compares the byte streams made for a receipt printer with streams spelled out by hand.
 * sampleReceipt supplies a complete sale that the receipt tests alter field by field before
 * rendering; the later tests feed label and value rows through renderLinesEscPos instead. Padding
 * is written as explicit counts of spaces, so each expected line adds up to the paper width in
 * characters, and a change of layout shows up as a wrong count.
 */
#include <gtest/gtest.h>

#include "printing/escpos.h"
#include "printing/print_jobs.h"

namespace zemora {
namespace {

// Printer commands, written out here so that the expected streams do not
// lean on the renderer's own constants.
const std::string kInit = "\x1b\x40";
// The length is given because the command holds a zero byte; built from a plain literal, the
// string would end before it. The other constants with a length need it for the same reason.
const std::string kTable0 = std::string("\x1b\x74\x00", 3);
const std::string kLeft = std::string("\x1b\x61\x00", 3);
const std::string kCentre = "\x1b\x61\x01";
const std::string kBold = "\x1b\x45\x01";
const std::string kBoldOff = std::string("\x1b\x45\x00", 3);
const std::string kBig = "\x1d\x21\x11";
const std::string kTall = "\x1d\x21\x01";
const std::string kNormal = std::string("\x1d\x21\x00", 3);
const std::string kCut = std::string("\x1d\x56\x42\x00", 4);
const std::string kDrawer = std::string("\x1b\x70\x00\x19\xfa", 5);
// A ready-made raster of ten bytes. The renderer is expected to copy it into the stream as it is
// and follow it with a newline.
const std::string kLogo = std::string("\x1d\x76\x30\x00\x01\x00\x02\x00\x80\x40", 10);
// The cent sign of the currency, two bytes in UTF-8, must reach the printer as the single byte 9b,
// so this text takes three columns.
const std::string kCedi = "GH\x9b";

std::string sp(int n) {
  return std::string(n, ' ');
}
std::string dashes(int n) {
  return std::string(n, '-') + "\n";
}

// The amounts are in hundredths and agree with each other: 2500 + 2200 = 4700, less 200 is 4500,
// paid as 1000 in cash and 3500 on credit. customerOwes is set on its own and is not worked out
// from the credit.
Receipt sampleReceipt(int width) {
  Receipt r;
  r.saleId = 9;
  r.shopName = "Kofi Stores";
  r.address = "12 Market Road, Accra";
  r.phone = "024 000 0000";
  r.tin = "C0012345678";
  r.receiptNo = 57;
  r.date = "Tuesday, 05-Mar-2024 2:07:09 PM";
  r.servedBy = "Ama Mensah";
  r.customer = "Yaw Boateng";
  r.items = {{"Milo 400g", 2, 1250, 2500}, {"Coca-Cola 50cl (Crate of 12)", 1, 2200, 2200}};
  r.subtotal = 4700;
  r.discount = 200;
  r.total = 4500;
  r.cash = 1000;
  r.credit = 3500;
  r.amountGiven = 1000;
  r.change = 0;
  r.customerOwes = 5000;
  r.amountWords = "Forty Five Ghana Cedis Only";
  r.footer = "Thank you. Please come again!";
  r.creditLine = "Software: Zemora POS";
  r.currency = "GH\u00a2";
  r.status = "completed";
  r.width = width;
  return r;
}

TEST(ReceiptEscPos, WideReceiptWithLogoPacksDiscountAndCredit) {
  // The item columns are 23 for the name, 4 for the quantity, 10 for the price and 11 for the
  // amount, 48 in all. "Coca-Cola 50cl (Crate" is 21 characters and " of" would make 24, so the
  // rest of the name goes to a line below. With no tax note the stream still switches to centre
  // and back, but prints no line between.
  std::string want = kInit + kTable0 + kDrawer + kCentre + kLogo + "\n" + kBold + kBig +
                     "Kofi Stores\n" + kNormal + kBoldOff +                   //
                     kCentre + "12 Market Road, Accra\n" + kLeft +            //
                     kCentre + "024 000 0000\n" + kLeft +                     //
                     kCentre + "TIN No: C0012345678\n" + kLeft +              //
                     kLeft + "\n" + "Customer: Yaw Boateng\n" + dashes(48) +  //
                     kBold + "Product Name" + sp(11) + " Qty" + "     Price" + "        Amt\n" +
                     kBoldOff + dashes(48) +                                           //
                     "Milo 400g" + sp(14) + "   2" + "     12.50" + "      25.00\n" +  //
                     "Coca-Cola 50cl (Crate" + sp(2) + "   1" + "     22.00" + "      22.00\n" +
                     "of 12)\n" + dashes(48) +                        //
                     "Subtotal" + sp(31) + kCedi + " 47.00\n" +       //
                     "Discount" + sp(31) + "-" + kCedi + " 2.00\n" +  //
                     kBold + kTall + "Total Sales" + sp(28) + kCedi + " 45.00\n" + kNormal +
                     kBoldOff + "Forty Five Ghana Cedis Only\n" + dashes(48) +     //
                     "Amount Given" + sp(27) + kCedi + " 10.00\n" +                //
                     "On credit" + sp(30) + kCedi + " 35.00\n" +                   //
                     "Change" + sp(34) + kCedi + " 0.00\n" +                       //
                     "Customer now owes" + sp(22) + kCedi + " 50.00\n" +           //
                     kCentre + kLeft + "\n" +                                      //
                     "Sales Date" + sp(7) + "Tuesday, 05-Mar-2024 2:07:09 PM\n" +  //
                     "Served By: Ama Mensah" + sp(16) + "Rec. No: 57\n" + "\n" +   //
                     kCentre + "Thank you. Please come again!\n" + kLeft +         //
                     kCentre + "Software: Zemora POS\n" + kLeft + "\n\n\n\n" + kCut;
  // With both flags on, the drawer command comes ahead of the logo and the cut comes last.
  EXPECT_EQ(renderReceiptEscPos(sampleReceipt(48), kLogo, 0, true, true), want);
}

TEST(ReceiptEscPos, NarrowVoidedMobileMoneyReceipt) {
  Receipt r = sampleReceipt(32);
  r.shopName = "Kofi Stores Wholesale";  // 21 characters: more than 32 / 2
  r.tin = "";
  r.customer = "";
  r.status = "voided";
  // Without a discount the Subtotal line goes as well as the Discount line, leaving only the
  // total.
  r.discount = 0;
  r.subtotal = r.total = 4700;
  // The lines for amount given, credit, change and debt are all absent from the expected stream
  // once these amounts are zero.
  r.cash = r.credit = r.amountGiven = 0;
  r.momo = 4700;
  r.momoRef = "MP240305.1234.A";
  r.customerOwes = 0;
  r.amountWords = "Forty Seven Ghana Cedis Only";
  r.taxNote = "Prices include VAT";
  // A label and its value share a line only if a space is left between them. "Served By" with the
  // name is 21 characters and "Rec. No: 57" is 11, exactly 32, so the number drops to its own line
  // behind 21 spaces. The sales date, 10 + 31 characters, drops for the same reason.
  std::string want = kInit + kTable0 + kCentre + kBold + kTall + "Kofi Stores Wholesale\n" +
                     kNormal + kBoldOff + kCentre + "12 Market Road, Accra\n" + kLeft +  //
                     kCentre + "024 000 0000\n" + kLeft + kLeft +                        //
                     kBold + kCentre + "*** CANCELLED SALE ***\n" + kLeft + kBoldOff + "\n" +
                     dashes(32) + kBold + "Item" + sp(25) + "Amt\n" + kBoldOff + dashes(32) +  //
                     "Milo 400g\n" + "  2 x 12.50" + sp(16) + "25.00\n" +                      //
                     "Coca-Cola 50cl (Crate of 12)\n" + "  1 x 22.00" + sp(16) + "22.00\n" +
                     dashes(32) + kBold + kTall + "Total Sales" + sp(12) + kCedi + " 47.00\n" +
                     kNormal + kBoldOff + "Forty Seven Ghana Cedis Only\n" + dashes(32) +  //
                     // 31 + 9 characters do not fit on 32: the value goes below, right-aligned.
                     "Mobile Money (MP240305.1234.A)\n" + sp(23) + kCedi + " 47.00\n" +  //
                     kCentre + "Prices include VAT\n" + kLeft + "\n" +                   //
                     "Sales Date\n" + sp(1) + "Tuesday, 05-Mar-2024 2:07:09 PM\n" +      //
                     "Served By: Ama Mensah\n" + sp(21) + "Rec. No: 57\n" + "\n" +       //
                     kCentre + "Thank you. Please come again!\n" + kLeft +               //
                     kCentre + "Software: Zemora POS\n" + kLeft + "\n\n\n\n";
  // A cancelled sale shows its banner and never the copy banner.
  EXPECT_EQ(renderReceiptEscPos(r, "", 2, false, false), want);
}

TEST(ReceiptEscPos, CopiesCarryTheCopyBanner) {
  Receipt r = sampleReceipt(48);
  std::string first = renderReceiptEscPos(r, "", 0, false, false);
  std::string copy = renderReceiptEscPos(r, "", 1, false, false);
  std::string banner = kCentre + "--- COPY ---\n" + kLeft;
  EXPECT_EQ(first.find("COPY"), std::string::npos);
  size_t at = first.find(kLeft + "\n" + "Customer:");
  // Must stop the test here: npos plus the three bytes of kLeft would wrap round to 2, and the
  // banner would be inserted among the first bytes.
  ASSERT_NE(at, std::string::npos);
  std::string want = first;
  // The banner belongs after the switch to left and before the blank line. Building the copy from
  // the first print proves that nothing else differs.
  want.insert(at + kLeft.size(), banner);
  EXPECT_EQ(copy, want);
}

TEST(ReceiptEscPos, ShopNameOfHalfTheWidthPrintsBig) {
  // Big letters take two columns each, so a name prints big up to half the width: 24 letters fill
  // 48 columns, and 25 fall back to tall, which keeps the normal letter width. The last name is 32
  // characters on 24 columns, so it is tall and also wraps between words.
  struct Case {
    std::string name;
    int width;
    std::string want;
  } cases[] = {
      {std::string(24, 'K'), 48, kBig + std::string(24, 'K') + "\n" + kNormal},
      {std::string(25, 'K'), 48, kTall + std::string(25, 'K') + "\n" + kNormal},
      {std::string(16, 'K'), 32, kBig + std::string(16, 'K') + "\n" + kNormal},
      {"Kofi and Sons General Trading Co", 24,
       kTall + "Kofi and Sons General\nTrading Co\n" + kNormal},
  };
  for (const auto& c : cases) {
    Receipt r = sampleReceipt(c.width);
    r.shopName = c.name;
    std::string out = renderReceiptEscPos(r, "", 0, false, false);
    // Searching with the bold commands on both sides shows that the name is followed directly by
    // the return to normal size, with nothing in between.
    EXPECT_NE(out.find(kBold + c.want + kBoldOff), std::string::npos) << c.name;
  }
}

TEST(ReceiptEscPos, WideItemsWithEmptyNamesAndWidePrices) {
  Receipt r = sampleReceipt(40);  // 40 is the first wide width
  r.items = {{"", 3, 100, 300}, {"Gold bar", 1, 123456789, 123456789}};
  std::string out = renderReceiptEscPos(r, "", 0, false, false);
  // 40 - 25 = 15 columns for the name; a too-wide price pushes past 40.
  EXPECT_NE(out.find("\n" + sp(15) + "   3" + "      1.00" + "       3.00\n"), std::string::npos);
  // 1,234,567.89 is 12 characters, wider than both the 10 of the price and the 11 of the amount.
  // It is printed whole, so the line grows to 15 + 4 + 12 + 12 = 43 columns.
  EXPECT_NE(out.find("\nGold bar" + sp(7) + "   1" + "1,234,567.89" + "1,234,567.89\n"),
            std::string::npos);
}

TEST(ReceiptEscPos, ShopTextCannotDriveThePrinter) {
  // Every text the shop types, with command bytes in it, prints as "?".
  const std::string evil = std::string("\x1b\x70\x00\x19\x1d\x56\x7f", 7);
  // One character for each of the seven bytes: 70 and 56 are the letters p and V and stay, the
  // other five become "?". Equal lengths keep wrapping and padding the same, so the two streams
  // can be compared whole.
  const std::string shown = "?p???V?";
  auto dirty = [&](const std::string& with) {
    Receipt r = sampleReceipt(48);
    r.shopName += with;
    r.address += with;
    r.phone += with;
    r.tin += with;
    r.customer += with;
    r.servedBy += with;
    r.momoRef = "REF" + with;
    // An amount is needed for the mobile money line, which carries the reference, to be printed.
    r.momo = 100;
    r.items[0].name += with;
    r.taxNote = "VAT" + with;
    r.footer += with;
    r.creditLine += with;
    return r;
  };
  EXPECT_EQ(renderReceiptEscPos(dirty(evil), "", 0, true, false),
            renderReceiptEscPos(dirty(shown), "", 0, true, false));
  // One pair and one heading, since a row with an empty value is printed in another way.
  PrintRows rows = {{"Shop" + evil, "Kofi" + evil}, {"Heading" + evil, ""}};
  PrintRows clean = {{"Shop" + shown, "Kofi" + shown}, {"Heading" + shown, ""}};
  EXPECT_EQ(renderLinesEscPos("Title" + evil, "", 32, rows, {"Foot" + evil}, false),
            renderLinesEscPos("Title" + shown, "", 32, clean, {"Foot" + shown}, false));
}

TEST(LinesEscPos, TestPageAt24And64) {
  json settings = {{"shop_name", "Kofi Stores"}, {"currency", "GH\u00a2"}};
  {
    // At 24 columns "Money sign check" (16) and the amount (12) need 28, so the amount moves
    // below, behind 12 spaces. The closing sentence breaks after "numbers", as " above" would
    // bring 22 characters to 28.
    int w = 24;
    std::string want = kInit + kTable0 + kCentre + kBold + kTall + "Zemora POS test print\n" +
                       kNormal + kBoldOff + kLeft + dashes(w) +                 //
                       "Shop" + sp(9) + "Kofi Stores\n" +                       //
                       "Printer" + sp(7) + "ZemoraTest\n" +                     //
                       "Characters per line" + sp(3) + "24\n" + dashes(w) +     //
                       "Money sign check\n" + sp(12) + kCedi + " 1,234.50\n" +  //
                       dashes(w) +                                              //
                       kCentre + "123456789012345678901234\n" + kLeft +         //
                       kCentre +
                       "If the line of numbers\nabove fits on one line,\nthe width is right.\n" +
                       kLeft + "\n\n\n\n";
    EXPECT_EQ(
        renderLinesEscPos("Zemora POS test print", "", w, testPageRows(settings, "ZemoraTest", w),
                          {widthRuler(w),
                           "If the line of numbers above fits on one "
                           "line, the width is right."},
                          false),
        want);
  }
  {
    // The same rows at 64 columns: the amount now fits beside its label, 16 + 36 + 12 = 64. The
    // title has 21 letters, under half the width, yet stays tall; the rule for big shop names does
    // not apply here. This case also covers the logo and the cut.
    int w = 64;
    std::string want =
        kInit + kTable0 + kCentre + kLogo + "\n" + kBold + kTall + "Zemora POS test print\n" +
        kNormal + kBoldOff + kLeft + dashes(w) +               //
        "Shop" + sp(49) + "Kofi Stores\n" +                    //
        "Printer" + sp(47) + "ZemoraTest\n" +                  //
        "Characters per line" + sp(43) + "64\n" + dashes(w) +  //
        "Money sign check" + sp(36) + kCedi + " 1,234.50\n" +  //
        dashes(w) +                                            //
        kCentre + "1234567890123456789012345678901234567890123456789012345678901234\n" + kLeft +
        kCentre + "If the line of numbers above fits on one line, the width is\nright.\n" + kLeft +
        "\n\n\n\n" + kCut;
    EXPECT_EQ(renderLinesEscPos("Zemora POS test print", kLogo, w,
                                testPageRows(settings, "ZemoraTest", w),
                                {widthRuler(w),
                                 "If the line of numbers above fits on one "
                                 "line, the width is right."},
                                true),
              want);
  }
}

TEST(LinesEscPos, RulesHeadingsAndPairs) {
  PrintRows rows = {{"Sales", ""}, {"Receipts", "3"}, {"---", ""}, {"Cash", "GH\u00a2 5.00"}};
  // Three rules are expected though the rows hold only one: the renderer adds its own after the
  // title and after the last row.
  std::string want = kInit + kTable0 + kCentre + kBold + kTall + "Day\n" + kNormal + kBoldOff +
                     kLeft + dashes(24) + kBold + "Sales\n" + kBoldOff + "Receipts" + sp(15) +
                     "3\n" + dashes(24) + "Cash" + sp(12) + kCedi + " 5.00\n" + dashes(24) +
                     kCentre + "Zemora POS\n" + kLeft + "\n\n\n\n";
  EXPECT_EQ(renderLinesEscPos("Day", "", 24, rows, {"Zemora POS"}, false), want);
}

}  // namespace
}  // namespace zemora
