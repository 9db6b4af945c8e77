// The image properties: the blend level, hot spot and angle, the frames of an
// animation, the stored form's name and size, and the pixels as texts (imageData,
// maskData, alphaData and the stored bytes of text). Everything else is the control's.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/base/error.h"
#include "core/base/errorcodes.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/script/propertyids.h"
#include "core/values/globals.h"
#include "core/display/display.h"
#include "core/graphics/color.h"
#include "core/display/globals.h"
#include "core/script/expression.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "core/values/textutil.h"
#include "expressions/base/globals.h"
#include "media/image/image.h"
#include "objects/base/object_properties.h"
#include "objects/stack/card.h"
#include "objects/stack/stack.h"

namespace {

// The colour slots that the first colours of the table are.
constexpr uint16_t kSlots = QB_SLOT_COUNT;

// Records the error with the offending text as its token and answers kError, so that a setter can
// reject a value in one return statement.
QBEvalStatus fail(QBExecError code, const QBString& token) {
  QBexecerrors.add(code, 0, 0, token);
  return QBEvalStatus::kError;
}

// A whole number of the text, rounded; false for any other text.
bool parse_integer(const QBString& text, int64_t& value) {
  // The value is rounded half away from zero, so 2.5 gives 3 and -2.5 gives -3. The finite and
  // range checks come before the cast because converting a double that the integer type cannot
  // hold is undefined; passing them also means that the result fits 32 signed bits.
  double number = 0;
  if (!util_strtonum(text, number, false) || !std::isfinite(number)) return false;
  number = std::round(number);
  if (number < -2147483648.0 || number > 2147483647.0) return false;
  value = static_cast<int64_t>(number);
  return true;
}

// Lines of a text; a return at the very end starts no line.
uint64_t count_lines(const QBString& text) {
  if (text.length == 0) return 0;
  uint64_t lines = 1;
  // The loop stops one short of the end, so a final return is not counted: "a\nb" and "a\nb\n" are
  // both two lines, and a lone return is one.
  for (uint32_t i = 0; i + 1 < text.length; ++i)
    if (text.sptr[i] == '\n') ++lines;
  return lines;
}

// Brings a hot spot coordinate into 1 to `limit`, counted from 1. The lower bound is applied twice
// because an image without a size has limit 0: 5 is first cut to 0 and then raised to 1, so the
// result is never below 1.
int16_t clamp_hot(int64_t value, uint16_t limit) {
  if (value < 1) value = 1;
  if (value > limit) value = limit;
  if (value < 1) value = 1;
  return static_cast<int16_t>(value);
}

}  // namespace

