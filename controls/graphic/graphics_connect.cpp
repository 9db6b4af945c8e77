// The readers of the graphic, EPS and colour palette records, and the makers of new
// graphics and EPS objects.
#include "controls/eps/eps.h"
#include "controls/graphic/graphic.h"
#include "controls/palette/colorpalette.h"
#include "core/stackfile/stackheader.h"

void graphics_connect_readers() {
  QBControl::setReader(QB_TAG_GRAPHIC, QBGraphic::read);
  QBControl::setReader(QB_TAG_EPS, QBEPS::read);
  QBControl::setReader(QB_TAG_COLOR_PALETTE, QBColorPalette::read);
  QBControl::setMaker(QB_TYPE_GRAPHIC, [] { return static_cast<QBControl*>(new QBGraphic); });
  QBControl::setMaker(QB_TYPE_EPS, [] { return static_cast<QBControl*>(new QBEPS); });
}
