/*
 * Keeps an image in up to three forms: encoded blocks in store_, decoded pixels in pixels_ with an
 * optional mask_ and alpha_, and turned or scaled copies in the shown_ buffers, from which the
 * display pixmaps are made. Drawing works forwards on demand: makePixels decodes the store,
 * reading the named file first if need be, then come reshape and makePixmaps. Edits work
 * backwards: QB_ISTATE_EDITED marks pixels newer than the store, and storePixels has to encode
 * them before close frees them or clone copies the store. Animations replace pixels_ frame by
 * frame from a timer and tell the users of the image.
 */
#include "media/image/image.h"

#include <cstring>

#include "core/base/growarray.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/engine/globals.h"
#include "expressions/base/globals.h"
#include "media/formats/detect.h"
#include "media/formats/gif.h"
#include "media/formats/jpeg_codec.h"
#include "media/formats/png_codec.h"
#include "media/formats/readers.h"
#include "media/formats/writers.h"
#include "media/pixels/rle.h"
#include "media/pixels/blend.h"
#include "media/pixels/transform.h"
#include "objects/control/globals.h"
#include "objects/stack/stack.h"
#include "platform/stream.h"

namespace {

// timer() compares the pointer with this array and not the letters, so an equal text held
// elsewhere does not match.
constexpr char kFrameTimer[] = "internal";
constexpr uint16_t kInkNoop = 5;
// The 3-D border of an image is drawn sunk, as a field's.
constexpr uint16_t kBorderStyle = 2;
// In storePixels the setting 5 gives JPEG, 7 gives PNG, 6 keeps the image's own format, and any
// other value, 4 included, ends as GIF.
constexpr uint16_t kPaintCompressionGif = 4;
constexpr uint16_t kPaintCompressionJpeg = 5;
constexpr uint16_t kPaintCompressionPng = 7;
// Bytes of a picture's file header, dropped before the picture is kept.
constexpr uint64_t kPictHeader = 512;

}  // namespace

QBImage::QBImage() {
  flags_ &= ~(QB_FLAG_SHOW_BORDER | QB_FLAG_TRAVERSAL_ON);
}

// With a paint selection the copy holds just the selected pixels; otherwise it takes the encoded
// store and decodes it when first needed. The source's decoded pixels are not copied, so edits
// must be in its store beforehand. ok is only ever cleared here, so a failure of the base copy is
// not lost.
QBImage::QBImage(const QBImage& source, bool& ok) : QBControl(source, ok) {
  QBRectangle area{};
  if (paintHooks.selected != nullptr && paintHooks.selected(source, pixels_, mask_, area)) {
    // A selection that was found but came without both buffers fails the copy, instead of quietly
    // copying the whole image.
    if (pixels_ == nullptr || mask_ == nullptr) {
      ok = false;
      return;
    }
    // The selection's area is relative to the source: with the source at x 100 and the area at x
    // 20, the copy lands at x 120, right over the selected part.
    rect_.x = static_cast<int16_t>(source.rect_.x + area.x);
    rect_.y = static_cast<int16_t>(source.rect_.y + area.y);
    rect_.width = pixels_->width;
    rect_.height = pixels_->height;
    pixel_width_ = pixels_->width;
    pixel_height_ = pixels_->height;
    // The hot spot is 1-based: the middle pixel of an odd size.
    xhot_ = static_cast<int16_t>((pixel_width_ + 1) / 2);
    yhot_ = static_cast<int16_t>((pixel_height_ + 1) / 2);
    // The pixels are stored when the copy is first saved or cloned.
    state_ |= QB_ISTATE_EDITED;
    return;
  }
  xhot_ = source.xhot_;
  yhot_ = source.yhot_;
  pixel_width_ = source.pixel_width_;
  pixel_height_ = source.pixel_height_;
  angle_ = source.angle_;
  blend_level_ = source.blend_level_;
  repeat_count_ = source.repeat_count_;
  repeat_set_ = source.repeat_set_;
  if (!store_.copyFrom(source.store_)) ok = false;
  if (!util_clone_owned(filename_, source.filename_)) ok = false;
}

QBImage::~QBImage() {
  while (isOpen()) close();
  // A queued message refers to this object by address and must not outlive it.
  QBpending.cancelMessage(this, kFrameTimer);
  for (uint16_t i = user_count_; i > 0; --i) users_[i - 1]->imageDeleted(this);
  engine_delete(users_);
  freePixmaps();
}

void QBImage::connectReader() {
  QBControl::setReader(QB_TAG_IMAGE, readImageRecord);
  QBControl::setMaker(QB_TYPE_IMAGE, [] { return static_cast<QBControl*>(new QBImage); });
}

// The type test is what makes the static cast to QBStack valid; the outer cast relies on the
// search being limited to images.
QBImage* QBImage::findById(QBObject* stack, uint32_t id) {
  if (stack == nullptr || stack->getType() != QB_TYPE_STACK) return nullptr;
  return static_cast<QBImage*>(static_cast<QBStack*>(stack)->findControlById(QB_TYPE_IMAGE, id));
}

// The array borrows its pointers and does not look for duplicates: a user added twice is told
// twice and needs two removeUser calls.
bool QBImage::addUser(QBListNode* user) {
  if (!util_grow_array(users_, user_count_, uint64_t{user_count_} + 1)) return false;
  users_[user_count_++] = user;
  return true;
}

void QBImage::removeUser(QBListNode* user) {
  for (uint16_t i = 0; i < user_count_; ++i) {
    if (users_[i] != user) continue;
    // Closes the gap and keeps the order of the rest: with 5 users and i at 1, the last 3 pointers
    // move down by one.
    memmove(users_ + i, users_ + i + 1, sizeof(QBListNode*) * static_cast<size_t>(user_count_ - i - 1));
    --user_count_;
    return;
  }
}

// Goes from the last user to the first, so a user that removes itself during the call shifts only
// entries already told, and no other is skipped.
void QBImage::notifyUsers() {
  for (uint16_t i = user_count_; i > 0; --i) users_[i - 1]->imageChanged();
}

