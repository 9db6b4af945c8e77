// print, open printing, close printing and print break on a printer: each card is
// gone to, drawn as on the screen and its picture handed to the printer, which the
// page model places; the job starts and ends around them, and the stack ends on the
// card it showed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/display/font.h"
#include "core/display/globals.h"
#include "core/display/printpage.h"
#include "objects/stack/card.h"
#include "platform/raster/raster_display.h"
#include "support/stack_commands.h"
#include "support/values.h"

namespace {

// One card as the printer got it.
struct Printed {
  uint32_t pixel;  // the picture's top-left pixel: which card it was
  uint16_t width;
  uint16_t height;
  QBRectangle area;
  double x;
  double y;
  double scale;
  bool into;
  uint16_t page;
};

// A printer that keeps what it is given, placing the cards as the Windows printer does.
class PaperPrinter : public QBDisplay {
 public:
  const char* startPrinting(const char* document) override {
    documents.push_back(document != nullptr ? document : "");
    return refusal;
  }
  void endPrinting(bool force) override { ends.push_back(force); }
  void nextPage() override {
    QBprintpage.nextPage();
    ++breaks;
  }
  void printCard(const QBImageBuffer& picture, const QBRectangle& area) override {
    QBprintpage.beginCard(picture.width, picture.height);
    const uint32_t pixel = picture.data != nullptr ? *reinterpret_cast<const uint32_t*>(picture.data) & 0xFFFFFF : 0;
    cards.push_back(Printed{pixel, picture.width, picture.height, area, QBprintpage.getCardX(),
                            QBprintpage.getCardY(), QBprintpage.scale, QBprintpage.intoRect,
                            QBprintpage.getPageNumber()});
  }
  const char* printerDialog(QBDrawable*) override { return chosen ? nullptr : "Cancel"; }

  const char* refusal = nullptr;  // what startPrinting answers
  bool chosen = false;            // the dialog chose a printer
  std::vector<std::string> documents;
  std::vector<bool> ends;
  std::vector<Printed> cards;
  int breaks = 0;
};

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;

class PrintTest : public ThreeCardStackFixture {
 protected:
  void SetUp() override {
    ThreeCardStackFixture::SetUp();
    ASSERT_TRUE(raster_.open());
    QBscreen = &raster_;
    QBprinter = &printer_;
    QBnoui = false;
    QBprintpage.resetSettings();
    QBprintpage.resetPaper();
    stack_->setRect(QBRectangle{0, 0, 100, 60});
    ASSERT_TRUE(c1_->setColor(QB_SLOT_BACK, "255,0,0"_qb));
    ASSERT_TRUE(c2_->setColor(QB_SLOT_BACK, "0,255,0"_qb));
    ASSERT_TRUE(c3_->setColor(QB_SLOT_BACK, "0,0,255"_qb));
    ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
  }
  void TearDown() override {
    QBprinter = nullptr;
    QBprintpage.resetSettings();
    QBfontlist.clear();
    ThreeCardStackFixture::TearDown();
  }
  QBMessageStatus run(const std::string& body) {
    script_ = "on t\n" + body + "end t\n";
    EXPECT_TRUE(stack_->setScript(script_.c_str()));
    QBdefaultstack = stack_;
    return send(*stack_->getCurrentCard(), "t");
  }
  std::vector<uint32_t> printedPixels() const {
    std::vector<uint32_t> pixels;
    for (const Printed& p : printer_.cards) pixels.push_back(p.pixel);
    return pixels;
  }
  std::string result() { return value_of(&result_); }

