// QBPrintPage: where printed cards go on the paper. The paper and its margins and
// gutters are in points; cards are placed one after another, in rows (or columns)
// that start a new page when the paper is full, each scaled by printScale, unless a
// print names a rectangle to print into. The print properties (printMargins,
// printPaperSize, ...) read and set it. The one instance is QBprintpage.
#pragma once

#include <cstdint>

class QBPrintPage {
 public:
  QBPrintPage() { resetSettings(); }
  ~QBPrintPage();
  QBPrintPage(const QBPrintPage&) = delete;
  QBPrintPage& operator=(const QBPrintPage&) = delete;

  // The settings of a fresh start ("reset printing"): colours, rows first, no card
  // borders, not rotated, scale 1, margins 72, gutters 36, nothing placed; the paper
  // size and the text font stay.
  void resetSettings();
  // Letter paper, 612 x 792 points.
  void resetPaper();

  // Places the next card of that size (in pixels, one point each at scale 1):
  // afterwards cardX and cardY tell where it goes. A new row or column starts when
  // the card does not fit beside the last one, a new page when the row does not fit
  // below either.
  void beginCard(uint16_t width, uint16_t height);
  // The next card starts a new page.
  void nextPage();
  // The next card goes into the rectangle (scaled to its width) instead.
  void setPrintRect(uint16_t cardWidth, int16_t x, int16_t y, uint16_t width);
  // A print job begins: nothing placed yet.
  void startDocument();
  void swapPaperSize();

  double getCardX() const { return x_; }
  double getCardY() const { return y_; }
  uint16_t getPageNumber() const { return page_; }

  bool cardBorders = false;
  bool colors = true;
  bool rowsFirst = true;
  bool intoRect = false;
  double scale = 1.0;
  uint16_t paperWidth = 612;
  uint16_t paperHeight = 792;
  uint16_t marginTop = 72;
  uint16_t marginBottom = 72;
  uint16_t marginLeft = 72;
  uint16_t marginRight = 72;
  uint16_t gutterHorizontal = 36;
  uint16_t gutterVertical = 36;
  uint32_t textAlign = 512;
  uint16_t textSize = 14;
  uint16_t textHeight = 18;
  uint16_t textStyle = 85;
  char* textFont = nullptr;  // owned (engine allocator), null for none

  bool isRotated() const { return rotated_; }
  // A change exchanges the paper's width and height.
  void setRotated(bool rotated);

 private:
  bool rotated_ = false;
  double x_ = 0;
  double y_ = 0;
  double next_x_ = 0;
  double next_y_ = 0;
  uint16_t largest_ = 0;  // the largest card extent of the row (or column) so far
  uint16_t page_ = 0;     // 0 while no page was started
};

extern QBPrintPage QBprintpage;