// Answers the image's own properties and passes the others to QBControl. The formatted sizes and
// the pixel texts may have to build the drawing form first; when the image is closed they drop it
// again, so that asking for a property does not leave a closed image holding its pixels.
QBEvalStatus QBImage::getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                                  bool effective) {
  switch (property) {
    case QB_P_BLEND_LEVEL: ep.setInt(blend_level_); return QBEvalStatus::kOk;
    case QB_P_MAGNIFY:
      return qb_answer_boolean(ep, isMagnified());
    case QB_P_XHOT: ep.setInt(xhot_); return QBEvalStatus::kOk;
    case QB_P_YHOT: ep.setInt(yhot_); return QBEvalStatus::kOk;
    case QB_P_HOT_SPOT: return qb_answer_point(ep, xhot_, yhot_);
    case QB_P_ANGLE: ep.setInt(angle_); return QBEvalStatus::kOk;
    case QB_P_ALWAYS_BUFFER:
      return qb_answer_boolean(ep, (flags_ & QB_IMAGE_ALWAYS_BUFFER) != 0);
    case QB_P_DONT_DITHER:
      return qb_answer_boolean(ep, (flags_ & QB_IMAGE_DONT_DITHER) != 0);
    case QB_P_CONSTANT_MASK:
      return qb_answer_boolean(ep, (flags_ & QB_IMAGE_CONSTANT_MASK) != 0);
    case QB_P_PALINDROME_FRAMES:
      return qb_answer_boolean(ep, (flags_ & QB_IMAGE_PALINDROME) != 0);
    // Scripts count frames from 1 and current_frame_ from 0; the setter subtracts the 1 again.
    case QB_P_CURRENT_FRAME: ep.setInt(current_frame_ + 1); return QBEvalStatus::kOk;
    case QB_P_FRAME_COUNT: ep.setInt(static_cast<int32_t>(getFrameCount())); return QBEvalStatus::kOk;
    case QB_P_REPEAT_COUNT: ep.setInt(repeat_count_); return QBEvalStatus::kOk;
    case QB_P_SIZE: ep.setInt(static_cast<int32_t>(store_.totalSize())); return QBEvalStatus::kOk;
    case QB_P_FILE_NAME: return qb_answer_text(ep, filename_.get());
    case QB_P_PAINT_COMPRESSION: {
      // The names are indexed by the numeric value of image_form, so their order has to follow
      // that of QBImageForm.
      static constexpr const char* kNames[] = {"rle", "gif", "jpeg", "png", "pict"};
      return qb_answer_text(ep, kNames[static_cast<int>(image_form(flags_))]);
    }
    case QB_P_FORMATTED_WIDTH:
    case QB_P_FORMATTED_HEIGHT: {
      // For a form other than pict the size may be known only after decoding, so missing pixels
      // are made first. A pict image answers the size its fields already hold.
      if (image_form(flags_) != QBImageForm::pict && pixels_ == nullptr) {
        makePixels();
        if (!isOpen()) freePixels();
      }
      ep.setInt(property == QB_P_FORMATTED_WIDTH ? pixel_width_ : pixel_height_);
      return QBEvalStatus::kOk;
    }
    case QB_P_TEXT: {
      // An image that has no stored blocks answers empty. Otherwise the text is the first block
      // with its stored length, passed explicitly because the bytes are binary and may contain
      // zeros.
      if (store_.count == 0) {
        ep.clear();
        return QBEvalStatus::kOk;
      }
      return qb_answer_text(ep, reinterpret_cast<const char*>(store_.blocks[0]), store_.sizes[0]);
    }
    case QB_P_IMAGE_DATA:
    case QB_P_MASK_DATA:
    case QB_P_ALPHA_DATA: {
      ep.clear();
      // This has to be noted before makePixels fills pixels_; afterwards nothing tells whether the
      // pixels were there already or were made for this answer alone.
      const bool made = pixels_ == nullptr;
      // An image that has nothing to show answers an empty text and no error.
      if (!makePixels()) return QBEvalStatus::kOk;
      const uint32_t w = pixels_->width, h = pixels_->height;
      const uint64_t per_pixel = property == QB_P_IMAGE_DATA ? 4 : 1;
      // The rows follow each other without padding: a 10 x 5 image gives 200 bytes of imageData
      // and 50 of maskData or alphaData. The product is formed in 64 bits because per_pixel is 64
      // bits wide and comes first.
      const uint64_t length = per_pixel * w * h;
      QBImageBytes bytes;
      // An image with no pixels still reserves one byte, so the request is never for zero bytes.
      if (!bytes.reserve(length == 0 ? 1 : length)) return QBEvalStatus::kError;
      for (uint32_t y = 0; y < h; ++y) {
        const uint32_t* row = image_row32(*pixels_, y);
        for (uint32_t x = 0; x < w; ++x) {
          if (property == QB_P_IMAGE_DATA) {
            // The host word 0x00RRGGBB of a little-endian machine: blue, green, red, 0.
            const uint8_t word[4] = {static_cast<uint8_t>(row[x]), static_cast<uint8_t>(row[x] >> 8),
                                     static_cast<uint8_t>(row[x] >> 16), 0};
            bytes.append(word, 4);
          } else if (property == QB_P_ALPHA_DATA && alpha_ != nullptr) {
            bytes.appendByte(image_row8(*alpha_, y)[x]);
          } else {
            // This serves maskData, and also alphaData when there is no alpha image: the mask then
            // stands for the alpha, 255 where opaque and 0 elsewhere.
            bytes.appendByte(image_opaque(mask_.get(), x, y) ? 255 : 0);
          }
        }
      }
      if (made && !isOpen()) freePixels();
      if (bytes.failed()) return QBEvalStatus::kError;
      return qb_answer_text(ep, reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.length()));
    }
    case QB_P_COLORS:
      return getTableColors(ep);
    case QB_P_IMAGE_PIXMAP_ID:
    case QB_P_MASK_PIXMAP_ID: {
      const uint32_t id = property == QB_P_IMAGE_PIXMAP_ID ? image_pixmap_id_ : mask_pixmap_id_;
      QBDrawable* own = property == QB_P_IMAGE_PIXMAP_ID ? pixmap_ : mask_pixmap_;
      QBDrawable* borrowed = nullptr;
      // A borrowed pixmap goes before the image's own, but only while the display still knows its
      // id. If the lookup fails, the image's own pixmap is answered, or empty when there is none.
      if (id != 0 && QBscreen != nullptr && QBscreen->idToPixmap(id, borrowed) && borrowed != nullptr) {
        ep.setInt(static_cast<int32_t>(id));
      } else if (own != nullptr && QBscreen != nullptr) {
        ep.setInt(static_cast<int32_t>(QBscreen->drawableToId(own)));
      } else {
        ep.clear();
      }
      return QBEvalStatus::kOk;
    }
    default:
      return QBControl::getProperty(part, property, ep, index, effective);
  }
}