// Only the first opening decodes, and only if buffering is asked for globally or by this image;
// otherwise the work waits for the first draw.
void QBImage::open() {
  QBControl::open();
  if (getOpenCount() == 1 && (QBbufferimages || (flags_ & QB_IMAGE_ALWAYS_BUFFER) != 0)) makePixels();
}

// The last close does its work while the count is still 1, before the base class lowers it. The
// paint hook runs ahead of the test for edits, so an edit it completes is stored too, and the
// pixels are freed only after that.
void QBImage::close() {
  if (getOpenCount() == 1) {
    QBpending.cancelMessage(this, kFrameTimer);
    if (paintHooks.closing != nullptr) paintHooks.closing(*this);
    if ((state_ & QB_ISTATE_EDITED) != 0) storePixels();
    freePixels();
  }
  QBControl::close();
}

void QBImage::setRect(const QBRectangle& rect) {
  if (getFrameCount() > 1) {
    // An animation keeps its size; only its place changes.
    rect_.x = rect.x;
    rect_.y = rect.y;
    return;
  }
  // Compared before the base call overwrites rect_. A mere move keeps the shown buffers and
  // pixmaps; only a new size makes them again.
  const bool resized = rect.width != rect_.width || rect.height != rect_.height;
  QBControl::setRect(rect);
  if (resized && pixels_ != nullptr) fitToRect();
}

void QBImage::clearTable() {
  engine_delete(colors_);
  colors_ = nullptr;
  color_names_.reset();
  color_count_ = 0;
  // The low byte tells which of the first colour slots are set; the high byte is not about this
  // table and is kept.
  presence_mask_ &= 0xFF00;
}

// The old table goes first and the count is set last, so a failed allocation leaves an image
// without a table, not one with half of it.
void QBImage::setTable(const QBColorTable& table) {
  clearTable();
  if (table.count == 0) return;
  colors_ = engine_alloc_array<QBColor>(table.count);
  if (colors_ == nullptr || !color_names_.allocate(table.count)) {
    engine_delete(colors_);
    colors_ = nullptr;
    return;
  }
  for (uint16_t i = 0; i < table.count; ++i) colors_[i] = table.colors[i];
  color_count_ = table.count;
  // At most seven slots get a presence bit: 3 colours give (1 << 3) - 1 = 0x07, and 7 or more give
  // 0x7F.
  const uint16_t slots = table.count < 7 ? table.count : 7;
  presence_mask_ = static_cast<uint16_t>((presence_mask_ & 0xFF00) | ((1u << slots) - 1));
}

// Drops the encoded data and the state that describes it. The edited mark goes as well, so close
// does not write back pixels of content that was replaced. Both callers free the pixels first.
void QBImage::freeData() {
  store_.clear();
  QBpending.cancelMessage(this, kFrameTimer);
  frames_.reset();
  current_frame_ = 0;
  flags_ &= ~(QB_IMAGE_GIF | QB_IMAGE_JPEG | QB_IMAGE_PICT | QB_IMAGE_WIDE_INDEX);
  state_ &= ~QB_ISTATE_EDITED;
}

// Pixmaps are freed through the display that made them; without a display the pointers are merely
// forgotten.
void QBImage::freePixmaps() {
  if (QBscreen != nullptr) {
    if (pixmap_ != nullptr) QBscreen->freePixmap(pixmap_);
    if (mask_pixmap_ != nullptr) QBscreen->freePixmap(mask_pixmap_);
  }
  pixmap_ = nullptr;
  mask_pixmap_ = nullptr;
}

// Undoes makePixels. Edited pixels are lost here unless storePixels ran before, as it does in
// close.
void QBImage::freePixels() {
  freePixmaps();
  shown_pixels_.reset();
  shown_mask_.reset();
  shown_alpha_.reset();
  pixels_.reset();
  mask_.reset();
  alpha_.reset();
  frames_.reset();
  current_frame_ = 0;
  // What can be made again decides what else may go. A file image reads its file anew, so its
  // blocks and table are dropped; GIF and PNG bring a table along when decoded. The own form needs
  // colors_ as input to its decoder, so that table has to stay.
  const QBImageForm form = image_form(flags_);
  if ((flags_ & QB_IMAGE_FROM_FILE) != 0) {
    store_.clear();
    clearTable();
  } else if (form == QBImageForm::gif || form == QBImageForm::png) {
    // Rebuilt when the image is decoded again.
    clearTable();
  }
}

// The unreadable mark is set at the start and cleared only after a successful import, so every
// early return leaves it on, and drawWithInk then paints the placeholder.
bool QBImage::readFile() {
  state_ |= QB_ISTATE_UNREADABLE;
  if (filename_ == nullptr) return false;
  QBStream* stream = os_open_file(filename_.get(), "rb", false, false, 0);
  if (stream == nullptr) return false;
  uint8_t* bytes = nullptr;
  uint64_t length = 0;
  bool ok = os_seek_end(stream, 0) == QBIOStatus::kNormal;
  if (ok) length = os_tell(stream);
  // The read below takes a 32-bit count, so a longer file is refused here instead of being cut by
  // the cast. An empty file is refused as well.
  ok = ok && os_seek_set(stream, 0) == QBIOStatus::kNormal && length != 0 && length <= UINT32_MAX;
  if (ok) {
    bytes = engine_alloc_array<uint8_t>(length);
    uint32_t count = static_cast<uint32_t>(length);
    ok = bytes != nullptr && os_read_file(bytes, 1, count, stream) == QBIOStatus::kNormal;
  }
  os_close_file(stream);
  // The tie to the file is saved across the clearing of the stored bits and the import, and put
  // back even when the import fails, so a later makePixels can try the file again.
  const uint32_t kept = flags_ & QB_IMAGE_FROM_FILE;
  flags_ &= ~(QB_IMAGE_STORED_BITS);
  // Importing stores the pixels; the file stays their source.
  ok = ok && importBytes(bytes, length, nullptr, 0);
  flags_ |= kept;
  engine_delete(bytes);
  if (ok) state_ &= ~QB_ISTATE_UNREADABLE;
  return ok;
}

