// The Windows screen's services: the system clipboard, which the screen's hidden window
// holds for the engine, the cursors, and, where there is a screen to make windows on,
// the cursor a window shows, window shapes and the band of a snapshot.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/display/cursors.h"
#include "core/display/globals.h"
#include "core/display/window_events.h"
#include "core/graphics/imagebuffer.h"
#include "media/image/connect.h"
#include "objects/control/control.h"
#include "objects/control/globals.h"
#include "objects/control/image_services.h"
#include "objects/dispatch/engine_services.h"
#include "objects/stack/clipboard.h"
#include "platform/win32/display/win32_display.h"
#include "platform/window_frame.h"

namespace {

// What another program puts on the system clipboard, and what it reads there.
void put_system_text(const char* text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const size_t size = strlen(text) + 1;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  ASSERT_NE(memory, nullptr);
  memcpy(GlobalLock(memory), text, size);
  GlobalUnlock(memory);
  EXPECT_NE(SetClipboardData(CF_TEXT, memory), nullptr);
  CloseClipboard();
}

std::string system_text() {
  if (!OpenClipboard(nullptr)) return "(not opened)";
  std::string text = "(none)";
  HANDLE held = GetClipboardData(CF_TEXT);
  if (const auto* bytes = held != nullptr ? static_cast<const char*>(GlobalLock(held)) : nullptr) {
    text = bytes;
    GlobalUnlock(held);
  }
  CloseClipboard();
  return text;
}

// What the user does over the band of a snapshot: posted to its window once the
// snapshot's own message loop runs.
struct BandInput {
  UINT message;
  int x, y;
};
const BandInput* band_input = nullptr;
size_t band_input_count = 0;

void CALLBACK act_on_band(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND band = FindWindowA("QBSnapshotWinClass", nullptr);
  if (band == nullptr) return;
  KillTimer(nullptr, timer);
  for (size_t i = 0; i < band_input_count; ++i) {
    const BandInput& input = band_input[i];
    if (input.message == WM_KEYDOWN) {
      PostMessageA(band, WM_KEYDOWN, static_cast<WPARAM>(input.x), 0);
    } else {
      PostMessageA(band, input.message, input.message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(input.x, input.y));
    }
  }
}

class Win32DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display_.open());
    QBscreen = &display_;
    dispatch_connect_window_events();
  }
  void TearDown() override {
    display_.close(true);
    QBscreen = nullptr;
    QBwindowevents = nullptr;
    QBclipboard.clear();
    QBfontlist.clear();
  }
  QBWin32Display display_;
};

TEST_F(Win32DisplayTest, ClipboardTextHasLineFeeds) {
  put_system_text("a\r\nb\rc");
  EXPECT_EQ(display_.getClipboardType(nullptr), QB_CLIPBOARD_TEXT);
  char* text = display_.getClipboardText(nullptr, false);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "a\nb\nc");
  engine_delete(text);
  put_system_text("");
  text = display_.getClipboardText(nullptr, false);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "");
  engine_delete(text);
}

TEST_F(Win32DisplayTest, CopiedTextReachesOtherPrograms) {
  ASSERT_TRUE(QBclipboard.putText("x\ny"_qb, nullptr));
  EXPECT_EQ(system_text(), "x\r\ny");
  // The engine reads its own text back as it holds it.
  char* text = display_.getClipboardText(nullptr, false);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "x\ny");
  engine_delete(text);
  // Another program's copy empties the engine's clipboard.
  put_system_text("other");
  EXPECT_EQ(QBclipboard.getText(), nullptr);
  EXPECT_EQ(system_text(), "other");
}

TEST_F(Win32DisplayTest, CopiedTextOutlivesTheEngine) {
  ASSERT_TRUE(QBclipboard.putText("kept"_qb, nullptr));
  display_.close(true);
  EXPECT_EQ(system_text(), "kept");
}

// A stack window of the display, or a skip: Wine makes windows only where it has a
// screen, which tools/test-windows gives these tests in a second run.
#define MAKE_WINDOW(window, rect, decorations, decorations_set)                      \
  QBDrawable* window = display_.createWindow(rect, 1, 0, decorations, decorations_set); \
  ASSERT_NE(window, nullptr);                                                          \
  if (window->handle == 0) GTEST_SKIP() << "no screen here to make windows on"

HCURSOR system_cursor(QBWin32Display& display, QBCursor cursor) {
  const QBRasterCursor* shape = display.shapeOf(cursor);
  return shape != nullptr ? reinterpret_cast<HCURSOR>(shape->system) : nullptr;
}

