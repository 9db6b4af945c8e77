// The readers of the graphic, EPS and colour palette records.
#include "controls/eps/eps.h"
#include "controls/graphic/graphic.h"
#include "controls/palette/colorpalette.h"
#include "core/stackfile/stackheader.h"

void graphics_connect_readers() {
  QBControl::setReader(QB_TAG_GRAPHIC, QBGraphic::read);
  QBControl::setReader(QB_TAG_EPS, QBEPS::read);
  QBControl::setReader(QB_TAG_COLOR_PALETTE, QBColorPalette::read);
}
