/*
 * Answers the object base's requests from plain lists that a test fills in, for as long as the
 * instance is installed in QBobjectservices. Lookups by id give the first match in list order, or
 * null. They and the pattern requests are logged before they are answered, so refused ones show up
 * too.
 */
#include "support/standin_services.h"

#include "core/base/memory.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "objects/base/globals.h"
#include "objects/base/patterns.h"

QBStandInServices::QBStandInServices() : previous_(QBobjectservices) { QBobjectservices = this; }

// Instances can nest if they end in reverse order, as each puts back the pointer it found.
QBStandInServices::~QBStandInServices() { QBobjectservices = previous_; }

QBObject* QBStandInServices::findControlById(const QBObject*, uint32_t id) {
  calls.push_back("findControl " + std::to_string(id));
  for (QBObject* object : objects) {
    if (object->getType() >= QB_TYPE_GROUP && object->getId() == id) return object;
  }
  return nullptr;
}

QBObject* QBStandInServices::findImageById(const QBObject*, uint32_t id) {
  calls.push_back("findImage " + std::to_string(id));
  for (QBObject* object : objects) {
    if (object->getType() == QB_TYPE_IMAGE && object->getId() == id) return object;
  }
  return nullptr;
}

bool QBStandInServices::makePattern(QBObject* image, QBDrawable*& pixmap, QBColor*& colors, uint16_t& count) {
  calls.push_back("makePattern " + std::to_string(image->getId()));
  if (fail_patterns || QBscreen == nullptr) return false;
  // The array passes to the caller through `colors`; nothing here frees it after success.
  colors = engine_alloc_array<QBColor>(2);
  if (colors == nullptr) return false;
  colors[0] = QBColor{0, 0, 0, 0, QB_COLOR_ALL, 0};
  colors[1] = QBColor{0, 0xFFFF, 0xFFFF, 0xFFFF, QB_COLOR_ALL, 0};
  QBscreen->allocColor(colors[0], false);
  QBscreen->allocColor(colors[1], false);
  count = 2;
  pixmap = QBscreen->createPixmap(8, 8, 0, false);
  return true;
}

bool QBStandInServices::getFontEntry(const QBObject*, uint16_t font_index, const char*& name, uint16_t& size,
                                     uint16_t& style, QBFontMetrics*& font) {
  // With two entries, index 2 is refused and the outputs stay as they were.
  if (font_index >= fonts.size()) return false;
  const FontEntry& entry = fonts[font_index];
  // The name points into the entry's own string, so it must not be used after `fonts` changes.
  name = entry.name.c_str();
  size = entry.size;
  style = entry.style;
  font = entry.font;
  return true;
}

QBStandInImage::~QBStandInImage() { QBPatternlist::forgetImage(this); }
