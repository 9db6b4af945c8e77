// Drawing a button in each look: the box, fill, default frame, border, label with its
// mnemonic, the focus rectangle, check and radio marks, the icon and the handles.
#include <algorithm>
#include <cstring>

#include "controls/button/button.h"
#include "controls/button/globals.h"
#include "controls/button/icon_services.h"
#include "controls/field/field.h"
#include "core/display/display.h"
#include "core/display/font.h"
#include "core/display/globals.h"
#include "core/display/look.h"
#include "core/graphics/geometry.h"
#include "objects/base/textstyle.h"

namespace {

// Paints a button in layers from back to front: fill, default frame, border, label, mark, icon and
// handles. One pass carries a box that starts as the button's rectangle and shrinks as the shadow,
// focus border and default frame take their share, so later layers are placed by what is left.
// Menus, tabs, arrows and marks go to helpers that get this box and read the same state and flag
// bits. The drawing context keeps its settings between calls, so steps that change the fill style
// or line width set them back.
constexpr uint16_t kBevelRaised = 1;
constexpr uint16_t kBevelLowered = 2;
constexpr int32_t kMarkSize = 13;
constexpr int32_t kMacCheckSize = 12;
constexpr uint16_t kRoundRadius = 15;
constexpr uint8_t kInkNoop = 5;
constexpr uint16_t kMacPressedGray = 0x7070;

// A negative size becomes 0 here; a bare cast would turn -4 into 65532 and paint far outside the
// button.
uint16_t narrow_size(int32_t value) { return static_cast<uint16_t>(std::clamp<int32_t>(value, 0, UINT16_MAX)); }

// Callers add and subtract in 32 bits and narrow only here, so an intermediate result can be
// negative or large without wrapping.
QBRectangle make_rect(int32_t x, int32_t y, int32_t width, int32_t height) {
  return QBRectangle{qb_to_coord(x), qb_to_coord(y), narrow_size(width), narrow_size(height)};
}

// The rectangle less n on every side, never below no size.
QBRectangle inset(const QBRectangle& r, int32_t n) {
  // The origin moves by n even when the size runs out: 10 by 6 inset by 4 gives 2 by 0, four
  // pixels in from the old corner.
  return make_rect(r.x + n, r.y + n, int32_t{r.width} - 2 * n, int32_t{r.height} - 2 * n);
}

void solid(QBDrawContext& dc, const QBColor& color) {
  dc.setForeground(color);
  dc.setFillStyle(QB_FILL_SOLID, nullptr, 0, 0);
}

QBColor gray_of(uint16_t level) {
  QBColor c{};
  c.red = c.green = c.blue = level;
  // The packed pixel repeats the high byte of the 16-bit level in three places, so 0x7070 gives
  // 0x707070.
  c.pixel = (uint32_t{static_cast<uint8_t>(level >> 8)} << 16) | (uint32_t{static_cast<uint8_t>(level >> 8)} << 8) |
            static_cast<uint8_t>(level >> 8);
  c.flags = QB_COLOR_ALL;
  return c;
}

// One line of a label: its start and length.
struct Line {
  const char* text;
  uint32_t length;
};

}  // namespace