// Fills pixels_ from the store, and returns at once while they exist. The nested path is
// makePixels, readFile, importBytes, and for formats kept as they are makePixels again, which then
// finds a block in the store and does not read the file a second time.
bool QBImage::makePixels() {
  if (pixels_ != nullptr) return true;
  if ((flags_ & QB_IMAGE_FROM_FILE) != 0 && store_.count == 0 && !readFile()) return false;
  // A successful readFile has normally made the pixels already. Only a PICT gets past this line
  // without them, and it is refused in the switch.
  if (pixels_ != nullptr) return true;
  QBDecodedImage picture;
  const QBImageForm form = image_form(flags_);
  // The file formats occupy a single block, the first; the own form may use several and gets the
  // whole store.
  const uint8_t* block = store_.count != 0 ? store_.blocks[0] : nullptr;
  const uint64_t size = store_.count != 0 ? store_.sizes[0] : 0;
  bool decoded = false;
  switch (form) {
    // A PICT is kept encoded for good: drawWithInk hands its bytes to the drawing context.
    case QBImageForm::pict:
      return false;
    case QBImageForm::gif:
      decoded = block != nullptr && gif_decode(block, size, (flags_ & QB_IMAGE_CONSTANT_MASK) != 0, picture) &&
                picture.pixels != nullptr;
      break;
    case QBImageForm::png:
      decoded = block != nullptr && png_decode(block, size, QBscreengamma, picture);
      break;
    case QBImageForm::jpeg:
      decoded = block != nullptr && jpeg_decode(block, size, picture);
      break;
    // The size and colours of the own form are inputs to its decoder, not results, so this case
    // returns without the steps below that take them from the picture.
    case QBImageForm::own: {
      QBDecodedPixels own;
      if (!image_decode_own(store_, colors_, color_count_, flags_, pixel_width_, pixel_height_, own) ||
          own.pixels == nullptr)
        return false;
      pixels_ = std::move(own.pixels);
      mask_ = std::move(own.mask);
      placePixels();
      return true;
    }
  }
  if (!decoded) return false;
  if (picture.indexed && form != QBImageForm::jpeg) setTable(picture.table);
  pixel_width_ = picture.width;
  pixel_height_ = picture.height;
  pixels_ = std::move(picture.pixels);
  mask_ = std::move(picture.mask);
  alpha_ = std::move(picture.alpha);
  if (picture.frame_count > 1) {
    frames_.reset(new QBDecodedImage);
    if (frames_ != nullptr) {
      frames_->frames = picture.frames;
      frames_->frame_count = picture.frame_count;
      frames_->frame_bytes = picture.frame_bytes;
      // The frames now belong to frames_, so the local picture must give up its pointer to them
      // before it goes out of scope.
      picture.frames = nullptr;
      picture.frame_count = 0;
      current_frame_ = 0;
      // A count of -1 repeats without end, because setFrame counts down only values above 0.
      if (!repeat_set_) repeat_count_ = -1;
      repeats_left_ = repeat_count_;
      // The timer is not started here but by the next drawWithInk, so the first frame's delay runs
      // from when it is drawn.
      state_ |= QB_ISTATE_START_TIMER;
    }
  }
  placePixels();
  return true;
}

// A locked image keeps its rectangle, and its pixels are scaled to it when drawn. An unlocked one
// takes the pixel size, and then the turned size if it has an angle.
void QBImage::placePixels() {
  if ((flags_ & QB_FLAG_LOCK_LOC) != 0) return;
  // Half the difference in size moves the corner: a rectangle 100 wide at x 10 that gets 60 pixels
  // moves to 10 + (40 >> 1) = 30, and its centre stays at 60.
  if (rect_.width != pixel_width_ || rect_.height != pixel_height_) {
    // The rectangle takes the pixel size about its centre.
    rect_.x = static_cast<int16_t>(rect_.x + ((static_cast<int32_t>(rect_.width) - pixel_width_) >> 1));
    rect_.y = static_cast<int16_t>(rect_.y + ((static_cast<int32_t>(rect_.height) - pixel_height_) >> 1));
    rect_.width = pixel_width_;
    rect_.height = pixel_height_;
  }
  if (angle_ != 0) turn();
}

QBRectangle QBImage::pixelArea() const { return util_inset_rect(rect_, focusBorderWidth()); }

// Shown buffers that exist are taken as up to date, so code that changes the size or the angle has
// to call reshape itself, as setRect and rotate do. An area without width or height asks for no
// scaling.
bool QBImage::needsReshape() const {
  if (pixels_ == nullptr || shown_pixels_ != nullptr) return false;
  const QBRectangle area = pixelArea();
  return angle_ != 0 ||
         (area.width != 0 && area.height != 0 && (area.width != pixels_->width || area.height != pixels_->height));
}

// Turns first and scales second, starting from pixels_ each time, so repeated changes do not add
// up their losses. If neither step is needed the shown_ buffers stay null and pixels_ itself is
// what is shown. They are emptied at the start, so a false return leaves none behind.
bool QBImage::reshape(bool to_rect) {
  freePixmaps();
  shown_pixels_.reset();
  shown_mask_.reset();
  shown_alpha_.reset();
  if (pixels_ == nullptr) return true;
  QBImageBufferPtr pixels, mask, alpha;
  if (angle_ != 0) {
    // Without a mask the uncovered corners show white; with one they are transparent.
    pixels = image_rotate_buffer(*pixels_, angle_, mask_ == nullptr ? 0xFFFFFFu : 0u);
    if (pixels == nullptr) return false;
    if (mask_ != nullptr && (mask = image_rotate_plane(*mask_, angle_)) == nullptr) return false;
    if (alpha_ != nullptr && (alpha = image_rotate_plane(*alpha_, angle_)) == nullptr) return false;
  }
  const QBImageBuffer& turned = pixels != nullptr ? *pixels : *pixels_;
  // A focused image keeps its pixels inside the focus border.
  const QBRectangle area = pixelArea();
  if (to_rect && area.width != 0 && area.height != 0 &&
      (area.width != turned.width || area.height != turned.height)) {
    // The choice hangs on pixels and not on mask, so the colours and both planes come from the
    // same stage: all turned or all unturned.
    const QBImageBuffer* from_mask = pixels != nullptr ? mask.get() : mask_.get();
    const QBImageBuffer* from_alpha = pixels != nullptr ? alpha.get() : alpha_.get();
    QBImageBufferPtr scaled = image_scale_buffer(turned, area.width, area.height);
    QBImageBufferPtr scaled_mask = from_mask != nullptr ? image_scale_buffer(*from_mask, area.width, area.height) : nullptr;
    QBImageBufferPtr scaled_alpha =
        from_alpha != nullptr ? image_scale_buffer(*from_alpha, area.width, area.height) : nullptr;
    if (scaled == nullptr || (from_mask != nullptr && scaled_mask == nullptr) ||
        (from_alpha != nullptr && scaled_alpha == nullptr))
      return false;
    // turned may refer to the buffer that pixels owns, which this move frees, so all scaling has
    // to be finished above.
    pixels = std::move(scaled);
    mask = std::move(scaled_mask);
    alpha = std::move(scaled_alpha);
  }
  shown_pixels_ = std::move(pixels);
  shown_mask_ = std::move(mask);
  shown_alpha_ = std::move(alpha);
  return true;
}