QBEvalStatus QBImage::setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                                  const QBString& index, bool effective) {
  // The cases below read the value as text, so a number is converted in place first. An array
  // counts as an empty text, which clears properties such as fileName and is refused where a
  // number is needed.
  if (value.kind == QB_VALUE_NUMBER && !value.numberToString()) return QBEvalStatus::kError;
  const QBString text = value.kind == QB_VALUE_ARRAY ? QBString() : value.getString();
  int64_t number = 0;
  switch (property) {
    case QB_P_BLEND_LEVEL: {
      if (!parse_integer(text, number)) return fail(QB_EE_PROPERTY_NOT_A_NUMBER, text);
      const auto level = static_cast<uint16_t>(number);
      blend_level_ = level > 100 ? 100 : level;
      // Setting the level also selects the blend ink, so the level takes effect even if the image
      // was drawn with another ink before.
      ink_ = QB_INK_BLEND;
      redraw(rect_, false);
      return QBEvalStatus::kOk;
    }
    case QB_P_MAGNIFY: {
      bool on = false;
      if (!util_parse_boolean(text, on)) return fail(QB_EE_NOT_A_BOOLEAN, text);
      // The hook is called only for a real change and only once the paint layer has installed it;
      // without it the property is accepted and nothing happens.
      if (on != isMagnified() && paintHooks.magnify != nullptr) paintHooks.magnify(*this, on);
      return QBEvalStatus::kOk;
    }
    case QB_P_XHOT:
    case QB_P_YHOT: {
      if (!parse_integer(text, number)) return fail(property == QB_P_XHOT ? QB_EE_HOT_NOT_A_NUMBER : QB_EE_HOT_OUT_OF_RANGE, text);
      if (property == QB_P_XHOT) {
        xhot_ = clamp_hot(number, pixel_width_);
      } else {
        yhot_ = clamp_hot(number, pixel_height_);
      }
      return QBEvalStatus::kOk;
    }
    case QB_P_HOT_SPOT: {
      // Both halves are parsed into locals before either field is written, so a text such as "5,x"
      // fails and leaves the whole hot spot as it was.
      const char* comma = static_cast<const char*>(memchr(text.sptr, ',', text.length));
      int64_t x = 0, y = 0;
      if (comma == nullptr ||
          !parse_integer(QBString{text.sptr, static_cast<uint32_t>(comma - text.sptr)}, x) ||
          !parse_integer(QBString{comma + 1, static_cast<uint32_t>(text.sptr + text.length - comma - 1)}, y))
        return fail(QB_EE_HOTSPOT_NOT_A_POINT, text);
      xhot_ = clamp_hot(x, pixel_width_);
      yhot_ = clamp_hot(y, pixel_height_);
      return QBEvalStatus::kOk;
    }
    case QB_P_ANGLE: {
      if (!parse_integer(text, number)) return fail(QB_EE_BAD_NUMBERS, text);
      // The remainder keeps the sign of the number, so negative angles are moved up by a full
      // turn: 450 becomes 90, and -90 becomes 270. The stored angle is thus in 0 to 359.
      number %= 360;
      if (number < 0) number += 360;
      const uint16_t old_angle = angle_;
      angle_ = static_cast<uint16_t>(number);
      // The flag follows the angle and is clear at 0. rotate runs after angle_ has its new value
      // and is given the old one, and is skipped when the angle stays the same, as with 360 on an
      // image at 0.
      setFlag(angle_ != 0, QB_IMAGE_ANGLE_STORED);
      if (angle_ != old_angle) rotate(old_angle);
      return QBEvalStatus::kOk;
    }
    case QB_P_ALWAYS_BUFFER:
    case QB_P_DONT_DITHER:
    case QB_P_CONSTANT_MASK:
    case QB_P_PALINDROME_FRAMES: {
      const uint32_t mask = property == QB_P_ALWAYS_BUFFER ? QB_IMAGE_ALWAYS_BUFFER
                            : property == QB_P_DONT_DITHER ? QB_IMAGE_DONT_DITHER
                            : property == QB_P_CONSTANT_MASK ? QB_IMAGE_CONSTANT_MASK
                                                             : QB_IMAGE_PALINDROME;
      bool changed = false;
      if (!util_parse_flag(text, flags_, mask, changed)) return fail(QB_EE_NOT_A_BOOLEAN, text);
      // These two flags have an effect on how the pixels are made, so existing pixels are dropped
      // and, on an open image, built anew. The other two leave the pixels alone.
      if (changed && (property == QB_P_DONT_DITHER || property == QB_P_CONSTANT_MASK) && pixels_ != nullptr) {
        freePixels();
        if (isOpen()) makePixels();
        redraw(rect_, false);
      }
      return QBEvalStatus::kOk;
    }
    case QB_P_CURRENT_FRAME:
      if (!parse_integer(text, number)) return fail(QB_EE_PROPERTY_NOT_A_NUMBER, text);
      // The frames come with the decoded picture, so an image not decoded yet has a count of 0 and
      // is decoded before setFrame is asked for one.
      if (getFrameCount() == 0) makePixels();
      setFrame(static_cast<int32_t>(number - 1));
      return QBEvalStatus::kOk;
    case QB_P_REPEAT_COUNT: {
      if (!parse_integer(text, number)) return fail(QB_EE_PROPERTY_NOT_A_NUMBER, text);
      repeat_count_ = static_cast<int16_t>(number);
      // A new count restarts the repeats left, so an animation that had used up its repeats can
      // run again.
      repeats_left_ = repeat_count_;
      repeat_set_ = true;
      // Only a count of 0 or more sets the flag; a negative one clears it.
      setFlag(repeat_count_ >= 0, QB_IMAGE_REPEAT_STORED);
      // An open animation moves on at once and then queues its timer. From the last frame it goes
      // to the first: with 5 frames, current_frame_ 4 leads to 0 and 2 leads to 3. A count of 0
      // starts nothing.
      if (isOpen() && getFrameCount() > 1 && repeat_count_ != 0) {
        const int32_t next = current_frame_ + 1 >= static_cast<int32_t>(getFrameCount()) ? 0 : current_frame_ + 1;
        setFrame(next);
        queueFrameTimer();
      }
      return QBEvalStatus::kOk;
    }
    case QB_P_TEXT:
      if (!setImageText(text)) return QBEvalStatus::kError;
      redraw(rect_, false);
      return QBEvalStatus::kOk;
    case QB_P_IMAGE_DATA:
      return setPixelsFromImageData(text) ? QBEvalStatus::kOk : QBEvalStatus::kError;
    case QB_P_MASK_DATA:
      return setMaskFromData(text) ? QBEvalStatus::kOk : QBEvalStatus::kError;
    case QB_P_ALPHA_DATA:
      return setAlphaFromData(text) ? QBEvalStatus::kOk : QBEvalStatus::kError;
    case QB_P_FILE_NAME: {
      // Setting the name it already has, compared without regard to case, changes nothing and does
      // not read the file again.
      if (filename_ != nullptr && util_equal_nocase(QBString::fromCString(filename_.get()), text)) {
        return QBEvalStatus::kOk;
      }
      // Everything derived from the old source goes before the new name is set: the drawing form,
      // the stored blocks, the flags that describe their form, and the colour table. An empty name
      // therefore leaves an empty image.
      freePixels();
      freeData();
      filename_.reset();
      flags_ &= ~(QB_IMAGE_FROM_FILE | QB_IMAGE_TRUECOLOR | QB_IMAGE_FORM_BITS);
      clearTable();
      if (text.length != 0) {
        filename_.reset(util_clone_text(text));
        if (filename_ == nullptr) return QBEvalStatus::kError;
        flags_ |= QB_IMAGE_FROM_FILE;
        // A closed image only notes the name here; its pixels are made when they are needed.
        if (isOpen()) makePixels();
      }
      redraw(rect_, false);
      return QBEvalStatus::kOk;
    }
    case QB_P_IMAGE_PIXMAP_ID:
    case QB_P_MASK_PIXMAP_ID: {
      uint32_t& id = property == QB_P_IMAGE_PIXMAP_ID ? image_pixmap_id_ : mask_pixmap_id_;
      // An empty text ends the borrowing of both pixmaps, whichever of the two properties was set.
      if (text.length == 0) {
        image_pixmap_id_ = 0;
        mask_pixmap_id_ = 0;
        return QBEvalStatus::kOk;
      }
      QBDrawable* pixmap = nullptr;
      uint16_t w = 0, h = 0, depth = 0;
      // The checks run from left to right and rely on each other: the id must be a positive
      // number, the display must know it, and its geometry must be readable before the depth is
      // compared. An image pixmap needs the depth of the screen, a mask pixmap depth 1. The field
      // is written only after all have passed.
      if (!parse_integer(text, number) || number <= 0 || QBscreen == nullptr ||
          !QBscreen->idToPixmap(static_cast<uint32_t>(number), pixmap) || pixmap == nullptr ||
          !QBscreen->getPixmapGeometry(pixmap, w, h, depth) ||
          depth != (property == QB_P_IMAGE_PIXMAP_ID ? QBscreen->getDepth() : 1))
        return fail(QB_EE_IMAGE_PIXMAP_ID, text);
      // The id is kept, not the pixmap: each use looks it up, and a vanished one is none.
      id = static_cast<uint32_t>(number);
      // Only the image pixmap sets the size; a mask pixmap leaves the pixel size and the rectangle
      // as they are.
      if (property == QB_P_IMAGE_PIXMAP_ID) {
        pixel_width_ = w;
        pixel_height_ = h;
        rect_.width = w;
        rect_.height = h;
      }
      redraw(rect_, false);
      return QBEvalStatus::kOk;
    }
    case QB_ID: {
      // Only an open image, whose card can follow it to the new id.
      if (!isOpen()) return fail(QB_EE_ID_BAD, text);
      uint32_t id = 0;
      if (!util_parse_uint32(text, id)) return fail(QB_EE_ID_NOT_A_NUMBER, text);
      if (id == id_) return QBEvalStatus::kOk;
      // Id 0 is no id: lookups would never find the image again.
      if (id == 0) return fail(QB_EE_ID_BAD, text);
      auto* stack = dynamic_cast<QBStack*>(getStack());
      if (stack != nullptr && stack->findControlById(QB_TYPE_ANY_CONTROL, id) != nullptr)
        return fail(QB_EE_ID_IN_USE, text);
      // The old id is kept because the card's entry is found by it and the idChanged message
      // reports it after setId has run. The message carries the old id first, then the new one.
      const uint32_t old_id = id_;
      if (auto* card = dynamic_cast<QBCard*>(owner_)) card->replaceControl(old_id, id);
      setId(id);
      // A 32-bit id has at most 10 digits, so 16 bytes hold it with its terminator.
      char old_text[16], new_text[16];
      snprintf(old_text, sizeof old_text, "%u", old_id);
      snprintf(new_text, sizeof new_text, "%u", id);
      sendMessageWithTwoStrings(QBString::fromCString("idChanged"), QBString::fromCString(old_text),
                                QBString::fromCString(new_text));
      return QBEvalStatus::kOk;
    }
    case QB_P_VISIBLE:
    case QB_P_INVISIBLE: {
      // The control sets the visibility first, because the test below looks at the new state.
      // Edited pixels are kept even when hidden: paintChanged has freed the stored form, so they
      // are the only copy of the picture.
      const QBEvalStatus done = QBControl::setProperty(part, property, value, name, index, effective);
      // A hidden image lets its drawing form go unless hidden images stay buffered.
      if (done == QBEvalStatus::kOk && !isVisible() && !QBbufferimages && (flags_ & QB_IMAGE_ALWAYS_BUFFER) == 0 &&
          (state_ & QB_ISTATE_EDITED) == 0)
        freePixels();
      if (done == QBEvalStatus::kOk && image_pixmap_id_ != 0) redraw(rect_, false);
      return done;
    }
    case QB_P_COLORS:
      return setTableColors(text);
    case QB_P_FORE_PATTERN: case QB_P_BACK_PATTERN: case 185: case 186: case 187: case 188: case 189:
    case QB_P_FOCUS_PATTERN: case QB_P_PATTERNS:
      // An image draws its pixels, never a pattern.
      return QBEvalStatus::kOk;
    default:
      // The pixel and the colour properties are two runs of kSlots consecutive ids, one id for
      // each slot; setTableColor works out the slot from the distance to the start of its run.
      if ((property >= QB_P_FORE_PIXEL && property < QB_P_FORE_PIXEL + kSlots) ||
          (property >= QB_P_FORE_COLOR && property < QB_P_FORE_COLOR + kSlots))
        return setTableColor(property, text);
      return QBControl::setProperty(part, property, value, name, index, effective);
  }
}