// Draws the whole button, whatever the size of dirty, which is only passed on to the entry field.
// Steps must keep their order: each one paints over the earlier ones, and box is changed in place
// by steps 2, 3 and 8. A path that returns after the raster function was set has to put it back to
// copy first.
void QBButton::draw(QBDrawContext& dc, const QBRectangle& dirty) {
  const uint16_t look = QBlookandfeel;
  // Step 1: the ink.
  if (ink_ == kInkNoop) {
    // Nothing but the handles is drawn with this ink. The raster function has not been touched
    // yet, so there is nothing to restore.
    drawOwnHandles(dc);
    return;
  }
  // Only a QBDisplay takes a raster function. With another kind of context the cast gives null and
  // the button is drawn with plain copying.
  auto* display = dynamic_cast<QBDisplay*>(&dc);
  if (ink_ != QB_INK_SRC_COPY && display != nullptr) display->setFunction(ink_);
  const uint32_t kind = style() == QB_BSTYLE_PLAIN ? uint32_t{QB_BSTYLE_STANDARD} : style();
  const bool hilited = isHilited();
  const bool armed = (state_ & QB_BSTATE_ARMED) != 0;
  const bool focused = (state_ & QB_STATE_FOCUSED) != 0;
  const bool disabled = (flags_ & QB_FLAG_DISABLED) != 0;
  const bool opaque = (flags_ & QB_FLAG_OPAQUE) != 0;
  const bool border = (flags_ & QB_FLAG_SHOW_BORDER) != 0;
  const bool three_d = (flags_ & QB_FLAG_THREE_D) != 0;
  const bool show_icon = (flags_ & QB_BUTTON_SHOW_ICON) != 0;
  const bool auto_arm = (flags_ & QB_BUTTON_AUTO_ARM) != 0;
  const bool frame_shown = (state_ & QB_BSTATE_DEFAULT_FRAME) != 0;
  const bool menu_closed = (state_ & QB_BSTATE_MENU_OPEN) == 0;
  const bool option_like = kind == QB_BSTYLE_MENU && (menu_mode_ == QB_MENU_OPTION || menu_mode_ == QB_MENU_COMBOBOX);
  const int32_t bw = border_width_;

  // Step 2: the box.
  QBRectangle box = make_rect(rect_.x + label_width_, rect_.y, int32_t{rect_.width} - label_width_, rect_.height);
  if ((flags_ & QB_FLAG_SHADOW) != 0) {
    const int32_t s = shadow_offset_;
    // A positive offset takes the room from the right and bottom. With -4 the box moves 4 right
    // and down and loses 4 in size, so its right and bottom edges stay put.
    box = s >= 0 ? make_rect(box.x, box.y, int32_t{box.width} - s, int32_t{box.height} - s)
                 : make_rect(box.x - s, box.y - s, int32_t{box.width} + s, int32_t{box.height} + s);
  }
  // Step 3: the Motif focus border.
  const int16_t frame = frame_shown ? defaultFrameWidth() : 0;
  // The part of the focus border that the default frame already covers is taken off. If nothing is
  // left, no border is drawn and the box keeps its size.
  const int32_t focus_border = focusBorderWidth() - frame;
  if (look == QB_LOOK_MOTIF && focus_border > 0) {
    QBRectangle outer = inset(box, frame);
    drawFocusBorder(dc, outer, focus_border);
    box = make_rect(box.x + focus_border, box.y + focus_border, int32_t{box.width} - 2 * focus_border,
                    int32_t{box.height} - 2 * focus_border);
  }
  // Step 4: native push buttons of the Macintosh look.
  const bool native = look == QB_LOOK_MACINTOSH && kind == QB_BSTYLE_STANDARD && three_d && border &&
                      (flags_ & QB_FLAG_SHADOW) == 0 && !auto_arm;
  // Step 5: a combo box is its frame and arrow with its entry field over them.
  if (combo_field_ != nullptr) {
    // The frame goes first because the field lies over it. The label is not drawn here, since the
    // field shows it, and the remaining steps are skipped.
    drawMenuFrame(dc, box);
    combo_field_->draw(dc, dirty);
    if (ink_ != QB_INK_SRC_COPY && display != nullptr) display->setFunction(QB_INK_SRC_COPY);
    drawOwnHandles(dc);
    return;
  }
  // Step 6: the centre of the label and the pressed offset.
  const bool pressed_offset = look == QB_LOOK_WINDOWS_95 && hilited &&
                              ((kind == QB_BSTYLE_STANDARD && three_d) || (isCheckOrRadio() && show_icon));
  // Moves the label and the icon one pixel right and down. The fill step reads pressed_offset too:
  // a button that shows its press by moving does not also change colour for it.
  const int32_t offset = pressed_offset ? 1 : 0;

  // Step 7: the fill.
  const bool menu_item_look = option_like || (armed && auto_arm && !border && look != QB_LOOK_MOTIF);
  bool filled_hilite = false;  // the fill took the hilite colour: the text takes its hilite form
  if (opaque) {
    QBRectangle fill = box;
    // The fill stays clear of the frame and border that later steps draw around it. A round
    // rectangle gives up only half its border, because its outline is drawn as one thick line
    // centred on that same inset. The native button keeps the full box here and is inset by 1 when
    // it is filled.
    if (frame_shown) fill = inset(fill, frame);
    if (kind == QB_BSTYLE_ROUNDRECT && border) {
      fill = inset(fill, bw / 2);
    } else if (border && !native) {
      fill = inset(fill, bw + (look == QB_LOOK_MOTIF && frame_shown ? 4 : 0));
    }
    bool use_hilite = false;
    bool use_focus = false;
    // Check boxes and radio buttons without an icon keep their normal back colour, as their state
    // shows in the mark.
    if (!pressed_offset && (!isCheckOrRadio() || show_icon)) {
      use_hilite = (hilited && (flags_ & QB_BUTTON_HILITE_FILL) != 0) || (armed && (flags_ & QB_BUTTON_ARM_FILL) != 0) ||
                   (armed && !border && look != QB_LOOK_MOTIF);
      // Whenever this is true use_hilite is true as well, and the focus colour wins.
      use_focus = armed && !border && look != QB_LOOK_MOTIF;
    }
    if (menu_item_look && focused && menu_closed) use_hilite = use_focus = true;
    if (option_like && look == QB_LOOK_MACINTOSH && !menu_closed) {
      // While a Macintosh option menu is open the hilite colour replaces the focus colour chosen
      // above.
      use_hilite = true;
      use_focus = false;
    }
    // Records the colour that was really used, not the one asked for: a focus fill must not give
    // the text its hilite form.
    filled_hilite = use_hilite && !use_focus;
    if (use_focus) {
      setDrawColor(dc, QB_SLOT_FOCUS, false, false);
    } else {
      setDrawColor(dc, QB_SLOT_BACK, use_hilite, false);
    }
    // The colour is set by now, so the cases differ only in shape. The native button alone changes
    // it again, to black while pressed, and step 11 answers with white text.
    switch (kind) {
      case QB_BSTYLE_ROUNDRECT: dc.fillRoundRect(fill, kRoundRadius); break;
      case QB_BSTYLE_OVAL: dc.fillArc(fill, 0, 360); break;
      default:
        if (native) {
          // Pressed, the native button is inverted.
          if (hilited) solid(dc, dc.getBlack());
          dc.fillRoundRect(inset(fill, 1), 8);
        } else if (isTabbed()) {
          // Only the body is filled; drawTabs fills the tabs in the strip above. With an ascent of
          // 12 the row is 20, so the fill starts 19 pixels down, on the row where drawTabs puts
          // the body's top line.
          const int32_t row = tabRowHeight();
          dc.fillRect(make_rect(fill.x, box.y + row - 1, fill.width, int32_t{box.y} + box.height - (box.y + row - 1)));
        } else {
          dc.fillRect(fill);
        }
        break;
    }
  }
  // Step 8: the default frame.
  if (frame_shown) {
    // Each look draws its frame on the current box and then shrinks it, by 4 in Motif, 3 on the
    // Macintosh and 1 otherwise, so the border of step 9 lands inside the frame.
    if (look == QB_LOOK_MOTIF) {
      if (three_d) {
        draw3DBorder(dc, box, kBevelLowered, static_cast<uint16_t>(std::max<int32_t>(bw / 2, 1)));
      } else {
        drawBorder(dc, box, static_cast<uint16_t>(std::max<int32_t>(bw / 2, 1)));
      }
      box = inset(box, 4);
    } else if (look == QB_LOOK_MACINTOSH) {
      solid(dc, dc.getBlack());
      // Three nested outlines with radii 8, 7 and 6 make one ring three pixels thick.
      for (int i = 0; i < 3; ++i) dc.drawRoundRect(inset(box, i), static_cast<uint16_t>(8 - i));
      box = inset(box, 3);
    } else {
      setDrawColor(dc, QB_SLOT_BORDER, false, false);
      dc.drawRect(box);
      box = inset(box, 1);
    }
  }
  // Step 9: the border.
  const bool arm_border = (armed || focused) && (flags_ & QB_BUTTON_ARM_BORDER) != 0;
  // Check boxes and radio buttons show their hilite in the mark, not in a frame.
  const bool hilite_border = hilited && (flags_ & QB_BUTTON_HILITE_BORDER) != 0 && !isCheckOrRadio();
  if (kind == QB_BSTYLE_ROUNDRECT) {
    if (bw != 0) {
      setDrawColor(dc, QB_SLOT_FORE, false, false);
      dc.setLineAttributes(static_cast<uint16_t>(bw - 1), QB_LINE_SOLID, QB_CAP_FLAT, QB_JOIN_MITER);
      dc.drawRoundRect(inset(box, bw / 2), kRoundRadius);
      // The width goes back to 0 because underlines, arrows and marks are drawn later with the
      // same context.
      dc.setLineAttributes(0, QB_LINE_SOLID, QB_CAP_FLAT, QB_JOIN_MITER);
    }
  } else if (kind == QB_BSTYLE_OVAL) {
    // One outline serves all three cases; an oval shows its hilite in the fill, not by a change of
    // border.
    if (hilite_border || border || arm_border) {
      setDrawColor(dc, QB_SLOT_BORDER, false, false);
      dc.drawArc(box, 0, 360);
    }
  } else if (kind == QB_BSTYLE_MENU && !(menu_mode_ == QB_MENU_CASCADE && auto_arm)) {
    // A cascade item that arms by itself does not come here but takes the branch below, like an
    // ordinary button. Its arrow is drawn with the label.
    drawMenuFrame(dc, box);
  } else {
    if ((flags_ & QB_FLAG_SHADOW) != 0) drawShadow(dc, box, shadow_offset_);
    if (three_d) {
      // Hilite is tested before the plain border, so a hilited button shows the sunken form.
      // Without a visible border there is nothing to sink, and the bevel is raised instead.
      if (hilite_border || (look == QB_LOOK_MOTIF && auto_arm && !isCheckOrRadio() && armed &&
                            (flags_ & QB_BUTTON_ARM_BORDER) != 0)) {
        if (native) {
          drawNativeFrame(dc, box, true);
        } else if (look != QB_LOOK_MOTIF && frame_shown && bw == 2) {
          // Inside a default frame a border of 2 is pressed by a single line in the bottom colour
          // instead of a lowered bevel.
          setDrawColor(dc, QB_SLOT_BOTTOM, false, false);
          dc.drawRect(box);
        } else {
          draw3DBorder(dc, box, border ? kBevelLowered : kBevelRaised, static_cast<uint16_t>(bw));
        }
      } else if (border || (look == QB_LOOK_MOTIF && arm_border)) {
        if (native) {
          drawNativeFrame(dc, box, false);
        } else {
          // A box no taller than its border has no face to raise, for example height 2 with border
          // 2, and is drawn lowered.
          draw3DBorder(dc, box, box.height <= bw ? kBevelLowered : kBevelRaised, static_cast<uint16_t>(bw));
        }
      }
    } else if (hilite_border || border || arm_border) {
      drawBorder(dc, box, static_cast<uint16_t>(bw));
    }
  }

  // Steps 10 and 11: the text colour and the label.
  QBFontMetrics* font = getFont();
  const char* font_name = nullptr;
  uint16_t text_height = 0;
  uint16_t font_size = 0;
  uint16_t font_style = 0;
  getFontAttributes(font_name, text_height, font_size, font_style, font);
  // Without a font the text block below is skipped, but the marks and the icon are still drawn, so
  // these stay 0 instead of ending the method.
  const int32_t ascent = font != nullptr ? static_cast<int32_t>(font->ascent) : 0;
  const int32_t descent = font != nullptr ? static_cast<int32_t>(font->descent) : 0;
  // The centre lies between the margins, not in the middle of the box: x 10, width 100, left
  // margin 4 and right margin 24 give 10 + 4 + 72 / 2 = 50.
  const int32_t cx = box.x + left_margin_ + (int32_t{box.width} - left_margin_ - right_margin_) / 2;
  const int32_t cy = box.y + top_margin_ + (int32_t{box.height} - top_margin_ - bottom_margin_) / 2;
  // The icon stays centred unless a label is drawn, in which case the alignment below moves it out
  // of the way.
  int32_t icon_x = cx;
  int32_t icon_y = cy;
  const bool has_image = show_icon && icons_ != nullptr && icons_->shown != nullptr && QBiconservices != nullptr;
  const char* label = shownLabel();
  // A tabbed button's names are its tabs.
  if ((flags_ & QB_BUTTON_SHOW_NAME) != 0 && !isTabbed() && label != nullptr && label[0] != '\0' && font != nullptr) {
    dc.setFont(font_name, font_size, font_style, font);
    // The lines of the label.
    uint32_t count = 1;
    // A line feed at the end counts as one more, empty line, and it takes part in the vertical
    // centring.
    for (const char* p = label; (p = strchr(p, '\n')) != nullptr; ++p) ++count;
    // A single line is centred by the height of its glyphs, several by the font's line height.
    // With ascent 12, descent 3 and line height 18 one line makes a block of 15, three make 54.
    const int32_t line_height = count == 1 ? ascent + descent : static_cast<int32_t>(text_height);
    const int32_t block = count == 1 ? ascent + descent : static_cast<int32_t>(count) * line_height;
    int32_t top = cy - block / 2;
    uint16_t image_w = 0;
    uint16_t image_h = 0;
    if (has_image) QBiconservices->shownSize(icons_->shown, image_w, image_h);
    const uint32_t align = flags_ & QB_FLAG_TEXT_ALIGN;
    if (has_image && align == 0x200) {
      // Centred text drops to the bottom margin and the icon is centred in the space above. In a
      // box 60 high at y 0 with margins of 4 and a block of 16, the text starts at 40 and the
      // icon's centre is 22, midway between 4 and 40.
      top = box.y + box.height - bottom_margin_ - block;
      icon_y = cy - block / 2;
    } else if (has_image && align == 0x400) {
      // Right-aligned text puts the icon at the left margin; the branch below does the reverse for
      // left-aligned text.
      icon_x = box.x + left_margin_ + image_w / 2;
    } else if (has_image) {
      icon_x = box.x + box.width - right_margin_ - image_w / 2;
    }
    // The colour of the text.
    bool engraved = false;
    // Disabled comes first so that no hilite or focus colour can override it. Engraved text picks
    // its two colours for each line inside the loop.
    if (disabled) {
      if (look == QB_LOOK_MACINTOSH) {
        solid(dc, dc.getGray());
      } else if (look == QB_LOOK_MOTIF) {
        setDrawColor(dc, QB_SLOT_FORE, false, false);
        // The gray pattern stays on for the whole label and is taken off after the loop.
        dc.setFillStyle(QB_FILL_GRAY, nullptr, 0, 0);
      } else {
        engraved = true;
      }
    } else if (native && hilited) {
      solid(dc, dc.getWhite());
    } else if ((menu_item_look && focused && menu_closed) ||
               (opaque && armed && kind == QB_BSTYLE_MENU && !border && look != QB_LOOK_MOTIF)) {
      // These cases follow the ones where step 7 filled with the focus colour, so the text takes
      // the back colour to stand out from it.
      setDrawColor(dc, QB_SLOT_BACK, false, false);
    } else {
      setDrawColor(dc, QB_SLOT_FORE, filled_hilite, false);
    }
    const char* line = label;
    uint32_t position = 0;  // of the line's first character in the label, from 0
    // Walks the same line feeds that were counted above. position runs through the whole label,
    // feeds included, because the mnemonic is counted that way.
    for (uint32_t i = 0; i < count; ++i) {
      const char* feed = strchr(line, '\n');
      const uint32_t length = feed != nullptr ? static_cast<uint32_t>(feed - line) : static_cast<uint32_t>(strlen(line));
      const int32_t width = static_cast<int32_t>(dc.textWidth(font, line, length));
      int32_t x = 0;
      if (align == 0x200) {
        x = cx - width / 2;
        // Half of what right-aligned option text gives up, 12 against 24, so the text is centred
        // in the room left of the menu's sign. The cascade lines do the same with the box height.
        if (option_like) x -= 12;
        if (kind == QB_BSTYLE_MENU && menu_mode_ == QB_MENU_CASCADE) x -= box.height / 2;
      } else if (align == 0x400) {
        x = box.x + box.width - bw - right_margin_ - width + 2;
        if (kind == QB_BSTYLE_MENU && menu_mode_ == QB_MENU_OPTION) x -= 24;
        if (kind == QB_BSTYLE_MENU && menu_mode_ == QB_MENU_CASCADE) x -= box.height;
      } else {
        x = box.x + bw + left_margin_ - 2;
        // Skips the mark. With box x 0, border 2 and left margin 4 the mark covers 2 to 14 and the
        // text starts at 4 + 4 + 13 = 21.
        if (isCheckOrRadio() && !show_icon) x += left_margin_ + kMarkSize;
      }
      if (kind == QB_BSTYLE_MENU && menu_mode_ == QB_MENU_OPTION && look != QB_LOOK_WINDOWS_95) x += 2;
      x += offset;
      const int32_t baseline = top + ascent + static_cast<int32_t>(i) * line_height + offset;
      if (engraved) {
        // Engraving is a copy in the top colour one pixel right and down, then the text over it in
        // the bottom colour. That colour stays set for the underline and accelerator that follow.
        setDrawColor(dc, QB_SLOT_TOP, false, false);
        dc.drawString(qb_to_coord(x + 1), qb_to_coord(baseline + 1), line, length, font, false);
        setDrawColor(dc, QB_SLOT_BOTTOM, false, false);
      }
      dc.drawString(qb_to_coord(x), qb_to_coord(baseline), line, length, font, false);
      if ((font_style & QB_STYLE_UNDERLINE) != 0) dc.drawLine(qb_to_coord(x), qb_to_coord(baseline + 1), qb_to_coord(x + width), qb_to_coord(baseline + 1));
      if ((font_style & QB_STYLE_STRIKEOUT) != 0) {
        dc.drawLine(qb_to_coord(x), qb_to_coord(baseline - ascent / 2), qb_to_coord(x + width), qb_to_coord(baseline - ascent / 2));
      }
      // The mnemonic's character is underlined on its own line.
      if (mnemonic_ != 0 && look != QB_LOOK_MACINTOSH && mnemonic_ > position && mnemonic_ <= position + length) {
        // The mnemonic counts from 1 through the whole label, and 0 means none. In "Save" and
        // "All" on two lines, 6 is the A: the second line starts at position 5, so at is 6 - 1 - 5
        // = 0. The line feed itself, 5, matches neither line.
        const uint32_t at = mnemonic_ - 1 - position;
        const int32_t before = static_cast<int32_t>(dc.textWidth(font, line, at));
        const int32_t glyph = static_cast<int32_t>(dc.textWidth(font, line + at, 1));
        dc.drawLine(qb_to_coord(x + before), qb_to_coord(baseline + 2), qb_to_coord(x + before + glyph - 1), qb_to_coord(baseline + 2));
      }
      if (accelerator_text_ != nullptr && i == 0) {
        const char* accelerator = accelerator_text_.get();
        const uint32_t alength = static_cast<uint32_t>(strlen(accelerator));
        const int32_t awidth = static_cast<int32_t>(dc.textWidth(font, accelerator, alength));
        // With the default margin the accelerator ends 4 pixels from the right edge. A set margin
        // is where it starts instead: width 200 and margin 60 put it at 140, so items of equal
        // size line up.
        const int32_t ax = right_margin_ == QB_DEFAULT_MARGIN ? box.x + box.width - 4 - awidth
                                                              : box.x + box.width - right_margin_;
        dc.drawString(qb_to_coord(ax), qb_to_coord(baseline), accelerator, alength, font, false);
      }
      if (kind == QB_BSTYLE_MENU && menu_mode_ == QB_MENU_CASCADE) drawCascadeArrow(dc, box, cy);
      // The extra 1 is the line feed. Leaving it out would shift the mnemonic on the lines after
      // the first.
      position += length + 1;
      if (feed == nullptr) break;
      line = feed + 1;
    }
    dc.setFillStyle(QB_FILL_SOLID, nullptr, 0, 0);
    // Step 12: the name in the label strip.
    if (label_width_ != 0 && name_ != nullptr) {
      // The strip is the room the box gave up at its left, so x is measured from rect_ and not
      // from box. The name shares the baseline of the label's first line, apart from the pressed
      // offset.
      setDrawColor(dc, QB_SLOT_FORE, false, false);
      dc.drawString(qb_to_coord(rect_.x + left_margin_), qb_to_coord(top + ascent), name_.get(), static_cast<uint32_t>(strlen(name_.get())),
                    font, false);
    }
    // Step 13: the dotted focus rectangle of Windows 95.
    if (look == QB_LOOK_WINDOWS_95 && focused && !auto_arm && !(armed && kind == QB_BSTYLE_MENU)) {
      QBRectangle around = inset(box, 3);
      if (isCheckOrRadio() && count == 1) {
        const int32_t width = static_cast<int32_t>(dc.textWidth(font, label, static_cast<uint32_t>(strlen(label))));
        // Repeats the place the loop gives left-aligned text; the two sums have to be changed
        // together, or the dotted rectangle drifts off the label.
        const int32_t x = box.x + bw + left_margin_ - 2 + (show_icon ? 0 : left_margin_ + kMarkSize);
        around = make_rect(x - 1, top - 1, width + 2, block + 2);
      }
      setDrawColor(dc, QB_SLOT_FORE, false, false);
      dc.setFillStyle(QB_FILL_FOCUS, nullptr, 0, 0);
      // The dots come from a fill style, so the outline is made of four filled strips one pixel
      // thick.
      const QBRectangle edges[4] = {make_rect(around.x, around.y, around.width, 1),
                                    make_rect(around.x, around.y + around.height - 1, around.width, 1),
                                    make_rect(around.x, around.y, 1, around.height),
                                    make_rect(around.x + around.width - 1, around.y, 1, around.height)};
      dc.fillRects(edges, 4);
      dc.setFillStyle(QB_FILL_SOLID, nullptr, 0, 0);
    }
  }
  // Step 14: the marks.
  if (isCheckOrRadio() && !show_icon && (hilited || (flags_ & QB_BUTTON_SHOW_HILITE) == 0)) drawMark(dc, box, cy);
  // Step 15: the icon.
  if (has_image) QBiconservices->drawCentered(icons_->shown, dc, icon_x + offset, icon_y + offset);
  // Step 16.
  if (ink_ != QB_INK_SRC_COPY && display != nullptr) display->setFunction(QB_INK_SRC_COPY);
  // The handles come last so that nothing covers them, and after the return to copying so that the
  // ink does not alter them.
  drawOwnHandles(dc);
}