// Locked, the turned picture is scaled into the unchanged rectangle. Unlocked, it keeps its own
// size and the rectangle follows it.
void QBImage::turn() {
  const uint16_t old_width = rect_.width, old_height = rect_.height;
  const bool locked = (flags_ & QB_FLAG_LOCK_LOC) != 0;
  reshape(locked);
  if (locked) return;
  const QBImageBuffer* shown = getShownPixels();
  if (shown == nullptr) return;
  const auto new_width = static_cast<int32_t>(shown->width), new_height = static_cast<int32_t>(shown->height);
  // The centre stays where it was (an odd size that becomes even moves by one more).
  rect_.x = static_cast<int16_t>(rect_.x + ((old_width & 1) & ~new_width) + ((old_width - new_width) >> 1));
  // From height 101 to 80, y grows by 1 + (21 >> 1) = 11; from 101 to 81 by 0 + (20 >> 1) = 10.
  rect_.y = static_cast<int16_t>(rect_.y + ((old_height & 1) & ~new_height) + ((old_height - new_height) >> 1));
  rect_.width = static_cast<uint16_t>(new_width);
  rect_.height = static_cast<uint16_t>(new_height);
}

// angle_ already holds the new angle. The old one only tells whether there is a turn to undo,
// since going back to 0 needs new shown buffers too. The old rectangle is redrawn as well, because
// the turned image may no longer cover it.
void QBImage::rotate(uint16_t old_angle) {
  if (pixels_ == nullptr || (angle_ == 0 && old_angle == 0)) return;
  const QBRectangle old = rect_;
  turn();
  redraw(old, false);
  redraw(rect_, false);
}

void QBImage::fitToRect() {
  if (pixels_ == nullptr) return;
  reshape(true);
}

bool QBImage::storePixels() {
  state_ &= ~QB_ISTATE_EDITED;
  // Without pixels the store is the only copy there is, so it must not be cleared.
  if (pixels_ == nullptr) return true;
  flags_ &= ~(QB_IMAGE_PICT | QB_IMAGE_WIDE_INDEX | QB_IMAGE_FORM_BITS | QB_IMAGE_PIXEL_BYTES);
  flags_ |= 4;
  store_.clear();
  pixel_width_ = pixels_->width;
  pixel_height_ = pixels_->height;
  // Alpha leads here whatever the setting, and on to PNG, the one encoder in this method that is
  // given the alpha plane.
  if (QBpaintcompression != 6 || alpha_ != nullptr) {
    QBImageBytes out;
    bool ok = false;
    uint32_t form = QB_IMAGE_GIF;
    flags_ &= ~QB_IMAGE_TRUECOLOR;
    if (alpha_ != nullptr || QBpaintcompression == kPaintCompressionPng) {
      QBPngSource source;
      source.pixels = pixels_.get();
      source.mask = mask_.get();
      source.alpha = alpha_.get();
      source.screen_gamma = QBscreengamma;
      ok = png_encode(source, out);
      form = QB_IMAGE_PNG;
    } else if (QBpaintcompression == kPaintCompressionJpeg) {
      ok = jpeg_encode(*pixels_, nullptr, QBjpegquality, out);
      form = QB_IMAGE_JPEG;
      // A JPEG is opaque everywhere.
      mask_.reset();
    } else {
      QBColorTable table;
      QBImageBufferPtr index;
      // If the colours fit a table, the encoder gets indexes and that table. Otherwise it gets the
      // full pixels with no table and has to reduce the colours itself, which is where the
      // dithering flag counts.
      const QBTableResult result = image_build_colortable(*pixels_, mask_.get(), table, index);
      if (result == QBTableResult::failed) return false;
      QBGifSource source;
      source.index = result == QBTableResult::indexed ? index.get() : pixels_.get();
      source.table = result == QBTableResult::indexed ? &table : nullptr;
      source.mask = mask_.get();
      source.dont_dither = (flags_ & QB_IMAGE_DONT_DITHER) != 0;
      ok = gif_encode(source, out);
    }
    (void)kPaintCompressionGif;
    if (!ok || !store_.takeBlock(out)) return false;
    // The encoded block carries its own colours, so the image's table is dropped. The form flag is
    // set only now that the store holds a block of that form.
    clearTable();
    flags_ |= form;
    return true;
  }
  QBColorTable table;
  QBImageBufferPtr index;
  const QBTableResult result = image_build_colortable(*pixels_, mask_.get(), table, index);
  if (result == QBTableResult::failed) return false;
  // Too many colours for a table: the pixels are stored whole, and the flag tells the decoder not
  // to expect indexes.
  if (result == QBTableResult::truecolor) {
    flags_ |= QB_IMAGE_TRUECOLOR;
    clearTable();
    return image_store_own(*pixels_, nullptr, true, mask_.get(), store_);
  }
  flags_ &= ~QB_IMAGE_TRUECOLOR;
  // The planes are stored as indexes, so the table must stay with the image: makePixels passes
  // colors_ to image_decode_own to get the colours back.
  setTable(table);
  return image_store_own(*index, &table, false, mask_.get(), store_);
}