TEST_F(Win32DisplayTest, BuiltInCursorsAreTheSystemsStockOnes) {
  const struct {
    uint16_t id;
    LPCSTR stock;
  } cases[] = {
      {QB_CURSOR_ARROW, IDC_ARROW}, {QB_CURSOR_CROSS, IDC_CROSS}, {QB_CURSOR_HAND, IDC_ARROW},
      {QB_CURSOR_IBEAM, IDC_IBEAM}, {QB_CURSOR_WATCH, IDC_WAIT},  {QB_CURSOR_HELP, IDC_NO},
      {QB_CURSOR_BUSY_FIRST, IDC_WAIT},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(system_cursor(display_, QBcursors[c.id]), LoadCursorA(nullptr, c.stock)) << "id " << c.id;
  }
  // The hidden cursor is no pointer.
  ASSERT_NE(display_.shapeOf(QBcursors[QB_CURSOR_HIDDEN]), nullptr);
  EXPECT_EQ(system_cursor(display_, QBcursors[QB_CURSOR_HIDDEN]), nullptr);
}

TEST_F(Win32DisplayTest, ACursorMadeFromPixelsReadsBack) {
  // A 4 x 2 image: black on the left, white on the right, its last column masked out.
  QBDrawable* image = display_.createPixmap(4, 2, 0, false);
  QBDrawable* mask = display_.createPixmap(4, 2, 1, false);
  ASSERT_NE(image, nullptr);
  ASSERT_NE(mask, nullptr);
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 4; ++x) {
      display_.surfaceOf(image)->row(y)[x] = x < 2 ? 0x000000u : 0xFFFFFFu;
      display_.surfaceOf(mask)->row(y)[x] = x < 3 ? 1u : 0u;
    }
  }
  const QBCursor cursor = display_.createCursor(image, mask, 3, 2, display_.getBlack(), display_.getWhite());
  HCURSOR made = system_cursor(display_, cursor);
  ASSERT_NE(made, nullptr);
  ICONINFO info;
  ASSERT_TRUE(GetIconInfo(made, &info));
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 2u);
  EXPECT_EQ(info.yHotspot, 1u);
  // A two-colour cursor keeps both planes in one bitmap: AND above, XOR below.
  BITMAP bitmap;
  ASSERT_EQ(GetObjectA(info.hbmMask, sizeof bitmap, &bitmap), static_cast<int>(sizeof bitmap));
  ASSERT_EQ(bitmap.bmWidth, 32);
  ASSERT_EQ(bitmap.bmHeight, 64);
  uint8_t bits[64 * 4];
  ASSERT_EQ(GetBitmapBits(info.hbmMask, sizeof bits, bits), static_cast<LONG>(sizeof bits));
  EXPECT_EQ(bits[0] >> 4, 0x1);           // AND: the three opaque pixels, then the screen
  EXPECT_EQ(bits[32 * 4] >> 4, 0x2);      // XOR: black, black, white
  EXPECT_EQ(bits[2 * 4], 0xFF);           // below the image: the screen
  DeleteObject(info.hbmMask);
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  display_.freeCursor(cursor);
  EXPECT_EQ(display_.shapeOf(cursor), nullptr);
}

TEST_F(Win32DisplayTest, AWindowShowsTheCursorSetForIt) {
  MAKE_WINDOW(window, (QBRectangle{10, 10, 50, 40}), 0, false);
  auto* handle = reinterpret_cast<HWND>(window->handle);
  const LPARAM over_card = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
  for (uint16_t id : {QB_CURSOR_IBEAM, QB_CURSOR_CROSS, QB_CURSOR_HIDDEN}) {
    display_.setCursor(window, QBcursors[id]);
    SetCursor(LoadCursorA(nullptr, IDC_SIZEALL));
    EXPECT_TRUE(SendMessageA(handle, WM_SETCURSOR, reinterpret_cast<WPARAM>(handle), over_card)) << "id " << id;
    EXPECT_EQ(GetCursor(), system_cursor(display_, QBcursors[id])) << "id " << id;
  }
  display_.destroyWindow(window);
}

