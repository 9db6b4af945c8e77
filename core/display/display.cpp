/*
 * Supplies the base display and drawing context with defaults for running without a screen:
 * drawing does nothing, and screen measurements are 1. Windows and pixmaps are represented by two
 * static drawables shared by all callers, so destroying one only clears the caller's handle. The
 * display's destructor is the exception with real work, releasing the colour table blocks. The two
 * free functions at the end handle the abort key, one by asking the current screen and the other
 * by deciding whether a typed key takes effect at once.
 */
#include "core/display/display.h"

#include "core/display/font.h"
#include "core/display/globals.h"
#include "core/display/window_events.h"
#include "core/values/execpoint.h"

// Every window made by the base class is this same object, so comparing handles cannot tell two of
// them apart.
QBDrawable QBDisplay::headless_window_(QB_DRAWABLE_WINDOW, 1);
QBDrawable QBDisplay::headless_pixmap_(QB_DRAWABLE_PIXMAP, 1);

QBDrawContext::~QBDrawContext() = default;

bool QBDrawContext::cardBorders() { return true; }

void QBDrawContext::beginCard(const QBRectangle&) {}

void QBDrawContext::endCard() {}

void QBDrawContext::setClip(const QBRectangle&) {}

void QBDrawContext::clearClip() {}

uint16_t QBDrawContext::getDepth() { return 1; }

// The width is 1 for any text, even an empty one, so layout code cannot rely on it growing with
// the length.
uint32_t QBDrawContext::textWidth(QBFontMetrics*, const char*, uint32_t) { return 1; }

void QBDrawContext::setFont(const char*, uint16_t, uint16_t, QBFontMetrics*) {}

void QBDrawContext::setForeground(const QBColor&) {}

void QBDrawContext::setBackground(const QBColor&) {}

void QBDrawContext::setDashes(uint16_t, const uint8_t*, uint16_t) {}

void QBDrawContext::setFillStyle(uint16_t, QBDrawable*, int16_t, int16_t) {}

void QBDrawContext::setLineAttributes(uint16_t, uint16_t, uint16_t, uint16_t) {}

void QBDrawContext::drawLine(int16_t, int16_t, int16_t, int16_t) {}

void QBDrawContext::drawLines(const QBPoint*, uint16_t) {}

void QBDrawContext::drawSegments(const QBSegment*, uint16_t) {}

void QBDrawContext::drawString(int16_t, int16_t, const char*, uint32_t, QBFontMetrics*, bool) {}

void QBDrawContext::drawRect(const QBRectangle&) {}

void QBDrawContext::fillRect(const QBRectangle&) {}

void QBDrawContext::fillRects(const QBRectangle*, uint16_t) {}

void QBDrawContext::fillPolygon(const QBPoint*, uint16_t) {}

void QBDrawContext::drawRoundRect(const QBRectangle&, uint16_t) {}

void QBDrawContext::fillRoundRect(const QBRectangle&, uint16_t) {}

void QBDrawContext::drawArc(const QBRectangle&, int32_t, int32_t) {}

void QBDrawContext::fillArc(const QBRectangle&, int32_t, int32_t) {}

void QBDrawContext::copyPixmap(QBDrawable*, QBDrawable*, int16_t, int16_t, uint16_t, uint16_t, int16_t, int16_t,
                               uint16_t) {}

void QBDrawContext::drawEPS(const QBEPSDrawing&) {}

void QBDrawContext::drawPict(const uint8_t*, uint32_t, const QBRectangle&) {}

QBDisplay::~QBDisplay() {
  // The size only has meaning while the names array exists. Each name is freed before the array
  // that points to it.
  if (colormap_names_ != nullptr) {
    for (uint16_t i = 0; i < colormap_size_; ++i) engine_delete(colormap_names_[i]);
  }
  engine_delete(colormap_names_);
  engine_delete(colormap_colors_);
  engine_delete(cell_use_);
}

void QBDisplay::setStatus(const char*) {}

// Reports success without recording the drawable, so callers carry on into drawing calls that do
// nothing.
bool QBDisplay::setDrawable(QBDrawable*, bool) { return true; }

void QBDisplay::endDraw() {}

// The shared pixmap, whatever setDrawable was last given.
QBDrawable* QBDisplay::getDrawable() { return &headless_pixmap_; }

bool QBDisplay::open() { return true; }

bool QBDisplay::close(bool) { return true; }