// Makes a picture read from a file the image's content. A two-colour bitmap is encoded here
// directly; anything else goes through storePixels, so its stored form follows the compression
// setting. Buffers are moved out of the picture, which the caller should not use afterwards.
bool QBImage::takePixels(QBDecodedImage& picture) {
  freePixmaps();
  frames_.reset();
  store_.clear();
  if (picture.bitmap != nullptr) {
    // A two-colour file: black and white planes, stored as they are.
    const QBImageBuffer& bits = *picture.bitmap;
    QBImageBufferPtr pixels = image_make_buffer(32, bits.width, bits.height, 0);
    if (pixels == nullptr) return false;
    for (uint32_t y = 0; y < bits.height; ++y) {
      uint32_t* row = image_row32(*pixels, y);
      for (uint32_t x = 0; x < bits.width; ++x) row[x] = image_bit(bits, x, y) ? 0 : 0xFFFFFF;
    }
    picture.pixels = std::move(pixels);
    QBColorTable table;
    // The order of the colours has to match the order of the planes below: black for the set bits
    // first, then white for their inverse.
    table.add(0, 0, 0);
    table.add(255, 255, 255);
    QBImageBufferPtr inverse = image_copy_buffer(bits);
    if (inverse == nullptr) return false;
    for (uint64_t i = 0; i < imagebuffer_plane_size(*inverse); ++i) inverse->data[i] = static_cast<uint8_t>(~inverse->data[i]);
    for (const QBImageBuffer* plane : {&bits, static_cast<const QBImageBuffer*>(inverse.get())}) {
      QBImageBytes out;
      if (!image_rle_encode_plane(*plane, out) || !store_.takeBlock(out)) return false;
    }
    flags_ &= ~(QB_IMAGE_FORM_BITS | QB_IMAGE_TRUECOLOR | QB_IMAGE_WIDE_INDEX | QB_IMAGE_PIXEL_BYTES);
    flags_ |= 4;
    setTable(table);
    pixel_width_ = bits.width;
    pixel_height_ = bits.height;
    pixels_ = std::move(picture.pixels);
    mask_.reset();
    alpha_.reset();
  } else {
    if (picture.pixels == nullptr) return false;
    pixels_ = std::move(picture.pixels);
    mask_ = std::move(picture.mask);
    alpha_ = std::move(picture.alpha);
    if (!storePixels()) return false;
  }
  // A file without a hot spot leaves the image's present one alone.
  if (picture.has_hot_spot) {
    xhot_ = picture.hot_x;
    yhot_ = picture.hot_y;
  }
  // The file's name only fills an empty one; a name the image already has is kept.
  if (picture.name[0] != 0 && (name_ == nullptr || name_.get()[0] == 0)) setName(picture.name);
  // The top left corner stays put here, whereas placePixels keeps the centre.
  if ((flags_ & QB_FLAG_LOCK_LOC) == 0) {
    rect_.width = pixel_width_;
    rect_.height = pixel_height_;
  }
  return true;
}

// The kind is found from the bytes, not from a file name. GIF, PNG, JPEG and PICT are stored as
// they are and decoded from the store; the other kinds are read into a picture first and encoded
// by takePixels. The separate mask is used for PNM only.
bool QBImage::importBytes(const uint8_t* data, uint64_t length, const uint8_t* mask, uint64_t mask_length) {
  const QBImageFileInfo info = image_detect(data, length);
  QBDecodedImage picture;
  switch (info.kind) {
    case QBImageFileKind::gif:
    case QBImageFileKind::png:
    case QBImageFileKind::jpeg:
    case QBImageFileKind::pict: {
      freePixels();
      freeData();
      flags_ &= ~(QB_IMAGE_FORM_BITS | QB_IMAGE_TRUECOLOR);
      const uint64_t at = info.kind == QBImageFileKind::pict ? info.pict_offset : 0;
      if (!store_.copyBlock(data + at, length - at)) return false;
      flags_ |= info.kind == QBImageFileKind::gif    ? QB_IMAGE_GIF
                : info.kind == QBImageFileKind::png  ? QB_IMAGE_PNG
                : info.kind == QBImageFileKind::jpeg ? QB_IMAGE_JPEG
                                                     : QB_IMAGE_PICT;
      clearTable();
      // A PICT is not decoded, so its size comes from the frame found during detection.
      if (info.kind == QBImageFileKind::pict) {
        pixel_width_ = info.pict_width;
        pixel_height_ = info.pict_height;
      } else if (!makePixels()) {
        return false;
      }
      if ((flags_ & QB_FLAG_LOCK_LOC) == 0) {
        rect_.width = pixel_width_;
        rect_.height = pixel_height_;
      }
      return true;
    }
    case QBImageFileKind::bmp:
      if (!bmp_read(data, length, picture)) return false;
      break;
    case QBImageFileKind::xbm:
      if (!xbm_read(data, length, picture)) return false;
      break;
    case QBImageFileKind::xpm:
      if (!xpm_read(data, length, picture)) return false;
      break;
    case QBImageFileKind::pnm: {
      if (mask != nullptr) {
        QBDecodedImage mask_picture;
        if (!pnm_read(mask, mask_length, true, mask_picture)) return false;
        picture.mask = std::move(mask_picture.mask);
      }
      if (!pnm_read(data, length, false, picture)) return false;
      // The mask is addressed with the coordinates of the pixels, so one of another size cannot
      // line up. It is dropped and the import goes on without it.
      if (picture.mask != nullptr &&
          (picture.mask->width != picture.width || picture.mask->height != picture.height)) {
        picture.mask.reset();
      }
      break;
    }
    default:
      return false;
  }
  // The old content is given up only once the reader has succeeded, so a damaged BMP, XBM, XPM or
  // PNM leaves the image as it was.
  freePixels();
  freeData();
  return takePixels(picture);
}

