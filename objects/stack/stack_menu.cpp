// A stack shown as a menu that is taller than the screen: fitted into the screen,
// it shows a part of its items and scrolls them by the pointer over its scroll
// zones, one item at a time on a timer, and by the keys that move the focus. And the
// menu bar of the stack with the focus.
#include <algorithm>
#include <cstring>

#include "core/base/chartable.h"
#include "core/base/growarray.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/graphics/geometry.h"
#include "objects/base/globals.h"
#include "objects/base/objref.h"
#include "objects/base/popup_menu.h"
#include "objects/base/tool_ids.h"
#include "objects/control/globals.h"
#include "objects/control/group.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/stacklist.h"

namespace {

// The timer of one scrolling step.
constexpr char kScrollTimer[] = "internal";
// The room kept between a menu and the screen's edges.
constexpr int32_t kScreenMargin = 8;
// The scroll zones: the pointer scrolls over the top 8 and the bottom 16 pixels;
// each zone is a 14-pixel strip inside the 2-pixel frame, and a focused item is
// kept 16 pixels clear of the edges.
constexpr int32_t kTopZone = 8;
constexpr int32_t kZone = 16;
constexpr int32_t kFrame = 2;
constexpr int32_t kStrip = 14;
// The arrows: the tip 4 pixels from the edge, 10 wide and 5 high.
constexpr int32_t kArrowTip = 4;
constexpr int32_t kArrowBase = 9;
constexpr int32_t kArrowHalf = 5;
// The lookups' type of a menu: a pulldown button of the menu bar.
constexpr uint16_t kTypeMenu = 48;
// Where a move that hovers over nothing goes.
constexpr int16_t kNowhere = -32767;

}  // namespace

void QBStack::fitMenuToScreen() {
  if (visible_height_ == 0) visible_height_ = rect_.height;
  const int32_t screen = QBscreen != nullptr ? QBscreen->getHeight() : INT16_MAX;
  const int32_t old_top = rect_.y;
  int32_t top = old_top;
  int32_t height = rect_.height;
  if (top < kScreenMargin && top + height > 0) top = kScreenMargin;
  if (top + height > screen - kScreenMargin) {
    if (mode_ == QB_MODE_PULLDOWN) {
      height = std::max<int32_t>(screen - kScreenMargin - top, 0);
    } else if (height > screen - 2 * kScreenMargin) {
      top = kScreenMargin;
      height = std::max<int32_t>(screen - 2 * kScreenMargin, 0);
    } else {
      top = screen - kScreenMargin - height;
    }
  }
  rect_.y = qb_to_coord(top);
  rect_.height = static_cast<uint16_t>(height);
  min_height_ = max_height_ = rect_.height;
  if (current_card_ != nullptr) current_card_->setRect(rect_.width, rect_.height);
  // A menu moved down keeps its items where they were on the screen; one moved up
  // shows its first items.
  if (top == kScreenMargin && old_top < top) scrollCard(old_top - top, false);
}

void QBStack::unscrollMenu() {
  scroll_direction_ = ScrollDirection::kNone;
  QBpending.cancelMessage(this, kScrollTimer);
  if (visible_height_ == 0) return;
  scrollCard(-int32_t{scroll_offset_}, false);
  rect_.height = visible_height_;
  min_height_ = max_height_ = visible_height_;
  visible_height_ = 0;
  if (current_card_ != nullptr) current_card_->setRect(rect_.width, rect_.height);
}

bool QBStack::scrollZoneMove(int16_t x, int16_t y) {
  if (!menuScrolls()) return false;
  const int32_t height = rect_.height;
  // Right of the window the pointer is no menu's.
  if (x >= rect_.width) return false;
  ScrollDirection direction = ScrollDirection::kNone;
  if (scroll_offset_ < 0 && y < kTopZone) {
    direction = y >= 0 ? ScrollDirection::kUp : ScrollDirection::kUpFast;
  } else if (scroll_offset_ + int32_t{visible_height_} > height && y > height - kZone) {
    direction = y <= height ? ScrollDirection::kDown : ScrollDirection::kDownFast;
  }
  const ScrollDirection was = scroll_direction_;
  scroll_direction_ = direction;
  if (direction == ScrollDirection::kNone) return false;
  if (was == ScrollDirection::kNone) menuScrollTimer(kScrollTimer);
  return true;
}

