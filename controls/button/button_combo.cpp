// The entry field of a combo box: a field of the button's owner, under the button's
// id and name, that sits over the button left of its arrow square and holds the label.
#include <cstring>
#include <memory>

#include "controls/button/button.h"
#include "controls/field/field.h"
#include "core/display/globals.h"
#include "core/display/look.h"
#include "core/graphics/geometry.h"
#include "core/values/execpoint.h"
#include "objects/stack/clipboard.h"
#include "objects/stack/globals.h"

// Keeps an entry field, held in combo_field_, in step with the button that owns it. Creation
// clones the template field or makes a new one, gives it the label and hands it over only once
// setup succeeds, so a failure frees it and leaves the button without one. Deletion copies the
// text back into label_ first. Placement and the two copy methods do nothing while there is no
// field.
void QBButton::createComboField() {
  if (combo_field_ != nullptr) return;
  std::unique_ptr<QBControl> made(QBtemplatefield != nullptr ? QBtemplatefield->clone(false, 0) : new QBField);
  auto* field = dynamic_cast<QBField*>(made.get());
  if (field == nullptr) return;
  const char* label = label_ != nullptr ? label_.get() : "";
  if (!field->setupComboText(owner_, id_, name_.get(), QBString::fromCString(label))) return;
  made.release();
  combo_field_ = field;
  placeComboField();
  if (isOpen()) combo_field_->open();
}

void QBButton::deleteComboField() {
  if (combo_field_ == nullptr) return;
  // The text has to be read while combo_field_ is still set, since labelFromField returns at once
  // without it.
  labelFromField();
  QBField* field = combo_field_;
  combo_field_ = nullptr;
  while (field->isOpen()) field->close();
  QBclipboard.forget(field);
  delete field;
}

void QBButton::placeComboField() {
  if (combo_field_ == nullptr) return;
  const int32_t bw = border_width_;
  // With width 120, height 22 and border 2 the arrow takes 22, or 27 on the Macintosh, which
  // leaves the field 94 or 89 wide.
  const int32_t arrow = int32_t{rect_.height} + (QBlookandfeel == QB_LOOK_MACINTOSH ? 5 : 0);
  const int32_t width = int32_t{rect_.width} - 2 * bw - arrow;
  const int32_t height = int32_t{rect_.height} - 2 * bw;
  combo_field_->setRect(QBRectangle{static_cast<int16_t>(rect_.x + bw), static_cast<int16_t>(rect_.y + bw),
                                    static_cast<uint16_t>(width > 0 ? width : 0),
                                    static_cast<uint16_t>(height > 0 ? height : 0)});
}

void QBButton::labelFromField() {
  if (combo_field_ == nullptr) return;
  QBExecPoint ep;
  combo_field_->getText(0, ep);
  const QBString text = ep.getString();
  if (text.length == 0 && label_ == nullptr) return;
  // Comparing the lengths first keeps memcmp inside both strings, and an unchanged label is not
  // replaced.
  if (label_ != nullptr && strlen(label_.get()) == text.length && memcmp(label_.get(), text.sptr, text.length) == 0) return;
  if (replaceText(label_, text)) setFlag(label_ != nullptr, QB_BUTTON_HAS_LABEL);
}

void QBButton::labelToField() {
  if (combo_field_ == nullptr) return;
  combo_field_->setText(0, QBString::fromCString(label_ != nullptr ? label_.get() : ""), 0);
  if (isOpen()) combo_field_->redraw(combo_field_->getRect(), false);
}

bool QBButton::inComboField(int16_t x, int16_t y) const {
  return combo_field_ != nullptr && util_point_in_rect(combo_field_->getRect(), x, y);
}
