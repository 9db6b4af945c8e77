/*
 * Computes window styles and sizes by arithmetic alone: it keeps no state and makes no system
 * calls, so each result depends only on the arguments. The style is built from the decorations
 * first and then adjusted or replaced according to the mode. The size functions work apart from
 * it, turning card-area limits into limits on the framed window that fit the screen's work area.
 */
#include "platform/window_frame.h"

#include <algorithm>

using namespace qb_window_style;

QBWindowStyle w32_window_style(uint16_t mode, uint16_t decorations, bool decorations_set, bool resizable) {
  QBWindowStyle s;
  const bool standard = !decorations_set;
  if (standard) {
    s.style = kCaption | kSystemMenu | kMinimizeBox;
  } else {
    if ((decorations & qb_decoration::kTitle) != 0) s.style |= kCaption;
    if ((decorations & qb_decoration::kMenu) != 0) s.style |= kSystemMenu;
    if ((decorations & qb_decoration::kMinimize) != 0) s.style |= kMinimizeBox;
    if ((decorations & qb_decoration::kMaximize) != 0) s.style |= kMaximizeBox;
    if (s.style == 0) return {kPopup, kExToolWindow};
  }
  const bool titled = standard || (decorations & qb_decoration::kTitle) != 0;
  switch (mode) {
    case 1:
    case 2:
      if (standard) s.style |= kOverlappedWindow;
      // Comes after the overlapped bits are added, because those include the thick frame and
      // maximize box that a fixed-size window must lose.
      if (!resizable) s.style &= ~(kThickFrame | kMaximizeBox);
      break;
    case 3:
      s.style |= kPopup | kDialogFrame | kModeless;
      if (resizable) {
        s.style |= kThickFrame;
      } else {
        s.style &= ~(kThickFrame | kMaximizeBox);
      }
      s.extended = kExToolWindow;
      break;
    case 4:
      if (resizable) s.style |= kThickFrame;
      if (titled) s.extended = kExToolWindow;
      break;
    case 5:
      // Assigned, not added: the bits gathered from the decorations are discarded, and only the
      // title counts below.
      s.style = kModal | (resizable ? kThickFrame : 0);
      s.extended = kExDialogModalFrame;
      if (titled) {
        s.style |= kPopup | kCaption;
        s.extended |= kExToolWindow;
      }
      break;
    default:
      s.style = kPopup;
      s.extended = kExToolWindow | kExTopmost;
      break;
  }
  return s;
}

uint16_t w32_limit_size(uint16_t size, uint16_t minimum, uint16_t maximum, uint16_t screen) {
  // With size 50, minimum 100, maximum 80 and screen 1024, the steps give 50, 100 and 100.
  return std::min(std::max(std::min(size, maximum), minimum), screen);
}

namespace {

// Rounds towards negative infinity, where plain division rounds towards zero: -3 gives -2, and 3
// gives 1.
int32_t half_down(int32_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

}  // namespace

QBMinMax w32_min_max(const QBFrameRect& outer, int32_t stack_width, int32_t stack_height, uint16_t mode,
                     uint16_t min_width, uint16_t min_height, uint16_t max_width, uint16_t max_height,
                     const QBFrameRect& work) {
  QBMinMax m;
  const int32_t fw = outer.width - stack_width;
  const int32_t fh = outer.height - stack_height;
  m.min_track_width = min_width + fw;
  m.min_track_height = min_height + fh;
  if (mode >= 5) return m;
  m.has_maximum = true;
  m.max_width = std::min(work.width, max_width + fw);
  m.max_height = std::min(work.height, max_height + fh);
  // Grows the window about its present place, but not past the left edge. With outer.x 100, card
  // width 400, frame 16, maximum width 816 and work.x 0, it compares 100 - 208 = -108 with 8 and
  // takes 8. The next line pulls back a window that passes the right edge; as the width never
  // exceeds the work area's, that cannot push it out on the left.
  m.max_x = std::max(outer.x - half_down(m.max_width - stack_width), work.x + half_down(fw));
  if (m.max_x + m.max_width > work.x + work.width) m.max_x = work.x + work.width - m.max_width;
  m.max_y = std::max(outer.y - half_down(m.max_height - stack_height), work.y);
  if (m.max_y + m.max_height > work.y + work.height) m.max_y = work.y + work.height - m.max_height;
  m.max_track_width = m.max_width;
  m.max_track_height = m.max_height;
  return m;
}