TEST_F(Win32DisplayTest, AWindowsFrameIsTheOneItsDecorationsChoose) {
  const struct {
    uint16_t decorations;
    bool set;
    bool caption;
  } cases[] = {
      {0, false, true},
      {0, true, false},
      {qb_decoration::kShape, true, false},
      {qb_decoration::kShape | qb_decoration::kTitle, true, true},
  };
  for (const auto& c : cases) {
    MAKE_WINDOW(window, (QBRectangle{10, 10, 50, 40}), c.decorations, c.set);
    const auto style = static_cast<DWORD>(GetWindowLongPtrA(reinterpret_cast<HWND>(window->handle), GWL_STYLE));
    EXPECT_EQ((style & WS_CAPTION) == WS_CAPTION, c.caption) << "decorations " << c.decorations << " set " << c.set;
    EXPECT_EQ((style & WS_POPUP) != 0, !c.caption) << "decorations " << c.decorations << " set " << c.set;
    // The card area lies where the stack is, with a frame or without.
    POINT card = {0, 0};
    ASSERT_TRUE(ClientToScreen(reinterpret_cast<HWND>(window->handle), &card));
    EXPECT_EQ(card.x, 10);
    EXPECT_EQ(card.y, 10);
    display_.destroyWindow(window);
  }
}

TEST_F(Win32DisplayTest, AWindowTakesItsShapesRegion) {
  MAKE_WINDOW(window, (QBRectangle{10, 10, 60, 40}), qb_decoration::kShape, true);
  auto* handle = reinterpret_cast<HWND>(window->handle);
  QBDrawable* mask = display_.createPixmap(60, 40, 1, false);
  ASSERT_NE(mask, nullptr);
  // An L: a bar across the top, a post down the left.
  for (int32_t y = 0; y < 40; ++y) {
    for (int32_t x = 0; x < 60; ++x) display_.surfaceOf(mask)->row(y)[x] = (y < 5 || x < 7) ? 1u : 0u;
  }
  display_.setWindowShape(window, display_.maskToRegion(mask));
  display_.freePixmap(mask);
  // The system's region counts from the frame's corner, the mask from the card's.
  RECT outer;
  POINT card = {0, 0};
  ASSERT_TRUE(GetWindowRect(handle, &outer));
  ASSERT_TRUE(ClientToScreen(handle, &card));
  const LONG dx = card.x - outer.left;
  const LONG dy = card.y - outer.top;
  HRGN got = CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(GetWindowRgn(handle, got), COMPLEXREGION);
  RECT box;
  GetRgnBox(got, &box);
  EXPECT_EQ(box.left, dx);
  EXPECT_EQ(box.top, dy);
  EXPECT_EQ(box.right, dx + 60);
  EXPECT_EQ(box.bottom, dy + 40);
  const struct {
    int x, y;
    bool inside;
  } points[] = {{0, 0, true}, {59, 4, true}, {6, 39, true}, {7, 5, false}, {59, 39, false}, {30, 20, false}};
  for (const auto& p : points) {
    EXPECT_EQ(PtInRegion(got, dx + p.x, dy + p.y) != FALSE, p.inside) << p.x << "," << p.y;
  }
  // No shape: the window is its rectangle again.
  display_.setWindowShape(window, QBRegion::none);
  EXPECT_EQ(GetWindowRgn(handle, got), ERROR);
  DeleteObject(got);
  display_.destroyWindow(window);
}

uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<uint32_t>(p[3]) << 24);
}

TEST_F(Win32DisplayTest, AnotherProgramsBitmapPastesAsABmpFile) {
  // Two pixels, red and blue, bottom row first, as another program puts them.
  uint8_t dib[40 + 8] = {};
  dib[0] = 40;
  dib[4] = 2;
  dib[8] = 1;
  dib[12] = 1;
  dib[14] = 32;
  dib[40 + 2] = 0xFF;
  dib[40 + 4] = 0xFF;
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof dib);
  ASSERT_NE(memory, nullptr);
  memcpy(GlobalLock(memory), dib, sizeof dib);
  GlobalUnlock(memory);
  EXPECT_NE(SetClipboardData(CF_DIB, memory), nullptr);
  CloseClipboard();
  EXPECT_EQ(display_.getClipboardType(nullptr), QB_CLIPBOARD_IMAGE);
  uint32_t length = 0;
  char* file = display_.getClipboardImage(nullptr, false, length);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(length, 14u + sizeof dib);
  const auto* bytes = reinterpret_cast<const uint8_t*>(file);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(le32(bytes + 2), length);
  EXPECT_EQ(le32(bytes + 10), 54u);
  EXPECT_EQ(memcmp(bytes + 14, dib, sizeof dib), 0);
  // The engine reads the file as the picture it holds.
  media_connect_image_services();
  QBControl* image = QBimageservices->newImage(nullptr);
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(QBimageservices->importBytes(image, bytes, length, nullptr, 0));
  QBImageBuffer* pixels = QBimageservices->copyPixels(image);
  ASSERT_NE(pixels, nullptr);
  ASSERT_EQ(pixels->width, 2);
  uint32_t words[2];
  memcpy(words, pixels->data, sizeof words);
  EXPECT_EQ(words[0] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(words[1] & 0xFFFFFF, 0x0000FFu);
  imagebuffer_destroy(pixels);
  delete image;
  engine_delete(file);
}