// Sets slot k of the colour table from a pixel value or from a colour text. A slot past the end of
// the table is accepted without effect on the table; a pixel value is still checked to be a number
// then, while a colour text is not looked at.
QBEvalStatus QBImage::setTableColor(uint16_t property, const QBString& text) {
  // This test relies on the run of pixel ids lying below QB_P_FORE_COLOR.
  const bool pixel = property < QB_P_FORE_COLOR;
  const uint16_t k = static_cast<uint16_t>(property - (pixel ? QB_P_FORE_PIXEL : QB_P_FORE_COLOR));
  if (pixel) {
    uint32_t value = 0;
    if (!util_parse_uint32(text, value)) return fail(QB_EE_NOT_A_PIXEL, text);
    if (k < color_count_) {
      QBColor& color = colors_[k];
      color.pixel = value;
      // The display fills in the colour that belongs to the pixel value. The slot's name is
      // dropped below because it described the former colour, so `colors` then answers the slot as
      // numbers.
      if (QBscreen != nullptr) QBscreen->queryColor(color, true);
      color.flags = QB_COLOR_ALL;
      color_names_[k].reset();
    }
  } else if (k < color_count_) {
    // Parsing works on a copy, so a text that is no colour leaves the slot unchanged. On success
    // the slot takes ownership of the name.
    QBColor parsed = colors_[k];
    char* color_name = nullptr;
    if (!color_parse(text, parsed, color_name)) return fail(QB_EE_BAD_COLOR, text);
    color_names_[k].reset(color_name);
    colors_[k] = parsed;
    if (QBscreen != nullptr) QBscreen->allocColor(colors_[k], false);
  }
  // The pixels are made again from the stored indexes and the new table.
  if (pixels_ != nullptr && (state_ & QB_ISTATE_EDITED) == 0) freePixels();
  redraw(rect_, false);
  return QBEvalStatus::kOk;
}