// The fill in draw and the layout in drawTabs both use this height and have to agree on where the
// body starts. Without a font it is 8.
int32_t QBButton::tabRowHeight() const {
  const QBFontMetrics* font = getFont();
  return (font != nullptr ? static_cast<int32_t>(font->ascent) : 0) + 8;
}

// Builds the border from nested outlines one pixel thick, going inwards from rect; a width of 0 or
// less draws none.
void QBButton::drawFocusBorder(QBDrawContext& dc, const QBRectangle& rect, int32_t width) const {
  setDrawColor(dc, QB_SLOT_FOCUS, false, false);
  for (int32_t i = 0; i < width; ++i) dc.drawRect(inset(rect, i));
}

// Does nothing unless the button is selected. Solid handles mean that it can be moved, hollow ones
// that it cannot.
void QBButton::drawOwnHandles(QBDrawContext& dc) {
  if ((state_ & QB_STATE_SELECTED) == 0) return;
  QBRectangle rects[QB_HANDLE_COUNT];
  handleRects(rects);
  setDrawColor(dc, QB_SLOT_FORE, false, false);
  if (isMovable()) {
    dc.fillRects(rects, QB_HANDLE_COUNT);
  } else {
    for (const QBRectangle& r : rects) dc.drawRect(r);
  }
}