  QBRasterDisplay raster_;
  PaperPrinter printer_;
  std::string script_;
};

TEST_F(PrintTest, WhichCardsPrintInWhichOrder) {
  const struct {
    const char* script;
    int from;  // the card shown before: 1, 2 or 3
    std::vector<uint32_t> printed;
  } cases[] = {
      {"print this card", 2, {kGreen}},
      {"print card 3", 1, {kBlue}},
      // Once round the stack from the card shown.
      {"print all cards", 2, {kGreen, kBlue, kRed}},
      {"print stack \"stk\"", 3, {kBlue, kRed, kGreen}},
      {"print 2 cards", 2, {kGreen, kBlue}},
      {"print 5 cards", 1, {kRed, kGreen, kBlue}},
      {"print 0 cards", 1, {}},
      {"mark card 1\nmark card 3\nprint marked cards", 2, {kBlue, kRed}},
      {"print marked cards", 2, {}},
  };
  QBCard* const shown[] = {c1_, c2_, c3_};
  for (const auto& c : cases) {
    printer_.cards.clear();
    printer_.documents.clear();
    printer_.ends.clear();
    for (QBCard* card : shown) card->setFlag(false, QB_CARD_MARKED);
    stack_->goCard(shown[c.from - 1], false, false);
    ASSERT_EQ(stack_->getCurrentCard(), shown[c.from - 1]) << c.script;
    run(std::string(c.script) + "\n");
    EXPECT_EQ(printedPixels(), c.printed) << c.script;
    // One job named by the stack, ended once, and the stack back where it was.
    EXPECT_EQ(printer_.documents, std::vector<std::string>{"stk"}) << c.script;
    EXPECT_EQ(printer_.ends, std::vector<bool>{false}) << c.script;
    EXPECT_EQ(stack_->getCurrentCard(), shown[c.from - 1]) << c.script;
    EXPECT_EQ(result(), "") << c.script;
  }
}

TEST_F(PrintTest, CardsArePlacedByThePageModel) {
  run("set the printMargins to \"72,72,72,72\"\nprint all cards\n");
  ASSERT_EQ(printer_.cards.size(), 3u);
  // Rows first: 100 + 36 apart, all three inside the 468 points of free width.
  EXPECT_EQ(printer_.cards[0].x, 0);
  EXPECT_EQ(printer_.cards[1].x, 136);
  EXPECT_EQ(printer_.cards[2].x, 272);
  for (const Printed& p : printer_.cards) {
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(p.width, 100);
    EXPECT_EQ(p.height, 60);
    EXPECT_EQ(p.page, 1);
    EXPECT_FALSE(p.into);
    // The whole card.
    EXPECT_EQ(p.area.width, 100);
    EXPECT_EQ(p.area.height, 60);
  }
}

TEST_F(PrintTest, AnAreaAndARectangleToPrintInto) {
  run("set the printMargins to \"10,10,10,10\"\n"
      "print this card from \"10,5\" to \"29,14\"\n"
      "print this card into \"100,50,150,80\"\n");
  ASSERT_EQ(printer_.cards.size(), 2u);
  const Printed& part = printer_.cards[0];
  EXPECT_EQ(part.area.x, 10);
  EXPECT_EQ(part.area.y, 5);
  EXPECT_EQ(part.area.width, 20);
  EXPECT_EQ(part.area.height, 10);
  // Into the rectangle at its top-left, scaled to its width.
  const Printed& into = printer_.cards[1];
  EXPECT_TRUE(into.into);
  EXPECT_EQ(into.x, 100);
  EXPECT_EQ(into.y, 50);
  EXPECT_EQ(into.scale, 0.5);
  // The rectangle was that card's alone: the settings stay as the script made them.
  EXPECT_FALSE(QBprintpage.intoRect);
  EXPECT_EQ(QBprintpage.scale, 1.0);
  EXPECT_EQ(QBprintpage.marginLeft, 10);
}

TEST_F(PrintTest, AJobOpenedByTheScriptHoldsThePrintsTogether) {
  run("open printing\nput the result into gOpen\nprint this card\nprint break\nprint this card\nclose printing\n"
      "global gOpen\n");
  EXPECT_EQ(printer_.breaks, 1);
  ASSERT_EQ(printer_.cards.size(), 2u);
  EXPECT_EQ(printer_.cards[0].page, 1);
  EXPECT_EQ(printer_.cards[1].page, 2);
  // Each print joins the open job, and close printing ends the last of them.
  EXPECT_EQ(printer_.documents.size(), 4u);
  EXPECT_EQ(printer_.ends, (std::vector<bool>{false, false, false, false}));
}

TEST_F(PrintTest, AJobThatCannotStartPrintsNothing) {
  printer_.refusal = "error starting print job";
  const char* const scripts[] = {"print this card", "print all cards", "print break", "open printing"};
  for (const char* script : scripts) {
    run(std::string(script) + "\n");
    EXPECT_EQ(result(), "error starting print job") << script;
  }
  EXPECT_TRUE(printer_.cards.empty());
  EXPECT_EQ(printer_.breaks, 0);
  EXPECT_TRUE(printer_.ends.empty());
  // The dialog's Cancel keeps the job from starting.
  printer_.refusal = nullptr;
  printer_.documents.clear();
  run("open printing with dialog\n");
  EXPECT_EQ(result(), "Cancel");
  EXPECT_TRUE(printer_.documents.empty());
  run("answer printer\n");
  EXPECT_EQ(result(), "Cancel");
}

TEST_F(PrintTest, APrinterChosenInTheDialogRenewsThePrintersFonts) {
  QBStack* other = newStack("other");
  const QBCard* shown = stack_->getCurrentCard();
  uint16_t index = 0;
  uint16_t other_index = 0;
  ASSERT_TRUE(stack_->findOrAddFont("courier", 12, 0, index));
  ASSERT_TRUE(other->findOrAddFont("courier", 12, 0, other_index));
  run("set the formatForPrinting of this stack to true\n");
  // A mark on each font made so far tells whether the font list made it anew.
  constexpr uint32_t kMarked = 4321;
  auto mark = [&](bool printer) {
    QBFontMetrics* font = QBfontlist.getFont("courier", 12, 0, printer);
    ASSERT_NE(font, nullptr);
    font->ascent = kMarked;
  };
  auto marked = [&](bool printer) { return QBfontlist.getFont("courier", 12, 0, printer)->ascent == kMarked; };
  auto resolved = [&](QBStack* stack, uint16_t at) { return stack->getFonts()[at].font != nullptr; };
  const struct {
    const char* script;
    bool chosen;
    bool renewed;
  } cases[] = {
      {"answer printer", false, false},
      {"open printing with dialog\nclose printing", false, false},
      {"answer printer", true, true},
      {"open printing with dialog\nclose printing", true, true},
  };
  for (const auto& c : cases) {
    ASSERT_NE(stack_->resolveFont(index), nullptr);
    ASSERT_NE(other->resolveFont(other_index), nullptr);
    mark(true);
    mark(false);
    printer_.chosen = c.chosen;
    run(std::string(c.script) + "\n");
    EXPECT_EQ(marked(true), !c.renewed) << c.script << " chosen " << c.chosen;
    // The screen's fonts stay, and so does the table of a stack that does not format
    // for printing; the one that does resolves its fonts again.
    EXPECT_TRUE(marked(false)) << c.script;
    EXPECT_EQ(resolved(stack_, index), !c.renewed) << c.script << " chosen " << c.chosen;
    EXPECT_TRUE(resolved(other, other_index)) << c.script;
    EXPECT_EQ(stack_->getCurrentCard(), shown) << c.script;
  }
}

}  // namespace
