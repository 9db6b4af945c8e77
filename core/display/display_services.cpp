// The display's clipboard, image, cursor, region, colour and event services.
#include <cstring>

#include "core/display/display.h"
#include "core/display/look.h"
#include "core/values/execpoint.h"
#include "core/base/globals.h"
#include "core/display/globals.h"

QBClipboardType QBDisplay::getClipboardType(QBDrawable*) { return QB_CLIPBOARD_TEXT; }

// The caller frees the result with engine_delete, so the empty text has to be a fresh one-byte
// allocation; a string literal would break that. Null comes back only when the allocation fails.
char* QBDisplay::getClipboardText(QBDrawable*, bool) {
  char* text = static_cast<char*>(engine_malloc(1));
  if (text != nullptr) text[0] = '\0';
  return text;
}

// The length is zeroed along with the null result, so a caller never reads a stale byte count.
char* QBDisplay::getClipboardImage(QBDrawable*, bool, uint32_t& length) {
  length = 0;
  return nullptr;
}

bool QBDisplay::ownsClipboard(QBDrawable*) { return false; }

// Ownership of the data passes in even when the answer is false, so it is freed here and the
// caller must not touch it afterwards.
bool QBDisplay::setClipboard(QBDrawable*, bool, char* data, uint32_t) {
  engine_delete(data);
  return false;
}

void QBDisplay::setPrimarySelection(char* data, uint32_t) { engine_delete(data); }

void QBDisplay::clearClipboard(QBDrawable*) {}

void QBDisplay::setGraphicsExposures(bool, QBDrawable*) {}

void QBDisplay::copyArea(QBDrawable*, QBDrawable*, int16_t, int16_t, uint16_t, uint16_t, int16_t, int16_t,
                         uint16_t) {}

void QBDisplay::copyPlane(QBDrawable*, QBDrawable*, int16_t, int16_t, uint16_t, uint16_t, int16_t, int16_t,
                          uint16_t, const QBColor&) {}

QBImageBuffer* QBDisplay::createImage(uint16_t depth, uint16_t width, uint16_t height, bool clear,
                                      uint8_t fill) {
  // Depth 0 asks for the display's own; left at 0 the rows would have no bytes at all.
  if (depth == 0) depth = getDepth();
  return imagebuffer_create(depth, width, height, clear, fill);
}

void QBDisplay::setImageColors(QBImageBuffer*) {}

void QBDisplay::prepareImage(QBImageBuffer*) {}

void QBDisplay::destroyImage(QBImageBuffer* image) { imagebuffer_destroy(image); }

QBImageBuffer* QBDisplay::copyImage(const QBImageBuffer* image, bool invert) {
  if (image == nullptr) return nullptr;
  uint64_t size = imagebuffer_data_size(*image);
  // The size is checked in 64 bits before it is narrowed to size_t for the allocation. An image
  // that claims bytes but has no data is refused, since copying it would read through null.
  if (size > QB_MAX_ALLOCATION || (size != 0 && image->data == nullptr)) return nullptr;
  QBImageBuffer* copy = new QBImageBuffer;
  if (copy == nullptr) return nullptr;
  copy->width = image->width;
  copy->height = image->height;
  copy->format = image->format;
  copy->byte_order = image->byte_order;
  copy->bitmap_unit = image->bitmap_unit;
  copy->bit_order = image->bit_order;
  copy->bitmap_pad = image->bitmap_pad;
  copy->depth = image->depth;
  copy->bits_per_pixel = image->bits_per_pixel;
  copy->bytes_per_line = image->bytes_per_line;
  copy->red_mask = image->red_mask;
  copy->green_mask = image->green_mask;
  copy->blue_mask = image->blue_mask;
  // The geometry and format are already filled in, so an image without bytes still gives a usable
  // description and no buffer is allocated.
  if (size == 0) return copy;
  copy->data = static_cast<uint8_t*>(engine_malloc(static_cast<size_t>(size)));
  // A copy without its pixels is never returned: the half-built object is deleted and the caller
  // sees null.
  if (copy->data == nullptr) {
    delete copy;
    return nullptr;
  }
  if (invert) {
    // The operator ~ widens the byte to int, so the cast keeps the low eight bits: 0x0F becomes
    // 0xF0. The whole buffer is inverted, including any padding at the ends of rows.
    for (uint64_t i = 0; i < size; ++i) copy->data[i] = static_cast<uint8_t>(~image->data[i]);
  } else {
    memcpy(copy->data, image->data, static_cast<size_t>(size));
  }
  return copy;
}

void QBDisplay::putImage(QBDrawable*, QBImageBuffer*, int16_t, int16_t, int16_t, int16_t, uint16_t, uint16_t) {}

// There are no pixels to read, so the result is a zero-filled image of the requested size, at
// depth 8 whatever getDepth reports. The caller owns it as it would a real capture.
QBImageBuffer* QBDisplay::getImage(QBDrawable*, int16_t, int16_t, uint16_t width, uint16_t height) {
  return imagebuffer_create(8, width, height, true, 0);
}