// Takes the bytes of a text as the whole content. A known signature sets the form; other bytes are
// stored with no form flag. True means the bytes were stored, not that they could be decoded, and
// empty text gives an empty image.
bool QBImage::setImageText(const QBString& text) {
  freePixels();
  freeData();
  filename_.reset();
  flags_ &= ~(QB_IMAGE_FROM_FILE | QB_IMAGE_TRUECOLOR | QB_IMAGE_FORM_BITS);
  clearTable();
  if (text.length == 0) return true;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.sptr);
  uint64_t at = 0;
  uint32_t form = 0;
  uint16_t width = 0, height = 0;
  if (text.length > 4) {
    if (memcmp(bytes, "GIF8", 4) == 0) {
      form = QB_IMAGE_GIF;
    } else if (bytes[0] == 0x89 && memcmp(bytes + 1, "PNG", 3) == 0) {
      form = QB_IMAGE_PNG;
    } else if (bytes[0] == 0xFF && bytes[1] == 0xD8) {
      form = QB_IMAGE_JPEG;
    } else {
      static constexpr uint8_t kZeros[8] = {};
      // Eight leading zero bytes are taken as a sign of the 512-byte file header, so the frame is
      // looked for behind it. The length test then asks for 512 + 14 = 526 bytes, which also keeps
      // the subtraction from wrapping.
      if (text.length >= 8 && memcmp(bytes, kZeros, 8) == 0) at = kPictHeader;
      if (text.length >= at + 14 && image_pict_frame(bytes + at, text.length - at, width, height)) form = QB_IMAGE_PICT;
    }
  }
  // The header is skipped only if a PICT was really found behind it; other content that begins
  // with zeros is stored whole.
  if (!store_.copyBlock(bytes + (form == QB_IMAGE_PICT ? at : 0), text.length - (form == QB_IMAGE_PICT ? at : 0)))
    return false;
  flags_ |= form;
  if (form == QB_IMAGE_PICT && (flags_ & QB_FLAG_LOCK_LOC) == 0) {
    pixel_width_ = width;
    pixel_height_ = height;
    rect_.width = width;
    rect_.height = height;
  } else if (form != 0 && form != QB_IMAGE_PICT) {
    makePixels();
  }
  return true;
}

// Encodes pixels_ anew in the wanted format, even if the store already holds that format. Angle
// and scaling have no part in it, since the shown buffers are not used. With pbm given, the mask
// is written as a second output.
bool QBImage::exportBytes(ExportFormat format, QBImageBytes& output, QBImageBytes* pbm) {
  if (!makePixels()) return false;
  const QBImageBuffer& pixels = *pixels_;
  bool ok = false;
  switch (format) {
    case ExportFormat::gif: {
      QBColorTable table;
      QBImageBufferPtr index;
      const QBTableResult result = image_build_colortable(pixels, mask_.get(), table, index);
      if (result == QBTableResult::failed) return false;
      QBGifSource source;
      source.index = result == QBTableResult::indexed ? index.get() : &pixels;
      source.table = result == QBTableResult::indexed ? &table : nullptr;
      source.mask = mask_.get();
      source.dont_dither = (flags_ & QB_IMAGE_DONT_DITHER) != 0;
      ok = gif_encode(source, output);
      break;
    }
    case ExportFormat::jpeg:
      ok = jpeg_encode(pixels, nullptr, QBjpegquality, output);
      break;
    case ExportFormat::png: {
      QBPngSource source;
      source.pixels = &pixels;
      source.mask = mask_.get();
      source.alpha = alpha_.get();
      source.screen_gamma = QBscreengamma;
      ok = png_encode(source, output);
      break;
    }
    case ExportFormat::ppm:
      ok = image_write_ppm(pixels, output);
      break;
  }
  if (ok && pbm != nullptr) ok = image_write_pbm(pixels.width, pixels.height, mask_.get(), *pbm);
  // An encoder that reports success but wrote nothing counts as a failure.
  return ok && output.length() != 0;
}

void QBImage::queueFrameTimer() {
  if (frames_ == nullptr || current_frame_ < 0 || static_cast<uint32_t>(current_frame_) >= frames_->frame_count)
    return;
  // The message takes 16 bits, so a long delay is capped: 7000 gives 70000, which becomes 65535
  // instead of wrapping to 4464.
  const uint32_t delay = uint32_t{frames_->frames[current_frame_].delay} * 10;
  QBpending.addMessage(this, kFrameTimer, static_cast<uint16_t>(delay > UINT16_MAX ? UINT16_MAX : delay));
}

// Shows the given frame. A number just outside the range means that a pass has ended: it uses up
// one repeat and is then mapped back into the range. When the last repeat is spent, the frame on
// view stays.
void QBImage::setFrame(int32_t number) {
  const uint32_t count = getFrameCount();
  if (count == 0 || number == current_frame_) return;
  if (number < 0 || static_cast<uint32_t>(number) >= count) {
    if (repeats_left_ == 0 || count < 2) return;
    if (repeats_left_ > 0 && --repeats_left_ == 0) return;
    // With 4 frames, number 4 turns the run backwards at frame 2, and number -1 turns it forwards
    // at frame 1, so an end frame is not shown twice in a row. Without the flag, 4 goes to 0 and
    // -1 to 3.
    if ((flags_ & QB_IMAGE_PALINDROME) != 0) {
      const bool backwards = number >= 0;
      setState(backwards, QB_ISTATE_BACKWARDS);
      number = backwards ? static_cast<int32_t>(count) - 2 : 1;
    } else {
      number = number < 0 ? static_cast<int32_t>(count) - 1 : 0;
    }
  }
  current_frame_ = static_cast<int16_t>(number);
  const QBDecodedFrame& frame = frames_->frames[number];
  // pixels_ gets copies, because it may be edited or freed while frames_ keeps the originals for
  // the next pass.
  QBImageBufferPtr pixels = image_copy_buffer(*frame.pixels);
  QBImageBufferPtr mask = frame.mask != nullptr ? image_copy_buffer(*frame.mask) : nullptr;
  if (pixels == nullptr || (frame.mask != nullptr && mask == nullptr)) return;
  freePixmaps();
  // These belong to the frame before. Emptied, they let needsReshape see that a turned or scaled
  // image has to be shaped again at the next draw.
  shown_pixels_.reset();
  shown_mask_.reset();
  shown_alpha_.reset();
  pixels_ = std::move(pixels);
  mask_ = std::move(mask);
  notifyUsers();
  redraw(rect_, false);
}

QBImagePaintHooks QBImage::paintHooks;