void QBButton::drawNativeFrame(QBDrawContext& dc, const QBRectangle& box, bool inverted) const {
  solid(dc, dc.getBlack());
  dc.drawRoundRect(box, 8);
  // Under 4 pixels either way there is no room for the inner edges, and the outline alone is
  // drawn.
  if (box.width < 4 || box.height < 4) return;
  // The inner light and shadow edges, swapped when pressed.
  const QBRectangle in = inset(box, 1);
  const int32_t right = in.x + in.width - 1;
  const int32_t bottom = in.y + in.height - 1;
  // Runs from the lower left up and along the top. Both ends stop short of the corners, which are
  // rounded; the dark edge does the same at the other two sides.
  const QBPoint light[3] = {{qb_to_coord(in.x + 1), qb_to_coord(bottom - 3)}, {qb_to_coord(in.x + 1), qb_to_coord(in.y + 1)},
                            {qb_to_coord(right - 3), qb_to_coord(in.y + 1)}};
  const QBPoint dark[3] = {{qb_to_coord(in.x + 3), qb_to_coord(bottom - 1)}, {qb_to_coord(right - 1), qb_to_coord(bottom - 1)},
                           {qb_to_coord(right - 1), qb_to_coord(in.y + 3)}};
  solid(dc, inverted ? dc.getGray() : dc.getWhite());
  dc.drawLines(light, 3);
  solid(dc, inverted ? dc.getWhite() : dc.getGray());
  dc.drawLines(dark, 3);
}