// An empty text, not null, so the result can be read without a check.
const char* QBDisplay::getDisplayName() { return ""; }

void QBDisplay::resetCursors() {}

void QBDisplay::setCursor(QBDrawable*, QBCursor) {}

void QBDisplay::grabPointer(QBDrawable*) {}

void QBDisplay::ungrabPointer() {}

uint16_t QBDisplay::getWidth() { return 1; }

uint16_t QBDisplay::getHeight() { return 1; }

uint16_t QBDisplay::getWidthMM() { return 1; }

uint16_t QBDisplay::getHeightMM() { return 1; }

uint16_t QBDisplay::getMaxPoints() { return 1; }

uint16_t QBDisplay::getVisualClass() { return 1; }

QBDrawable* QBDisplay::createWindow(const QBRectangle&, uint16_t, uint16_t, uint16_t, bool) { return &headless_window_; }

void QBDisplay::setWindowGeometry(QBDrawable*, const QBRectangle&) {}

bool QBDisplay::hasUserInterface() { return false; }

void QBDisplay::showWindow(QBDrawable*, bool) {}

void QBDisplay::hideWindow(QBDrawable*) {}

// Nothing was made, but the caller's handle must not outlive the window.
void QBDisplay::destroyWindow(QBDrawable*& window) { window = nullptr; }

void QBDisplay::raiseWindow(QBDrawable*) {}

void QBDisplay::iconifyWindow(QBDrawable*) {}

void QBDisplay::uniconifyWindow(QBDrawable*) {}

void QBDisplay::setTitle(QBDrawable*, const char*) {}

void QBDisplay::setWindowColormap(QBDrawable*) {}

void QBDisplay::flush() {}

void QBDisplay::sync() {}

void QBDisplay::beep() {}

void QBDisplay::setInputFocus(QBDrawable*) {}

// The shared pixmap has static storage and must not be deleted; clearing the handle through the
// reference is all there is to do.
void QBDisplay::freePixmap(QBDrawable*& pixmap) { pixmap = nullptr; }

QBDrawable* QBDisplay::createPixmap(uint16_t, uint16_t, uint16_t, bool) { return &headless_pixmap_; }

QBDrawable* QBDisplay::createStipple(uint16_t, uint16_t, const uint32_t*) { return &headless_pixmap_; }

void QBDisplay::scaleImagePixmaps(QBDrawable*, QBDrawable*, uint16_t, uint16_t, const QBRectangle&) {}

// The rectangle is not written, so it still holds what the caller put there even though the result
// is true.
bool QBDisplay::getWindowGeometry(QBDrawable*, QBRectangle&) { return true; }

bool QBDisplay::getPixmapGeometry(QBDrawable*, uint16_t& width, uint16_t& height, uint16_t& depth) {
  // Fixed answers that do not depend on the size or depth createPixmap was asked for.
  width = 32;
  height = 32;
  depth = 8;
  return true;
}

// A separate object for each call; the display keeps no reference to it, so its release falls to
// whoever receives it.
QBFontMetrics* QBDisplay::createFont(const char*, uint16_t, uint16_t, bool) { return new QBFontMetrics; }

// Emptied, not left alone, so that an earlier value is not taken for a list of fonts.
void QBDisplay::fontNames(QBExecPoint& ep) { ep.clear(); }

void QBDisplay::fontSizes(const char*, QBExecPoint& ep) { ep.clear(); }

void QBDisplay::fontStyles(const char*, QBExecPoint& ep) { ep.clear(); }

QBRegion QBDisplay::maskToRegion(QBDrawable*) { return QBRegion::none; }

void QBDisplay::setWindowShape(QBDrawable*, QBRegion region) {
  // The call takes the region over: with no window to shape, it is destroyed here, and the caller
  // must not use it afterwards.
  if (region != QBRegion::none) destroyRegion(region);
}

// Without a screen there is no key to ask about, and the answer is false.
bool util_user_interrupted() { return QBscreen != nullptr && QBscreen->abortKey(); }

bool util_abort_key_typed() {
  // The abort goes ahead at once only when interrupts are allowed and the window events, if there
  // are any, agree. Otherwise the key press is kept in QBinterrupted and the caller gets false.
  if (QBallowinterrupts && (QBwindowevents == nullptr || QBwindowevents->canAbort())) return true;
  QBinterrupted = true;
  return false;
}
