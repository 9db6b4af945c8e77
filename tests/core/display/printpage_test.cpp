// The page model of printing: where successive cards go on the paper, and the
// paper's turn.
#include <gtest/gtest.h>

#include "core/display/printpage.h"

namespace {

struct Placed {
  double x;
  double y;
  uint16_t page;
};

Placed place(QBPrintPage& page, uint16_t width, uint16_t height) {
  page.beginCard(width, height);
  return {page.getCardX(), page.getCardY(), page.getPageNumber()};
}

TEST(PrintPageTest, CardsGoInRowsThenPages) {
  QBPrintPage page;
  // 468 x 648 points are free inside the margins of letter paper.
  const Placed first = place(page, 400, 300);
  EXPECT_EQ(first.x, 0);
  EXPECT_EQ(first.y, 0);
  EXPECT_EQ(first.page, 1);
  // 436 + 400 passes the free width: a new row below, 300 + 36 down.
  const Placed second = place(page, 400, 300);
  EXPECT_EQ(second.x, 0);
  EXPECT_EQ(second.y, 336);
  EXPECT_EQ(second.page, 1);
  // 672 + 300 passes the free height: the next page.
  const Placed third = place(page, 400, 300);
  EXPECT_EQ(third.x, 0);
  EXPECT_EQ(third.y, 0);
  EXPECT_EQ(third.page, 2);
  // Small cards share a row.
  QBPrintPage small;
  place(small, 100, 50);
  const Placed beside = place(small, 100, 50);
  EXPECT_EQ(beside.x, 136);
  EXPECT_EQ(beside.y, 0);
}

TEST(PrintPageTest, ColumnsFirstAndScale) {
  QBPrintPage page;
  page.rowsFirst = false;
  place(page, 100, 400);
  const Placed below = place(page, 100, 400);
  EXPECT_EQ(below.x, 136);
  EXPECT_EQ(below.y, 0);
  QBPrintPage half;
  half.scale = 0.5;
  place(half, 400, 300);
  const Placed beside = place(half, 400, 300);
  EXPECT_EQ(beside.x, 236);
  EXPECT_EQ(beside.y, 0);
}

TEST(PrintPageTest, TurningThePaperSwapsItsSidesOnce) {
  QBPrintPage page;
  page.setRotated(true);
  page.setRotated(true);
  EXPECT_EQ(page.paperWidth, 792);
  EXPECT_EQ(page.paperHeight, 612);
  page.setRotated(false);
  EXPECT_EQ(page.paperWidth, 612);
  page.setRotated(true);
  page.resetSettings();
  EXPECT_FALSE(page.isRotated());
  EXPECT_EQ(page.marginLeft, 72);
  EXPECT_EQ(page.gutterVertical, 36);
}

TEST(PrintPageTest, ARectangleTakesTheCardAtItsWidth) {
  QBPrintPage page;
  page.setPrintRect(400, 10, 20, 200);
  const Placed into = place(page, 400, 300);
  EXPECT_EQ(into.x, 10);
  EXPECT_EQ(into.y, 20);
  EXPECT_EQ(page.scale, 0.5);
}

}  // namespace