// Called from the label loop, so the arrow appears only with a label. cy is the centre between the
// margins, the same one the label is placed by.
void QBButton::drawCascadeArrow(QBDrawContext& dc, const QBRectangle& box, int32_t cy) const {
  const int32_t right = box.x + box.width;
  if (QBlookandfeel == QB_LOOK_MOTIF) {
    // A third of the height but at least 4. A box 24 high gives 8: the arrow runs from 14 to 6
    // pixels before the right edge and 4 above and below cy.
    const int32_t size = std::max<int32_t>(box.height / 3, 4);
    const QBPoint points[3] = {{qb_to_coord(right - 6 - size), qb_to_coord(cy - size / 2)},
                               {qb_to_coord(right - 6), qb_to_coord(cy)},
                               {qb_to_coord(right - 6 - size), qb_to_coord(cy + size / 2)}};
    const bool lit = (state_ & (uint32_t{QB_BSTATE_ARMED} | QB_STATE_FOCUSED)) != 0;
    setDrawColor(dc, QB_SLOT_HILITE, false, false);
    if (lit) dc.fillPolygon(points, 3);
    // At least one pass is made, so a border of 0 still gets an outlined arrow. The left edge is
    // drawn by itself and drawLines adds the two slopes that meet at the tip.
    for (int32_t i = 0; i < std::max<int32_t>(border_width_, 1); ++i) {
      setDrawColor(dc, QB_SLOT_TOP, false, false);
      dc.drawLine(points[0].x, qb_to_coord(points[0].y + i), points[0].x, qb_to_coord(points[2].y - i));
      setDrawColor(dc, QB_SLOT_BOTTOM, false, false);
      dc.drawLines(points, 3);
    }
  } else {
    const QBPoint points[3] = {{qb_to_coord(right - 13), qb_to_coord(cy - 4)}, {qb_to_coord(right - 9), qb_to_coord(cy)},
                               {qb_to_coord(right - 13), qb_to_coord(cy + 4)}};
    // No colour is set here: the arrow takes the one the label was just drawn with and so follows
    // its disabled or focused form.
    dc.fillPolygon(points, 3);
  }
  if ((flags_ & QB_FLAG_SHOW_BORDER) != 0) draw3DBorder(dc, box, kBevelRaised, border_width_);
}