QBEvalStatus QBImage::setTableColors(const QBString& text) {
  // One line per colour of the table at the most.
  if (count_lines(text) > color_count_) return fail(QB_EE_BAD_COLORS, text);
  if (color_count_ != 0) {
    // Colours and names are parsed into temporary arrays, so a bad line anywhere in the list
    // leaves the table untouched. The names block owns only its array of pointers; the strings
    // pass to color_names_ one by one in the loop further down.
    const QBOwnedBlock<QBColor> parsed(engine_alloc_array<QBColor>(color_count_));
    const QBOwnedBlock<char*> names(engine_alloc_array<char*>(color_count_));
    if (parsed == nullptr || names == nullptr) return QBEvalStatus::kError;
    for (uint16_t i = 0; i < color_count_; ++i) {
      // The entries have to start cleared: flags that are still 0 after parsing are what marks a
      // slot for which the list had no line.
      parsed.get()[i] = QBColor{};
      names.get()[i] = nullptr;
    }
    // A list that fails has freed the names it read.
    if (!color_parse_list(text, parsed.get(), names.get(), color_count_)) return fail(QB_EE_BAD_COLORS, text);
    for (uint16_t i = 0; i < color_count_; ++i) {
      color_names_[i].reset(names.get()[i]);
      // A missing line keeps the colour it had.
      if (parsed.get()[i].flags != 0) colors_[i] = parsed.get()[i];
      if (QBscreen != nullptr) QBscreen->allocColor(colors_[i], false);
    }
  }
  // Pixels made from the stored form are dropped so that they are built again with the new
  // colours. Edited pixels stay, since no stored form is left to rebuild them from.
  if (pixels_ != nullptr && (state_ & QB_ISTATE_EDITED) == 0) freePixels();
  redraw(rect_, false);
  return QBEvalStatus::kOk;
}