bool QBStack::menuScrollTimer(const char* name) {
  if (name != kScrollTimer) return false;
  if (scroll_direction_ == ScrollDirection::kNone || controls_ == nullptr) return true;
  // One item a step: the height of the first one.
  const int32_t item = controls_->getRect().height;
  const int32_t height = rect_.height;
  const int32_t offset = scroll_offset_;
  int32_t amount = 0;
  const bool up = scroll_direction_ == ScrollDirection::kUp || scroll_direction_ == ScrollDirection::kUpFast;
  if (up) {
    amount = item;
    if (-offset <= item) {
      amount = -offset;
      scroll_direction_ = ScrollDirection::kNone;
    }
  } else {
    amount = -item;
    if (int32_t{visible_height_} + offset - item <= height) {
      amount = height - offset - int32_t{visible_height_};
      scroll_direction_ = ScrollDirection::kNone;
    }
  }
  if (item == 0) scroll_direction_ = ScrollDirection::kNone;
  scrollCard(amount, true);
  if (scroll_direction_ != ScrollDirection::kNone) {
    const bool fast = scroll_direction_ == ScrollDirection::kUpFast || scroll_direction_ == ScrollDirection::kDownFast;
    const uint16_t delay = fast || QBpopupmenus == nullptr ? QBsyncrate : QBpopupmenus->repeatRate();
    QBpending.addMessage(this, kScrollTimer, delay);
  }
  return true;
}

void QBStack::scrollCard(int32_t amount, bool redraw) {
  if (amount == 0) return;
  {
    // The controls' own redraws are taken up by the one of the whole card.
    const bool held = (state_ & QB_STACK_NO_REDRAW) != 0;
    setState(true, QB_STACK_NO_REDRAW);
    if (QBObject* control = controls_) {
      do {
        QBRectangle r = control->getRect();
        r.y = qb_to_coord(r.y + amount);
        control->setRect(r);
        control = qb_next(control);
      } while (control != controls_);
    }
    setState(held, QB_STACK_NO_REDRAW);
  }
  scroll_offset_ = qb_to_coord(scroll_offset_ + amount);
  if (redraw) updateRect(cardRect());
}

void QBStack::scrollToFocus() {
  if (!menuScrolls() || current_card_ == nullptr) return;
  QBObjref* focused = current_card_->getFocusedChild();
  QBObject* control = focused != nullptr ? focused->getControl() : nullptr;
  if (control == nullptr) return;
  const QBRectangle r = control->getRect();
  const int32_t height = rect_.height;
  const int32_t bottom = int32_t{r.y} + r.height;
  if (scroll_offset_ + int32_t{visible_height_} > height && bottom > height - kZone) {
    scrollCard(std::max(height - scroll_offset_ - int32_t{visible_height_}, height - bottom - kZone), true);
  }
  if (scroll_offset_ < 0 && r.y < kZone) scrollCard(std::min(-int32_t{scroll_offset_}, kZone - r.y), true);
}

void QBStack::drawScrollArrows(QBDrawContext& dc) {
  const int32_t width = rect_.width;
  const int32_t height = rect_.height;
  const int32_t middle = width / 2;
  const auto strip = [&](int32_t top) {
    return QBRectangle{static_cast<int16_t>(kFrame), qb_to_coord(top), static_cast<uint16_t>(std::max(width - 2 * kFrame, 0)),
                       static_cast<uint16_t>(kStrip)};
  };
  const auto arrow = [&](int32_t tip, int32_t base) {
    const QBPoint points[] = {{qb_to_coord(middle), qb_to_coord(tip)},
                              {qb_to_coord(middle + kArrowHalf), qb_to_coord(base)},
                              {qb_to_coord(middle - kArrowHalf), qb_to_coord(base)}};
    setDrawColor(dc, QB_SLOT_FORE, false, false);
    dc.fillPolygon(points, 3);
  };
  if (scroll_offset_ < 0) {
    setDrawColor(dc, QB_SLOT_BACK, false, false);
    dc.fillRect(strip(kFrame));
    arrow(kArrowTip, kArrowBase);
  }
  if (scroll_offset_ + int32_t{visible_height_} > height) {
    setDrawColor(dc, QB_SLOT_BACK, false, false);
    dc.fillRect(strip(height - kZone));
    arrow(height - kArrowTip, height - kArrowBase);
  }
}