// The paint hook gets each message first and ends the handling by returning true; names other than
// the frame timer's go on to the base class.
void QBImage::timer(const char* name, QBParameter* params) {
  if (paintHooks.timer != nullptr && paintHooks.timer(*this, name)) return;
  if (name != kFrameTimer) {
    QBControl::timer(name, params);
    return;
  }
  // Returning here queues no further message, so the animation of a hidden image stops instead of
  // running on unseen.
  if (!isVisible() || repeats_left_ == 0 || frames_ == nullptr) return;
  const int32_t next = (state_ & QB_ISTATE_BACKWARDS) != 0 ? current_frame_ - 1 : current_frame_ + 1;
  setFrame(next);
  // setFrame may just have spent the last repeat, and then the chain of messages ends.
  if (repeats_left_ != 0) queueFrameTimer();
}

// blendDraw also serves images with alpha under other inks; those are mixed at the full 255.
uint32_t QBImage::blendIndex() const { return ink_ == QB_INK_BLEND ? image_blend_index(blend_level_) : 255; }

// Pixmaps are made from the shown buffers and kept until reshape, setFrame or freePixels drops
// them, so code that changes pixels in place has to call freePixmaps.
bool QBImage::makePixmaps() {
  if (pixmap_ != nullptr) return true;
  if (QBscreen == nullptr || !makePixels()) return false;
  if (needsReshape() && !reshape(true)) return false;
  const QBImageBuffer* pixels = getShownPixels();
  const QBImageBuffer* mask = getShownMask();
  pixmap_ = QBscreen->createPixmap(pixels->width, pixels->height, 0, false);
  if (pixmap_ == nullptr) return false;
  auto* writable = const_cast<QBImageBuffer*>(pixels);
  QBscreen->putImage(pixmap_, writable, 0, 0, 0, 0, pixels->width, pixels->height);
  if (mask != nullptr) {
    mask_pixmap_ = QBscreen->createPixmap(mask->width, mask->height, 1, false);
    if (mask_pixmap_ == nullptr) {
      // Both pixmaps or none: a lone image pixmap would pass the test at the top next time and be
      // drawn without its mask.
      freePixmaps();
      return false;
    }
    QBscreen->putImage(mask_pixmap_, const_cast<QBImageBuffer*>(mask), 0, 0, 0, 0, mask->width, mask->height);
  }
  return true;
}

// An id of 0 means none. The pixmap is looked up at each use and not kept, and this class does not
// free it.
QBDrawable* QBImage::borrowedPixmap(uint32_t id) const {
  QBDrawable* pixmap = nullptr;
  if (id == 0 || QBscreen == nullptr || !QBscreen->idToPixmap(id, pixmap)) return nullptr;
  return pixmap;
}

void QBImage::drawPlaceholder(QBDrawContext& dc, const QBRectangle& area) {
  QBColor color{};
  QBDrawable* pattern = nullptr;
  int16_t origin_x = 0, origin_y = 0;
  const bool solid = lookupColor(QB_SLOT_BACK, false, false, color, pattern, origin_x, origin_y, dc, this);
  dc.setForeground(dc.getWhite());
  dc.fillRect(area);
  if (solid) {
    // Every other pixel in the back colour, the rest left white.
    dc.setForeground(color);
    dc.setBackground(dc.getWhite());
    dc.setFillStyle(QB_FILL_FOCUS, nullptr, 0, 0);
  } else {
    dc.setFillStyle(QB_FILL_PATTERN, pattern, origin_x, origin_y);
  }
  dc.fillRect(area);
  // Back to solid, so that what is drawn next, such as borders and handles, does not come out
  // patterned.
  dc.setFillStyle(QB_FILL_SOLID, nullptr, 0, 0);
}

// Mixes in memory: clips the area to the target, reads back what is already drawn there, blends
// the image over it and puts the result in the same place.
void QBImage::blendDraw(QBDrawContext& dc, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dx,
                        int32_t dy) {
  // The pixels are read back from the display drawn on (the printer's, when it prints).
  QBDisplay* display = dynamic_cast<QBDisplay*>(&dc);
  if (display == nullptr) display = QBscreen;
  QBDrawable* target = display != nullptr ? display->getDrawable() : nullptr;
  if (target == nullptr) return;
  // The area within the drawable drawn into.
  uint16_t target_width = 0, target_height = 0, depth = 0;
  QBRectangle window{};
  // The target may be a window or a pixmap; if neither query knows it, nothing is drawn.
  if (display->getWindowGeometry(target, window)) {
    target_width = window.width;
    target_height = window.height;
  } else if (!display->getPixmapGeometry(target, target_width, target_height, depth)) {
    return;
  }
  // The source offset moves along with the clipped edge: dx -5, sx 10 and width 20 become dx 0, sx
  // 15 and width 15. This has to come before the casts to 16 bits below.
  if (dx < 0) { sx -= dx; width += dx; dx = 0; }
  if (dy < 0) { sy -= dy; height += dy; dy = 0; }
  if (dx + width > target_width) width = target_width - dx;
  if (dy + height > target_height) height = target_height - dy;
  if (width <= 0 || height <= 0) return;
  QBImageBufferPtr source;
  const QBImageBuffer* pixels = getShownPixels();
  const QBImageBuffer* mask = getShownMask();
  // A borrowed pixmap replaces the image's own buffers, so their mask and alpha must not be
  // applied to it.
  if (QBDrawable* borrowed = borrowedPixmap(image_pixmap_id_)) {
    uint16_t w = 0, h = 0;
    if (!QBscreen->getPixmapGeometry(borrowed, w, h, depth)) return;
    source.reset(QBscreen->getImage(borrowed, 0, 0, w, h));
    pixels = source.get();
    mask = nullptr;
  }
  if (pixels == nullptr || pixels->bits_per_pixel != 32) return;
  const auto w16 = static_cast<uint16_t>(width), h16 = static_cast<uint16_t>(height);
  const auto x16 = static_cast<int16_t>(dx), y16 = static_cast<int16_t>(dy);
  QBImageBufferPtr behind(display->getImage(target, x16, y16, w16, h16));
  // Only true-colour destinations are mixed; others stay as they are.
  if (behind == nullptr || behind->bits_per_pixel != 32) return;
  image_blend(*pixels, mask, source != nullptr ? nullptr : getShownAlpha(), sx, sy, width, height, *behind, 0, 0,
              blendIndex());
  display->putImage(target, behind.get(), 0, 0, x16, y16, w16, h16);
}

