// The text attributes an object draws with, inherited from its owners.
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/base/object_services.h"
#include "objects/base/textstyle.h"

namespace {

constexpr const char* kDefaultFontName = "helvetica";
constexpr uint16_t kDefaultFontSize = 14;

}  // namespace

// The nearest object up the owner chain that has the flag and a font entry supplies all the
// attributes together. A flagged object whose entry lookup fails is passed over and the walk goes
// on.
void QBObject::getFontAttributes(const char*& name, uint16_t& text_height, uint16_t& size, uint16_t& style,
                                 QBFontMetrics*& font) const {
  const QBObject* object = this;
  bool at_default_stack = false;
  while (object != nullptr && QBobjectservices != nullptr) {
    if ((object->getFlags() & QB_FLAG_TEXT_ATTRIBUTES) != 0 &&
        QBobjectservices->getFontEntry(object, object->font_index_, name, size, style, font)) {
      // Without a height of its own, the object gets four thirds of the size, rounded down: 14
      // gives 18.
      text_height = object->text_height_ != 0 ? object->text_height_ : static_cast<uint16_t>(size * 4 / 3);
      return;
    }
    const QBObject* next = object->owner_;
    // Only one step to the default stack: its own chain ends at the dispatcher.
    if (next == nullptr && !at_default_stack) {
      at_default_stack = true;
      next = QBobjectservices->getDefaultStack();
      // A chain that already ended at the default stack must not visit it twice.
      if (next == object) next = nullptr;
    }
    object = next;
  }
  name = kDefaultFontName;
  size = kDefaultFontSize;
  style = QB_STYLE_PLAIN;
  // Without the services object the font is null, and getFont passes that null on to its caller.
  font = QBobjectservices != nullptr ? QBobjectservices->getDefaultFont() : nullptr;
  text_height = static_cast<uint16_t>(size * 4 / 3);
}

QBFontMetrics* QBObject::getFont() const {
  const char* name = nullptr;
  uint16_t text_height = 0;
  uint16_t size = 0;
  uint16_t style = 0;
  QBFontMetrics* font = nullptr;
  getFontAttributes(name, text_height, size, style, font);
  return font;
}