// Draws the part of a menu button that depends on menu_mode_. Tabbed, pull-down, pop-up, cascade
// and unset modes are finished inside the switch; option menus and combo boxes go on below it.
// draw also calls this for a combo box before its entry field.
void QBButton::drawMenuFrame(QBDrawContext& dc, const QBRectangle& box) {
  const uint16_t look = QBlookandfeel;
  const bool border = (flags_ & QB_FLAG_SHOW_BORDER) != 0;
  const bool three_d = (flags_ & QB_FLAG_THREE_D) != 0;
  const bool open = (state_ & QB_BSTATE_MENU_OPEN) != 0;
  const uint16_t bw = border_width_;
  switch (menu_mode_) {
    case QB_MENU_TABBED: drawTabs(dc, box); return;
    case QB_MENU_PULLDOWN:
    case QB_MENU_POPUP:
    case QB_MENU_NONE:
      if (border || (look == QB_LOOK_MOTIF && (state_ & QB_BSTATE_ARMED) != 0)) draw3DBorder(dc, box, kBevelRaised, bw);
      return;
    case QB_MENU_CASCADE:
      return;
    default: break;
  }
  if (menu_mode_ == QB_MENU_OPTION && look == QB_LOOK_MOTIF) {
    // The bar is 12 by 8, centred in height. In a box 100 by 24 at the origin with border 2 it
    // starts at 82, 8 and ends 4 pixels before the border.
    const QBRectangle bar = make_rect(box.x + box.width - bw - 16, box.y + (int32_t{box.height} - 8) / 2, 12, 8);
    if (three_d) {
      draw3DBorder(dc, bar, kBevelRaised, 2);
      draw3DBorder(dc, box, kBevelRaised, bw);
    } else {
      drawBorder(dc, bar, 2);
      drawBorder(dc, box, bw);
    }
    return;
  }
  // Combo boxes, and option menus outside Motif: a box with an arrow square.
  const int32_t side = int32_t{box.height} - 2 * bw;
  const QBRectangle square = make_rect(box.x + box.width - bw - side, box.y + bw, side, side);
  if (look == QB_LOOK_MACINTOSH) {
    solid(dc, dc.getBlack());
    dc.drawRect(make_rect(box.x, box.y, int32_t{box.width} - side, box.height));
    setDrawColor(dc, QB_SLOT_BACK, open, false);
    dc.fillRect(square);
    solid(dc, dc.getBlack());
    dc.drawRect(square);
    drawArrowPair(dc, inset(square, 2));
  } else {
    setDrawColor(dc, QB_SLOT_BACK, false, false);
    dc.fillRect(square);
    // The square is sunk for as long as the menu is open.
    draw3DBorder(dc, square, open ? kBevelLowered : kBevelRaised, 2);
    drawDownArrow(dc, inset(square, 3));
    draw3DBorder(dc, box, look == QB_LOOK_MOTIF ? kBevelRaised : kBevelLowered, 2);
  }
}

void QBButton::drawDownArrow(QBDrawContext& dc, const QBRectangle& square) const {
  // At least 2, so a small square still shows an arrow. A square of 14 at the origin gives 4, with
  // corners at 3, 5 and 11, 5 and the tip at 7, 10.
  const int32_t half = std::max<int32_t>(square.width / 3, 2);
  const int32_t cx = square.x + square.width / 2;
  const int32_t cy = square.y + square.height / 2;
  const QBPoint points[3] = {{qb_to_coord(cx - half), qb_to_coord(cy - half / 2)}, {qb_to_coord(cx + half), qb_to_coord(cy - half / 2)},
                             {qb_to_coord(cx), qb_to_coord(cy + half / 2 + 1)}};
  solid(dc, (flags_ & QB_FLAG_DISABLED) != 0 ? dc.getGray() : dc.getBlack());
  dc.fillPolygon(points, 3);
}

// The arrows have a fixed size and use the square only for its centre. Their bases lie one pixel
// above and below it, their tips five.
void QBButton::drawArrowPair(QBDrawContext& dc, const QBRectangle& square) const {
  const int32_t cx = square.x + square.width / 2;
  const int32_t cy = square.y + square.height / 2;
  const QBPoint up[3] = {{qb_to_coord(cx - 3), qb_to_coord(cy - 1)}, {qb_to_coord(cx + 4), qb_to_coord(cy - 1)}, {qb_to_coord(cx), qb_to_coord(cy - 5)}};
  const QBPoint down[3] = {{qb_to_coord(cx - 3), qb_to_coord(cy + 1)}, {qb_to_coord(cx + 4), qb_to_coord(cy + 1)}, {qb_to_coord(cx), qb_to_coord(cy + 5)}};
  solid(dc, dc.getBlack());
  dc.fillPolygon(up, 3);
  dc.fillPolygon(down, 3);
}