// Writes one line for each slot, the colour's name if it has one and red,green,blue otherwise,
// with returns between the lines and none at the end. An empty table gives an empty text.
QBEvalStatus QBImage::getTableColors(QBExecPoint& ep) const {
  QBImageBytes lines;
  for (uint16_t i = 0; i < color_count_; ++i) {
    if (i != 0) lines.appendByte('\n');
    if (color_names_[i] != nullptr) {
      lines.append(reinterpret_cast<const uint8_t*>(color_names_[i].get()), strlen(color_names_[i].get()));
    } else {
      char text[16];
      // The shift keeps the high byte of each component, so 65535 is written as 255 and 32896 as
      // 128.
      const int n = snprintf(text, sizeof text, "%d,%d,%d", colors_[i].red >> 8, colors_[i].green >> 8,
                             colors_[i].blue >> 8);
      lines.append(reinterpret_cast<const uint8_t*>(text), static_cast<uint64_t>(n));
    }
  }
  // Failures of the appends are gathered in the buffer and checked once here, before its bytes are
  // used.
  if (lines.failed()) return QBEvalStatus::kError;
  return qb_answer_text(ep, reinterpret_cast<const char*>(lines.data()), static_cast<uint32_t>(lines.length()));
}

// The buffers are taken by value because callers move the image's own pixels_, mask_ or alpha_ in:
// they must be out of the fields before freePixels runs, or it would destroy them. The pixel size
// is not set here, so the new buffers must have the size of the old ones. If storing fails the new
// pixels are still shown and the answer is false.
bool QBImage::replacePixels(QBImageBufferPtr pixels, QBImageBufferPtr mask, QBImageBufferPtr alpha) {
  freePixels();
  freeData();
  filename_.reset();
  flags_ &= ~QB_IMAGE_FROM_FILE;
  pixels_ = std::move(pixels);
  mask_ = std::move(mask);
  alpha_ = std::move(alpha);
  const bool ok = storePixels();
  redraw(rect_, false);
  return ok;
}