void QBStack::menuMoveOver(int16_t x, int16_t y, int16_t& to_x, int16_t& to_y) {
  to_x = x;
  to_y = y;
  if (!scrollZoneMove(x, y)) return;
  // Over a zone no item stays hovered.
  to_x = kNowhere;
  to_y = kNowhere;
}

void QBStack::updateMenubar() {
  if (!isOpen() || (state_ & QB_STACK_FOCUSED) == 0 || QBlockmenus) return;
  const bool editing = (state_ & QB_STACK_EDIT_MENUS) != 0 && mode_ <= QB_MODE_MODAL && mode_ != QB_MODE_PALETTE;
  if (menubar_ == nullptr || menubar_.get()[0] == '\0' || editing) {
    QBmenubar = nullptr;
  } else if (getTool() != QB_TOOL_BROWSE && QBdefaultmenubar != nullptr) {
    QBmenubar = nullptr;
  } else {
    QBmenubar = dynamic_cast<QBGroup*>(getObjectByName(QB_TYPE_GROUP, QBString::fromCString(menubar_.get())));
  }
  rebuildMenubar();
}

void QBStack::rebuildMenubar() {
  if (QBdefaultmenubar == nullptr) QBdefaultmenubar = QBmenubar;
  QBGroup* bar = QBmenubar != nullptr ? QBmenubar : QBdefaultmenubar;
  if (bar == nullptr || QBpopupmenus == nullptr) return;
  // The menus by number, until the group has no more.
  for (uint16_t n = 0; n < UINT16_MAX; ++n) {
    uint16_t index = n;
    QBControl* menu = bar->findNum(kTypeMenu, index);
    if (menu == nullptr) break;
    QBpopupmenus->buildMenu(menu);
  }
}

bool QBStack::addMnemonic(QBShortcutTarget* button, uint8_t key) {
  if (mnemonic_count_ == UINT16_MAX || !util_grow_array(mnemonics_, mnemonic_count_, mnemonic_count_ + 1u)) return false;
  mnemonics_[mnemonic_count_++] = Mnemonic{static_cast<uint8_t>(qb_tolower(key)), button};
  return true;
}

void QBStack::deleteMnemonic(const QBShortcutTarget* button) {
  for (uint16_t i = 0; i < mnemonic_count_; ++i) {
    if (mnemonics_[i].button != button) continue;
    memmove(mnemonics_ + i, mnemonics_ + i + 1, (static_cast<size_t>(mnemonic_count_) - i - 1) * sizeof(Mnemonic));
    --mnemonic_count_;
    return;
  }
}

QBShortcutTarget* QBStack::findMnemonic(uint8_t key) const {
  const auto wanted = static_cast<uint8_t>(qb_tolower(key));
  for (uint16_t i = 0; i < mnemonic_count_; ++i) {
    if (mnemonics_[i].key == wanted) return mnemonics_[i].button;
  }
  return nullptr;
}

bool QBStack::pressMnemonic(uint8_t key) {
  const auto wanted = static_cast<uint8_t>(qb_tolower(key));
  for (uint16_t i = 0; i < mnemonic_count_; ++i) {
    if (mnemonics_[i].key != wanted) continue;
    QBShortcutTarget* button = mnemonics_[i].button;
    auto* object = dynamic_cast<QBObject*>(button);
    if (object == nullptr || !object->isVisible() || (object->getFlags() & QB_FLAG_DISABLED) != 0) continue;
    button->activateShortcut(true, key);
    return true;
  }
  return false;
}

void QBStack::registerMenuAccelerators(QBObject* stack) {
  if (current_card_ != nullptr) current_card_->installAccelerators(stack);
}

void QBStack::unregisterMenuAccelerators(QBObject* stack) {
  if (current_card_ != nullptr) current_card_->removeAccelerators(stack);
}