TEST_F(Win32DisplayTest, ACopiedImageReachesOtherProgramsAsABitmap) {
  media_connect_image_services();
  QBControl* image = QBimageservices->newImage(nullptr);
  ASSERT_NE(image, nullptr);
  // Three pixels in a row: red, green, blue.
  QBImageBuffer* made = imagebuffer_create(32, 3, 1, true, 0);
  ASSERT_NE(made, nullptr);
  const uint32_t words[3] = {0xFF0000, 0x00FF00, 0x0000FF};
  memcpy(made->data, words, sizeof words);
  ASSERT_TRUE(QBimageservices->takePixels(image, *made));
  imagebuffer_destroy(made);
  ASSERT_TRUE(QBclipboard.putImage(image));
  EXPECT_EQ(system_text(), "(none)");
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE held = GetClipboardData(CF_DIB);
  ASSERT_NE(held, nullptr);
  ASSERT_GE(GlobalSize(held), 40u + 12u);
  const auto* dib = static_cast<const uint8_t*>(GlobalLock(held));
  EXPECT_EQ(le32(dib), 40u);
  EXPECT_EQ(le32(dib + 4), 3u);
  EXPECT_EQ(le32(dib + 8), 1u);
  EXPECT_EQ(dib[14], 32);
  EXPECT_EQ(le32(dib + 40), 0xFF0000u);
  EXPECT_EQ(le32(dib + 44), 0x00FF00u);
  EXPECT_EQ(le32(dib + 48), 0x0000FFu);
  GlobalUnlock(held);
  CloseClipboard();
  // The engine pastes its own image as it holds it, not through the bitmap.
  uint32_t length = 0;
  char* file = display_.getClipboardImage(nullptr, false, length);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(memcmp(file, "\x89PNG", 4), 0);
  engine_delete(file);
}

TEST_F(Win32DisplayTest, TheBandOfASnapshotChoosesItsArea) {
  // A red stack window at 100, 100 on the engine's screen.
  MAKE_WINDOW(window, (QBRectangle{100, 100, 60, 40}), qb_decoration::kShape, true);
  QBSurface* surface = display_.surfaceOf(window);
  for (int32_t y = 0; y < surface->height; ++y) {
    for (int32_t x = 0; x < surface->width; ++x) surface->row(y)[x] = 0xFF0000;
  }
  display_.showWindow(window, true);
  surface->rect = QBRectangle{100, 100, 60, 40};
  const BandInput drag[] = {{WM_LBUTTONDOWN, 130, 125}, {WM_MOUSEMOVE, 120, 115}, {WM_MOUSEMOVE, 110, 110},
                            {WM_LBUTTONUP, 110, 110}};
  const BandInput click[] = {{WM_LBUTTONDOWN, 120, 120}, {WM_LBUTTONUP, 122, 122}};
  const BandInput escape[] = {{WM_LBUTTONDOWN, 120, 120}, {WM_MOUSEMOVE, 150, 150}, {WM_KEYDOWN, VK_ESCAPE, 0}};
  const struct {
    const char* what;
    const BandInput* input;
    size_t count;
    bool taken;
    uint16_t width, height;
  } cases[] = {
      {"a band dragged up and left", drag, 4, true, 20, 15},
      {"a click takes the window under it", click, 2, true, 60, 40},
      {"escape", escape, 3, false, 0, 0},
  };
  for (const auto& c : cases) {
    band_input = c.input;
    band_input_count = c.count;
    ASSERT_NE(SetTimer(nullptr, 0, 10, act_on_band), 0u);
    QBImageBuffer* image = display_.snapshot(QBRectangle{-1, -1, 0, 0}, 0, nullptr, nullptr);
    EXPECT_EQ(FindWindowA("QBSnapshotWinClass", nullptr), nullptr) << c.what;
    if (!c.taken) {
      EXPECT_EQ(image, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(image, nullptr) << c.what;
    EXPECT_EQ(image->width, c.width) << c.what;
    EXPECT_EQ(image->height, c.height) << c.what;
    uint32_t first;
    memcpy(&first, image->data, sizeof first);
    EXPECT_EQ(first & 0xFFFFFF, 0xFF0000u) << c.what;
    display_.destroyImage(image);
  }
  display_.destroyWindow(window);
}

}  // namespace