// Shares the text out evenly over the rows, so a short text shortens every row and does not cut
// off the bottom ones. For a 10 x 4 image at 4 bytes a pixel, 160 bytes give 40 a row, 100 give
// 25, and 200 are capped at 40, the rest being ignored. It makes the pixels if needed, so callers
// may use pixels_ after true.
bool QBImage::dataRowLength(const QBString& text, uint32_t pixel_bytes, uint64_t& per_row) {
  if (!makePixels() || pixels_->width == 0 || pixels_->height == 0) return false;
  per_row = std::min(uint64_t{text.length} / pixels_->height, uint64_t{pixels_->width} * pixel_bytes);
  return true;
}

bool QBImage::setPixelsFromImageData(const QBString& text) {
  uint64_t per_row = 0;
  // Having no pixels to change counts as success, so the script gets no error; the mask and alpha
  // setters do the same.
  if (!dataRowLength(text, 4, per_row)) return true;
  const uint32_t w = pixels_->width, h = pixels_->height;
  // The buffer starts at 0, so pixels that the text does not reach become black.
  QBImageBufferPtr pixels = image_make_buffer(32, w, h, 0);
  if (pixels == nullptr) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.sptr);
  for (uint32_t y = 0; y < h; ++y) {
    uint32_t* row = image_row32(*pixels, y);
    const uint8_t* in = bytes + y * per_row;
    // Only whole pixels are taken: with 25 bytes a row, x runs from 0 to 5 and the last byte is
    // left over. The bytes come as blue, green, red and one that is ignored, the order in which
    // getProperty writes them.
    for (uint32_t x = 0; uint64_t{x} * 4 + 4 <= per_row; ++x) row[x] = image_rgb(in[4 * x + 2], in[4 * x + 1], in[4 * x]);
  }
  // The mask and alpha image are handed back unchanged, so new colours keep the picture's
  // transparency.
  return replacePixels(std::move(pixels), std::move(mask_), std::move(alpha_));
}