// Chooses the way to draw: PICT bytes for the context, the placeholder for an unreadable file,
// blending, or a plain pixmap copy. sx and sy count from the corner of the shown picture, dx and
// dy are where that part goes.
void QBImage::drawWithInk(QBDrawContext& dc, int32_t sx, int32_t sy, uint16_t width, uint16_t height, int32_t dx,
                          int32_t dy) {
  if (image_form(flags_) == QBImageForm::pict) {
    if (store_.count != 0) {
      // The picture is placed whole, so the offset is taken off again: with dx 30 and sx 10 its
      // left edge belongs at 20.
      const QBRectangle placed{static_cast<int16_t>(dx - sx), static_cast<int16_t>(dy - sy), rect_.width, rect_.height};
      dc.drawPict(store_.blocks[0], store_.sizes[0], placed);
    }
    return;
  }
  QBDrawable* borrowed = borrowedPixmap(image_pixmap_id_);
  // Has to run before the unreadable test, since a failed file read sets that mark.
  if (borrowed == nullptr) makePixels();
  const QBRectangle area{static_cast<int16_t>(dx), static_cast<int16_t>(dy), width, height};
  if ((state_ & QB_ISTATE_UNREADABLE) != 0) {
    drawPlaceholder(dc, area);
    return;
  }
  if (borrowed == nullptr && (pixels_ == nullptr || (needsReshape() && !reshape(true)))) return;
  if (ink_ == QB_INK_BLEND || (borrowed == nullptr && getShownAlpha() != nullptr)) {
    blendDraw(dc, sx, sy, width, height, dx, dy);
  } else if (borrowed != nullptr) {
    dc.copyPixmap(borrowed, borrowedPixmap(mask_pixmap_id_), static_cast<int16_t>(sx), static_cast<int16_t>(sy), width,
                  height, static_cast<int16_t>(dx), static_cast<int16_t>(dy), ink_);
  } else if (makePixmaps()) {
    dc.copyPixmap(pixmap_, mask_pixmap_, static_cast<int16_t>(sx), static_cast<int16_t>(sy), width, height,
                  static_cast<int16_t>(dx), static_cast<int16_t>(dy), ink_);
  }
  if ((state_ & QB_ISTATE_START_TIMER) != 0) {
    // Cleared before queueing, so later redraws do not start a second chain of timer messages.
    state_ &= ~QB_ISTATE_START_TIMER;
    queueFrameTimer();
  }
}

void QBImage::drawCentered(QBDrawContext& dc, int32_t cx, int32_t cy) {
  // Done before the call below, whose arguments read rect_, because decoding may resize it.
  if (image_form(flags_) != QBImageForm::pict && image_pixmap_id_ == 0) makePixels();
  drawWithInk(dc, 0, 0, rect_.width, rect_.height, cx - rect_.width / 2, cy - rect_.height / 2);
}

// Clips the dirty area to the picture, draws that part, then lays the overlay, handles, focus
// border and border over it in that order.
void QBImage::draw(QBDrawContext& dc, const QBRectangle& dirty) {
  if (ink_ == kInkNoop) {
    if ((state_ & QB_STATE_SELECTED) != 0) drawHandles(dc);
    return;
  }
  // Making the pixels may give the rectangle their size.
  if (image_form(flags_) != QBImageForm::pict && image_pixmap_id_ == 0) makePixels();
  const QBRectangle area = pixelArea();
  // Worked out in 32 bits, so a far right or bottom edge does not overflow. With the area at x 10
  // and the dirty part at x 25, drawing starts at source x 15 and target x 25.
  const int32_t left = dirty.x > area.x ? dirty.x : area.x;
  const int32_t top = dirty.y > area.y ? dirty.y : area.y;
  const int32_t right = dirty.x + dirty.width < area.x + area.width ? dirty.x + dirty.width : area.x + area.width;
  const int32_t bottom =
      dirty.y + dirty.height < area.y + area.height ? dirty.y + dirty.height : area.y + area.height;
  if (right > left && bottom > top) {
    setFlag(getShownAlpha() == nullptr, QB_FLAG_OPAQUE);
    drawWithInk(dc, left - area.x, top - area.y, static_cast<uint16_t>(right - left),
                static_cast<uint16_t>(bottom - top), left, top);
  }
  if (paintHooks.overlay != nullptr) paintHooks.overlay(*this, dc);
  if ((state_ & QB_STATE_SELECTED) != 0) drawHandles(dc);
  const int16_t focus = focusBorderWidth();
  if (focus != 0) drawFocusBorder(dc, rect_, static_cast<uint16_t>(focus));
  if ((flags_ & QB_FLAG_SHOW_BORDER) != 0) {
    if ((flags_ & QB_FLAG_THREE_D) != 0) {
      draw3DBorder(dc, area, kBorderStyle, border_width_);
    } else {
      drawBorder(dc, area, border_width_);
    }
  }
}

// The mask matters only for a single point; for a larger rectangle the base class test decides
// alone.
bool QBImage::hitTest(const QBRectangle& rect) {
  if (!QBControl::hitTest(rect)) return false;
  const QBImageBuffer* mask = getShownMask();
  // A borrowed image pixmap without a borrowed mask shows every pixel.
  if (rect.width != 1 || rect.height != 1 || mask == nullptr || (image_pixmap_id_ != 0 && mask_pixmap_id_ == 0))
    return true;
  const QBRectangle area = pixelArea();
  const int32_t x = rect.x - area.x, y = rect.y - area.y;
  // A point within the image but off the mask, such as one on the focus border, counts as a hit.
  if (x < 0 || y < 0 || static_cast<uint32_t>(x) >= mask->width || static_cast<uint32_t>(y) >= mask->height)
    return true;
  return image_bit(*mask, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
}

QBControl* QBImage::clone(bool attach, uint16_t how) {
  // The copy constructor takes the store and not the pixels, so edits have to be encoded first or
  // the copy would show the old picture.
  if ((state_ & QB_ISTATE_EDITED) != 0) storePixels();
  bool ok = true;
  std::unique_ptr<QBImage> copy(new QBImage(*this, ok));
  if (copy == nullptr || !ok) return nullptr;
  QBImage* image = copy.release();
  if (attach) image->attach(how);
  return image;
}
