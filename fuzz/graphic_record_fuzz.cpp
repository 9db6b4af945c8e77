// The graphic and colour palette records, from the tag on. The first byte chooses
// the file version (bits 0-1: "1.3", "1.4", "2.4", "2.4"); the rest is the tag and
// the record, read for a control of a stack. A graphic that reads is copied, written
// again, resized, flipped, hit and has its geometry properties read, as scripts and
// the pointer tool would.
#include <memory>

#include "controls/graphic/graphic.h"
#include "core/values/execpoint.h"
#include "control_record.h"
#include "fuzz_support.h"
#include "objects/stack/stack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  static const char* const versions[] = {"1.3", "1.4", "2.4", "2.4"};
  QBStack stack;
  std::unique_ptr<QBControl> control = fuzz_read_control(data, size, versions, &stack);
  if (control == nullptr) return 0;
  std::unique_ptr<QBControl> copy(control->clone(false, 0));
  auto* graphic = dynamic_cast<QBGraphic*>(control.get());
  if (graphic == nullptr) return 0;
  fuzz_check(graphic->getPolySides() >= 3 && graphic->getPolySides() <= QB_GRAPHIC_MAX_SIDES,
             "polySides outside 3 to 3499");
  fuzz_check(graphic->getPointCount() == 0 || graphic->getPoints() != nullptr, "points counted but not held");
  // points, relativePoints, markerPoints, dashes, label, style, polySides.
  for (uint16_t property : {uint16_t{420}, uint16_t{421}, uint16_t{429}, uint16_t{430}, uint16_t{395},
                            uint16_t{360}, uint16_t{228}}) {
    QBExecPoint ep;
    graphic->getProperty(0, property, ep, QBString(), false);
  }
  const QBRectangle rect = graphic->getRect();
  graphic->hitTest(QBRectangle{rect.x, rect.y, 1, 1});
  graphic->hitTest(QBRectangle{static_cast<int16_t>(rect.x + rect.width / 2),
                               static_cast<int16_t>(rect.y + rect.height / 2), 1, 1});
  graphic->flipHorizontal();
  graphic->setRect(QBRectangle{rect.x, rect.y, static_cast<uint16_t>(rect.width / 2 + 1), 7});
  graphic->flipVertical();
  graphic->setRect(rect);
  graphic->closePolygon();
  return 0;
}