bool QBImage::setMaskFromData(const QBString& text) {
  uint64_t per_row = 0;
  if (!dataRowLength(text, 1, per_row)) return true;
  const uint32_t w = pixels_->width, h = pixels_->height;
  // The mask starts opaque, so pixels past the end of a short row are shown. Any byte other than 0
  // counts as opaque, which accepts the 255 that maskData answers as well as a 1.
  QBImageBufferPtr mask = image_make_buffer(1, w, h, 0xFF);
  if (mask == nullptr) return false;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < per_row; ++x) image_set_bit(*mask, x, y, text.sptr[y * per_row + x] != 0);
  return replacePixels(std::move(pixels_), std::move(mask), std::move(alpha_));
}

bool QBImage::setAlphaFromData(const QBString& text) {
  uint64_t per_row = 0;
  if (!dataRowLength(text, 1, per_row)) return true;
  const uint32_t w = pixels_->width, h = pixels_->height;
  QBImageBufferPtr alpha = image_make_buffer(8, w, h, 0xFF);
  // The mask is built anew along with the alpha and replaces the old one, so that the two agree:
  // only alpha 0 is transparent in it, and 1 to 255 are opaque. Pixels that the text does not
  // reach are opaque in both.
  QBImageBufferPtr mask = image_make_buffer(1, w, h, 0xFF);
  if (alpha == nullptr || mask == nullptr) return false;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < per_row; ++x) {
      const auto a = static_cast<uint8_t>(text.sptr[y * per_row + x]);
      image_row8(*alpha, y)[x] = a;
      image_set_bit(*mask, x, y, a != 0);
    }
  return replacePixels(std::move(pixels_), std::move(mask), std::move(alpha));
}