void QBDisplay::setImageBitOrder(QBImageBuffer*, uint8_t, uint8_t) {}

// Any value but none will do: the handle passes a test for none, and freeCursor ignores it, so
// every call can return the same one.
QBCursor QBDisplay::createCursor(QBDrawable*, QBDrawable*, int16_t, int16_t, const QBColor&, const QBColor&) {
  return QBCursor{1};
}

void QBDisplay::freeCursor(QBCursor) {}

QBRegion QBDisplay::createRegion() { return QBRegion{1}; }

void QBDisplay::destroyRegion(QBRegion) {}

void QBDisplay::unionRectWithRegion(const QBRectangle&, QBRegion, QBRegion) {}

void QBDisplay::subtractRegion(QBRegion, QBRegion, QBRegion) {}

void QBDisplay::setClipRegionAt(QBRegion, int16_t, int16_t) {}

void QBDisplay::setClipRegion(QBRegion) {}

void QBDisplay::setFunction(uint16_t) {}

// Every drawable shares the id 1, and the two lookups below ignore the id and hand out the static
// headless objects. An id therefore cannot tell two windows apart here.
uint32_t QBDisplay::drawableToId(QBDrawable*) { return 1; }

bool QBDisplay::idToPixmap(uint32_t, QBDrawable*& pixmap) {
  pixmap = &headless_pixmap_;
  return true;
}

bool QBDisplay::idToWindow(uint32_t, QBDrawable*& window) {
  window = &headless_window_;
  return true;
}

void QBDisplay::getProperty(uint16_t, QBExecPoint& ep) { ep.clear(); }

void QBDisplay::setProperty(uint16_t, QBExecPoint&) {}

void QBDisplay::getPlatform(QBExecPoint& ep) { ep.clear(); }

uint16_t QBDisplay::getTrueColorBits() { return 32; }

QBDrawable* QBDisplay::getRootWindow() { return &headless_window_; }

QBImageBuffer* QBDisplay::snapshot(const QBRectangle&, uint32_t, const char*, const char*) { return nullptr; }

void QBDisplay::createBackdrop(const char*) {}

void QBDisplay::destroyBackdrop() {}

void QBDisplay::hideMenuBar() {}

void QBDisplay::showMenuBar() {}

void QBDisplay::updateColormapLock() {}

bool QBDisplay::allocColorCell(QBColor&) { return true; }

void QBDisplay::freeColorCell(uint16_t) {}

// readColormap calls this once and then marks the colours as read. With a colormap size of 0 the
// array may be null, so it must not be written to.
void QBDisplay::queryColors(QBColor*, uint16_t) {}

void QBDisplay::lookupColor(QBColor&) {}

void QBDisplay::usePrivateColormap() {}

void QBDisplay::installColormap() {}

void QBDisplay::getPaletteEntry(uint16_t, QBColor&) {}

// True reports the colour as met, while its pixel stays as the caller set it.
bool QBDisplay::allocNearestColor(QBColor&, bool) { return true; }

void QBDisplay::allocColor(QBColor&, bool) {}

void QBDisplay::freeColor(const QBColor&) {}

void QBDisplay::queryColor(QBColor&, bool) {}

// No platform of the engine draws the Appearance Manager theme, so that look falls
// back to the Macintosh one.
const QBColor* QBDisplay::getThemeColors() {
  // This query has a side effect: it rewrites the global look, so code that reads QBlookandfeel
  // afterwards sees the Macintosh value.
  if (QBlookandfeel == QB_LOOK_APPEARANCE_MANAGER) QBlookandfeel = QB_LOOK_MACINTOSH;
  return nullptr;
}

// The rectangle is left alone, because fitting it to a 1 x 1 screen would lose the stack's size
// and position.
void QBDisplay::boundRect(QBRectangle&, bool, uint16_t) {}

void QBDisplay::expose() {}

// Nobody can press a key here, but a lost memory reserve must still stop the script.
bool QBDisplay::abortKey() { return QBlowmemory; }

void QBDisplay::settleWindow(QBDrawable*) {}

void QBDisplay::finishShow(QBDrawable*) {}

void QBDisplay::syncFocus() {}

// Both references keep what the caller put in them, so they need a value before the call.
void QBDisplay::queryMouse(int16_t&, int16_t&) {}

// Without a live keyboard the answer is 0, unless setEventModifiers(true) is in force. Then a
// recorded shift and control (1 + 2) are reported as 3.
uint8_t QBDisplay::queryModifiers() { return event_modifiers_ ? QBmodifierstate : 0; }

void QBDisplay::setMouse(int16_t, int16_t) {}

bool QBDisplay::getMouseButton(uint16_t) { return false; }

bool QBDisplay::getMouseClick(uint16_t) { return false; }

void QBDisplay::flushEvents(uint16_t) {}

bool QBDisplay::getDoubleClick() { return false; }

void QBDisplay::getKeysDown(QBExecPoint& ep) { ep.clear(); }