// Lays out one tab for each line of text_, left to right, then draws the body's frame below them.
// The chosen tab is the line whose number, from 1, is menu_history_. Its edges are remembered
// during the loop because the frame leaves a gap there. With no text the frame is still drawn, but
// without a font nothing is.
void QBButton::drawTabs(QBDrawContext& dc, const QBRectangle& box) {
  QBFontMetrics* font = getFont();
  if (font == nullptr) return;
  const char* font_name = nullptr;
  uint16_t text_height = 0;
  uint16_t font_size = 0;
  uint16_t font_style = 0;
  getFontAttributes(font_name, text_height, font_size, font_style, font);
  dc.setFont(font_name, font_size, font_style, font);
  const uint16_t look = QBlookandfeel;
  const int32_t ascent = static_cast<int32_t>(font->ascent);
  const int32_t row = tabRowHeight();
  const int32_t body_top = box.y + row - 1;
  const int32_t right = box.x + box.width - 1;
  const int32_t bottom = box.y + box.height - 1;
  int32_t chosen_left = 0;
  int32_t chosen_right = 0;
  int32_t x = box.x + 2;
  uint32_t number = 0;
  const char* line = text_ != nullptr ? text_.get() : "";
  while (line[0] != '\0') {
    ++number;
    const char* feed = strchr(line, '\n');
    uint32_t length = feed != nullptr ? static_cast<uint32_t>(feed - line) : static_cast<uint32_t>(strlen(line));
    const char* shown = line;
    const bool tab_disabled = line[0] == '(' || (flags_ & QB_FLAG_DISABLED) != 0;
    // A leading parenthesis marks a single tab as disabled and is not shown: "(Print" is drawn as
    // "Print", with length 5.
    if (line[0] == '(') {
      ++shown;
      --length;
    }
    const int32_t text_width = static_cast<int32_t>(dc.textWidth(font, shown, length));
    // The Macintosh tab needs room for its slanted sides. A text of 40 in a row of 20 takes 82
    // there and 56 in the other looks, where 8 pixels are left on each side.
    const int32_t width = look == QB_LOOK_MACINTOSH ? text_width + 2 + 2 * row : text_width + 16;
    // Numbers start at 1, so a history of 0 or one past the last line chooses no tab, and the
    // body's top line is then drawn unbroken.
    const bool chosen = number == menu_history_;
    const int32_t top = chosen ? box.y : box.y + 3;
    // The chosen tab is 3 pixels taller, reaches one row into the body and is wider by a pixel at
    // each side. The others are narrower by the same amount, so with x 2 and width 56 it covers 1
    // to 58 and the next tab starts at 59.
    const QBRectangle tab = chosen ? make_rect(x - 1, top, width + 2, body_top - top + 1)
                                   : make_rect(x + 1, top, width - 2, body_top - top);
    const bool own_shadow = hasOwnSlot(QB_SLOT_SHADOW);
    // Tabs that are not chosen stand back in the shadow colour, but only if the button has its
    // own; otherwise all share the back colour.
    setDrawColor(dc, !chosen && own_shadow ? QB_SLOT_SHADOW : QB_SLOT_BACK, false, false);
    if (look == QB_LOOK_MACINTOSH) {
      const int32_t slant = row / 2;
      const QBPoint points[4] = {{qb_to_coord(tab.x), qb_to_coord(tab.y + tab.height)},
                                 {qb_to_coord(tab.x + slant), qb_to_coord(tab.y)},
                                 {qb_to_coord(tab.x + tab.width - slant), qb_to_coord(tab.y)},
                                 {qb_to_coord(tab.x + tab.width), qb_to_coord(tab.y + tab.height)}};
      dc.fillPolygon(points, 4);
      solid(dc, dc.getBlack());
      // Four points make three lines, which leaves the bottom open towards the body.
      dc.drawLines(points, 4);
    } else {
      dc.fillRect(tab);
      const int32_t tr = tab.x + tab.width - 1;
      setDrawColor(dc, QB_SLOT_TOP, false, false);
      dc.drawLine(qb_to_coord(tab.x), qb_to_coord(tab.y + tab.height - 1), qb_to_coord(tab.x), qb_to_coord(tab.y));
      dc.drawLine(qb_to_coord(tab.x), qb_to_coord(tab.y), qb_to_coord(tr - 1), qb_to_coord(tab.y));
      setDrawColor(dc, QB_SLOT_BOTTOM, false, false);
      dc.drawLine(qb_to_coord(tr - 1), qb_to_coord(tab.y + 1), qb_to_coord(tr - 1), qb_to_coord(tab.y + tab.height - 1));
      solid(dc, dc.getBlack());
      dc.drawLine(qb_to_coord(tr), qb_to_coord(tab.y + 1), qb_to_coord(tr), qb_to_coord(tab.y + tab.height - 1));
    }
    if (chosen) {
      chosen_left = tab.x;
      chosen_right = tab.x + tab.width - 1;
    }
    const int32_t tx = x + (look == QB_LOOK_MACINTOSH ? (width - text_width) / 2 : 8);
    // The text of a tab that is not chosen sits 2 pixels lower, following its lower top.
    const int32_t baseline = box.y + 4 + ascent + (chosen ? 0 : 2);
    if (tab_disabled && look == QB_LOOK_WINDOWS_95) {
      setDrawColor(dc, QB_SLOT_TOP, false, false);
      dc.drawString(qb_to_coord(tx + 1), qb_to_coord(baseline + 1), shown, length, font, false);
      setDrawColor(dc, QB_SLOT_BOTTOM, false, false);
    } else if (tab_disabled) {
      solid(dc, dc.getGray());
    } else {
      setDrawColor(dc, QB_SLOT_FORE, false, false);
    }
    dc.drawString(qb_to_coord(tx), qb_to_coord(baseline), shown, length, font, false);
    dc.setFillStyle(QB_FILL_SOLID, nullptr, 0, 0);
    // Moves on by the layout width, not the drawn one, so choosing another tab does not shift the
    // row.
    x += width;
    if (feed == nullptr) break;
    line = feed + 1;
  }
  // The body's frame, open under the chosen tab.
  setDrawColor(dc, QB_SLOT_TOP, false, false);
  dc.drawLine(qb_to_coord(box.x), qb_to_coord(body_top), qb_to_coord(box.x), qb_to_coord(bottom));
  // Both edges are still 0 when no tab was chosen, so this test also tells whether there is a gap
  // to leave.
  if (chosen_right > chosen_left) {
    dc.drawLine(qb_to_coord(box.x), qb_to_coord(body_top), qb_to_coord(chosen_left), qb_to_coord(body_top));
    dc.drawLine(qb_to_coord(chosen_right), qb_to_coord(body_top), qb_to_coord(right), qb_to_coord(body_top));
  } else {
    dc.drawLine(qb_to_coord(box.x), qb_to_coord(body_top), qb_to_coord(right), qb_to_coord(body_top));
  }
  setDrawColor(dc, QB_SLOT_BOTTOM, false, false);
  dc.drawLine(qb_to_coord(right - 1), qb_to_coord(body_top + 1), qb_to_coord(right - 1), qb_to_coord(bottom - 1));
  dc.drawLine(qb_to_coord(box.x + 1), qb_to_coord(bottom - 1), qb_to_coord(right - 1), qb_to_coord(bottom - 1));
  solid(dc, dc.getBlack());
  dc.drawLine(qb_to_coord(right), qb_to_coord(body_top), qb_to_coord(right), qb_to_coord(bottom));
  dc.drawLine(qb_to_coord(box.x), qb_to_coord(bottom), qb_to_coord(right), qb_to_coord(bottom));
}

// Draws the box or ring of a check box or radio button and its hilite. Both start from the same
// left and top, which have to match the room draw keeps for the mark in front of the label. cy is
// used only for the Macintosh radio images; the rest is centred in the box by its height.
void QBButton::drawMark(QBDrawContext& dc, const QBRectangle& box, int32_t cy) {
  const uint16_t look = QBlookandfeel;
  const bool hilited = isHilited();
  const bool disabled = (flags_ & QB_FLAG_DISABLED) != 0;
  const bool auto_arm = (flags_ & QB_BUTTON_AUTO_ARM) != 0;
  // Pressed with the pointer inside, before a release decides.
  const bool pressed_in = (state_ & QB_BSTATE_PRESSED) != 0 && QBbuttontracking != 0 && look != QB_LOOK_MOTIF;
  const int32_t left = box.x + left_margin_ - 2;
  // A box 21 high puts the mark (21 - 13) / 2 + 1 = 5 pixels down.
  const int32_t top = box.y + (int32_t{box.height} - kMarkSize) / 2 + 1;
  if (style() == QB_BSTYLE_CHECKBOX) {
    const int32_t size = look == QB_LOOK_MACINTOSH ? kMacCheckSize : kMarkSize;
    const QBRectangle square = make_rect(left, top, size, size);
    // Offsets from the mark's corner. The entry at -32768 only parts the two strokes and is
    // skipped, as they are drawn by separate calls from check and check + 4.
    const QBPoint check[6] = {{qb_to_coord(left + 3), qb_to_coord(top + 5)}, {qb_to_coord(left + 5), qb_to_coord(top + 7)},
                              {qb_to_coord(left + 9), qb_to_coord(top + 3)}, {-32768, 0},
                              {qb_to_coord(left + 3), qb_to_coord(top + 6)}, {qb_to_coord(left + 5), qb_to_coord(top + 8)}};
    // The tick is the same stroke drawn three times, each one pixel lower, which makes it three
    // pixels thick.
    auto draw_check = [&](const QBColor& color) {
      solid(dc, color);
      dc.drawLines(check, 3);
      dc.drawLines(check + 4, 2);
      const QBPoint low[2] = {{qb_to_coord(left + 5), qb_to_coord(top + 8)}, {qb_to_coord(left + 9), qb_to_coord(top + 4)}};
      dc.drawLines(low, 2);
      const QBPoint lower[3] = {{qb_to_coord(left + 3), qb_to_coord(top + 7)}, {qb_to_coord(left + 5), qb_to_coord(top + 9)},
                                {qb_to_coord(left + 9), qb_to_coord(top + 5)}};
      dc.drawLines(lower, 3);
    };
    if (auto_arm && look != QB_LOOK_MOTIF) {
      // An item that arms by itself has a tick without a box. It turns white while armed, when the
      // item behind it may be filled with the focus colour.
      if (hilited) draw_check((state_ & QB_BSTATE_ARMED) != 0 ? dc.getWhite() : dc.getBlack());
      return;
    }
    if (look == QB_LOOK_WINDOWS_95) {
      // A disabled box is not filled, so the button's own back colour shows through.
      if (!disabled) {
        solid(dc, pressed_in ? dc.getGray() : dc.getWhite());
        dc.fillRect(inset(square, 2));
      }
      draw3DBorder(dc, square, kBevelLowered, 2);
      if (hilited) draw_check(dc.getBlack());
    } else if (look == QB_LOOK_MOTIF) {
      // Motif has no tick: the hilite colour fills the box, and a three-dimensional one turns from
      // raised to lowered.
      if (hilited) {
        setDrawColor(dc, QB_SLOT_BACK, true, false);
        dc.fillRect(inset(square, 2));
      }
      if ((flags_ & QB_FLAG_THREE_D) != 0) {
        draw3DBorder(dc, square, hilited ? kBevelLowered : kBevelRaised, 2);
      } else {
        drawBorder(dc, square, 2);
      }
    } else {
      solid(dc, pressed_in ? gray_of(kMacPressedGray) : dc.getWhite());
      dc.fillRect(inset(square, 1));
      solid(dc, disabled ? dc.getGray() : dc.getBlack());
      dc.drawRect(square);
      if (hilited) draw_check(disabled ? dc.getGray() : dc.getBlack());
    }
    return;
  }
  // Radio buttons.
  if (look == QB_LOOK_MACINTOSH && !disabled && !auto_arm && QBiconservices != nullptr) {
    // The images are ordered as off, off and pressed, on, on and pressed, giving 0 to 3. A
    // selected button does not show the pressed form. An empty entry falls through to the ring
    // drawn below.
    const int index = (hilited ? 2 : 0) + (pressed_in && (state_ & QB_STATE_SELECTED) == 0 ? 1 : 0);
    if (QBControl* image = QBradioimages[index]) {
      QBiconservices->drawCentered(image, dc, box.x + left_margin_ + 4, cy);
      return;
    }
  }
  const QBRectangle ring = make_rect(left, top, kMarkSize - 1, kMarkSize - 1);
  if (look == QB_LOOK_MOTIF) {
    const int32_t mid_x = left + kMarkSize / 2;
    const int32_t mid_y = top + kMarkSize / 2;
    const int32_t r = kMarkSize / 2;
    // The first point is repeated at the end so that both halves of the outline can be cut from
    // one array: points 0 to 2 are the upper sides, 2 to 4 the lower ones. The fill needs only
    // four.
    const QBPoint diamond[5] = {{qb_to_coord(mid_x - r), qb_to_coord(mid_y)}, {qb_to_coord(mid_x), qb_to_coord(mid_y - r)},
                                {qb_to_coord(mid_x + r), qb_to_coord(mid_y)}, {qb_to_coord(mid_x), qb_to_coord(mid_y + r)},
                                {qb_to_coord(mid_x - r), qb_to_coord(mid_y)}};
    setDrawColor(dc, QB_SLOT_BACK, hilited, false);
    dc.fillPolygon(diamond, 4);
    setDrawColor(dc, QB_SLOT_TOP, hilited, false);
    dc.drawLines(diamond, 3);
    setDrawColor(dc, QB_SLOT_BOTTOM, hilited, false);
    dc.drawLines(diamond + 2, 3);
    return;
  }
  if (!disabled) {
    solid(dc, pressed_in ? dc.getGray() : dc.getWhite());
    dc.fillArc(ring, 0, 360);
  }
  setDrawColor(dc, QB_SLOT_BOTTOM, false, false);
  // Two half circles in different colours, starting 180 degrees apart, close the ring.
  dc.drawArc(ring, 45, 180);
  setDrawColor(dc, QB_SLOT_TOP, false, false);
  dc.drawArc(ring, 225, 180);
  solid(dc, disabled ? dc.getGray() : dc.getBlack());
  dc.drawArc(inset(ring, 1), 45, 180);
  if (hilited) {
    solid(dc, disabled ? dc.getGray() : dc.getBlack());
    // The ring is 12 across, so an inset of 3 leaves a dot of 6.
    dc.fillArc(inset(ring, 3), 0, 360);
  }
}

// Tells whether the button itself has a colour or a pattern for the slot. The index that the two
// lookups fill in is not used.
bool QBButton::hasOwnSlot(uint16_t slot) const {
  uint16_t index = 0;
  return getColorIndex(slot, index) || getPatternIndex(slot, index);
}
