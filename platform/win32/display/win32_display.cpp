/*
 * Puts the raster display on Win32: stack windows, input, cursors, snapshots and the system
 * clipboard. The base class draws into a QBSurface in memory, the overrides here invalidate the
 * matching HWND, and WM_PAINT copies the pixels to it. Window messages go through w32_window_proc
 * into handleMessage and leave as calls on QBwindowevents. Input that comes while the engine waits
 * without dispatching is stored in held_ and replayed by the next dispatching pumpEvents. The
 * hidden window takes wake-ups and clipboard requests, and open() has to succeed before windows,
 * waits or the clipboard work.
 */
#include "platform/win32/display/win32_display.h"

#include <windowsx.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

#include "core/base/memory.h"
#include "core/graphics/imagebuffer.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/display/modifiers.h"
#include "core/display/window_events.h"
#include "core/engine/event_wait.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "platform/check_timer.h"
#include "platform/clipboard_dib.h"
#include "platform/clipboard_text.h"
#include "platform/default_palette.h"
#include "platform/raster/screen.h"
#include "platform/raster/snapshot_band.h"
#include "platform/raster/surface.h"
#include "platform/raster/system_cursor.h"
#include "platform/window_frame.h"

namespace {

constexpr const char* kWindowClass = "QBWinClass";
constexpr const char* kPopupClass = "QBPopupWinClass";
constexpr const char* kHiddenTitle = "QBdummy";
constexpr const char* kSnapshotClass = "QBSnapshotWinClass";
// Window modes above this one are menus and tooltips: pop-up windows.
constexpr uint16_t kLastDocumentMode = 5;
// The extra bytes of a stack window: the owner window, then the surface it shows.
constexpr int kOwnerSlot = 0;
// The second slot starts one pointer-sized value in: offset 8 in a 64-bit build, where
// kWindowBytes is 16, and offset 4 in a 32-bit one, where it is 8.
constexpr int kSurfaceSlot = static_cast<int>(sizeof(LONG_PTR));
constexpr int kWindowBytes = 2 * static_cast<int>(sizeof(LONG_PTR));
// The message that wakes a waiting event loop.
constexpr UINT kWakeMessage = WM_USER;
// About 24.8 days. It stays below INFINITE (0xFFFFFFFF), so even the longest wait ends by itself.
constexpr UINT kMaxWaitMilliseconds = 0x7FFFFFFF;

// The one open display: the window procedure and the engine's wait hooks reach it.
QBWin32Display* open_display = nullptr;
// Its hidden window, for the waker, which any thread may call.
std::atomic<HWND> hidden_window{nullptr};

// CreateWindowExA sends messages before it returns, and open() makes the hidden window before it
// sets open_display, so messages can come with no display to take them. They get the system's
// default handling.
LRESULT CALLBACK w32_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (open_display == nullptr) return DefWindowProcA(window, message, wparam, lparam);
  return open_display->handleMessage(window, message, wparam, lparam);
}

// The same routing for the snapshot window, whose class has its own procedure so that band
// messages bypass handleMessage.
LRESULT CALLBACK w32_band_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (open_display == nullptr) return DefWindowProcA(window, message, wparam, lparam);
  return open_display->bandMessage(window, message, wparam, lparam);
}

// A class that is already registered counts as success, so a display can be opened again after an
// earlier one was closed. The class cursor is what DefWindowProcA shows when showCursor has
// nothing to show.
bool register_class(const char* name, UINT style, WNDPROC procedure = w32_window_proc, LPCSTR cursor = IDC_ARROW) {
  WNDCLASSA described;
  memset(&described, 0, sizeof described);
  described.style = style;
  described.lpfnWndProc = procedure;
  // The system fills these extra bytes with zeros, so a window whose surface slot was not written
  // yet reads as having no surface.
  described.cbWndExtra = kWindowBytes;
  described.hInstance = GetModuleHandleA(nullptr);
  described.hCursor = LoadCursorA(nullptr, cursor);
  described.lpszClassName = name;
  return RegisterClassA(&described) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Installed as QBeventwait by open(). Without an open display it returns false at once and does
// not wait.
bool wait_for_events(double seconds, bool dispatch) {
  return open_display != nullptr && open_display->pumpEvents(seconds, dispatch);
}

// The posted message counts as input, so it ends the MsgWaitForMultipleObjects in pumpEvents; its
// handler has nothing left to do. The handle is loaded once, so the test and the post see the same
// value even when close() stores null in between.
void wake_event_loop() {
  HWND hidden = hidden_window.load();
  if (hidden != nullptr) PostMessageA(hidden, kWakeMessage, 0, 0);
}

// The right button is the default, so every message that is not a left or middle one comes out as
// 3. Callers test is_button first.
uint16_t engine_button(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: return 1;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK: return 2;
    default: return 3;
  }
}

// The window classes have CS_DBLCLKS, so the second press of a quick pair comes as a DBLCLK
// message in place of a DOWN. Code that wants any press has to ask is_double too, as button()
// does.
bool is_press(UINT message) {
  return message == WM_LBUTTONDOWN || message == WM_MBUTTONDOWN || message == WM_RBUTTONDOWN;
}

bool is_double(UINT message) {
  return message == WM_LBUTTONDBLCLK || message == WM_MBUTTONDBLCLK || message == WM_RBUTTONDBLCLK;
}

// The range holds nine messages, down, up and double for the left, right and middle button.
// WM_MOUSEMOVE lies just below it and the wheel just above.
bool is_button(UINT message) { return message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK; }

bool is_key(UINT message) { return message >= WM_KEYDOWN && message <= WM_SYSCHAR; }

// The client area's place on the screen and its size.
bool client_rect(HWND window, QBRectangle& rect) {
  RECT client;
  if (!GetClientRect(window, &client)) return false;
  POINT corner = {0, 0};
  ClientToScreen(window, &corner);
  // QBRectangle has 16-bit fields. Clamping makes a corner at 40000 read as 32767, where a plain
  // cast would wrap it to a negative place.
  rect.x = static_cast<int16_t>(std::clamp<LONG>(corner.x, INT16_MIN, INT16_MAX));
  rect.y = static_cast<int16_t>(std::clamp<LONG>(corner.y, INT16_MIN, INT16_MAX));
  // A minimised window has an empty client area, so zero is a possible size here; followWindow
  // deals with it.
  rect.width = static_cast<uint16_t>(std::clamp<LONG>(client.right - client.left, 0, UINT16_MAX));
  rect.height = static_cast<uint16_t>(std::clamp<LONG>(client.bottom - client.top, 0, UINT16_MAX));
  return true;
}

// The outer rectangle of a window whose card area is the rectangle.
RECT outer_rect(const QBRectangle& rect, DWORD style, DWORD extended) {
  RECT outer = {rect.x, rect.y, rect.x + static_cast<LONG>(rect.width), rect.y + static_cast<LONG>(rect.height)};
  // FALSE says that the window has no menu bar to leave room for.
  AdjustWindowRectEx(&outer, style, FALSE, extended);
  return outer;
}

// The same from the frame the window has now, which the system may draw otherwise
// than its styles say.
RECT outer_rect(HWND window, const QBRectangle& rect) {
  RECT outer;
  RECT client;
  POINT corner = {0, 0};
  // When the window cannot be measured, the frame is worked out from its current styles instead.
  if (!GetWindowRect(window, &outer) || !GetClientRect(window, &client) || !ClientToScreen(window, &corner)) {
    return outer_rect(rect, static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE)),
                      static_cast<DWORD>(GetWindowLongPtrA(window, GWL_EXSTYLE)));
  }
  // The frame is as thick as the gap between the outer rectangle and the client area on each side.
  // With the outer corner at 100, 100 and the client corner at 108, 131, left is 8 and top is 31.
  // With 8 more at the right and bottom, a card area of 400 by 300 at 200, 200 gives the outer
  // rectangle 192, 169, 608, 508.
  const LONG left = corner.x - outer.left;
  const LONG top = corner.y - outer.top;
  const LONG right = outer.right - (corner.x + client.right);
  const LONG bottom = outer.bottom - (corner.y + client.bottom);
  return RECT{rect.x - left, rect.y - top, rect.x + static_cast<LONG>(rect.width) + right,
              rect.y + static_cast<LONG>(rect.height) + bottom};
}

// Gives the kind under which held_ looks events up when it takes clicks or flushes. A key message
// and its Alt form share a kind, and so do moving and leaving; button messages are sorted out in
// the default case.
QBHeldKind held_kind(UINT message) {
  switch (message) {
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE: return QBHeldKind::move;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: return QBHeldKind::key_down;
    case WM_CHAR:
    case WM_SYSCHAR: return QBHeldKind::character;
    case WM_KEYUP:
    case WM_SYSKEYUP: return QBHeldKind::key_up;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: return QBHeldKind::focus;
    default:
      if (is_double(message)) return QBHeldKind::button_double;
      return is_press(message) ? QBHeldKind::button_down : QBHeldKind::button_up;
  }
}

// These cursors are shared ones of the system and must not be destroyed, which is why shapes that
// use them keep system_owned false. A null result for none makes SetCursor show no pointer.
HCURSOR stock_cursor(QBStockCursor stock) {
  LPCSTR name = nullptr;
  switch (stock) {
    case QBStockCursor::none: return nullptr;
    case QBStockCursor::arrow: name = IDC_ARROW; break;
    case QBStockCursor::wait: name = IDC_WAIT; break;
    case QBStockCursor::cross: name = IDC_CROSS; break;
    case QBStockCursor::ibeam: name = IDC_IBEAM; break;
    case QBStockCursor::no: name = IDC_NO; break;
  }
  return LoadCursorA(nullptr, name);
}

// The system's region of the rectangles moved by dx, dy; null when it cannot be made.
// The rectangles go to the system a block at a time.
HRGN system_region(const QBRasterRegion& shape, LONG dx, LONG dy) {
  constexpr uint32_t kBlock = 2000;
  HRGN result = CreateRectRgn(0, 0, 0, 0);
  if (result == nullptr) return nullptr;
  // One buffer, sized for a full block, serves all the blocks in turn.
  const size_t bytes = sizeof(RGNDATAHEADER) + sizeof(RECT) * kBlock;
  auto* data = static_cast<RGNDATA*>(engine_malloc(bytes));
  if (data == nullptr) {
    DeleteObject(result);
    return nullptr;
  }
  bool made = true;
  // A shape of 4500 rectangles goes over as blocks of 2000, 2000 and 500. An empty shape skips the
  // loop and yields the empty region, which is not the same as null: null means failure.
  for (uint32_t first = 0; made && first < shape.count; first += kBlock) {
    const uint32_t count = std::min(kBlock, shape.count - first);
    memset(&data->rdh, 0, sizeof data->rdh);
    data->rdh.dwSize = sizeof data->rdh;
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = count;
    data->rdh.nRgnSize = static_cast<DWORD>(sizeof(RECT) * count);
    auto* rects = reinterpret_cast<RECT*>(data->Buffer);
    // The bounds start inside out, so the first rectangle sets all four sides.
    RECT bounds = {LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
    for (uint32_t i = 0; i < count; ++i) {
      const QBRectangle& from = shape.rects[first + i];
      rects[i] = RECT{from.x + dx, from.y + dy, from.x + dx + from.width, from.y + dy + from.height};
      bounds.left = std::min(bounds.left, rects[i].left);
      bounds.top = std::min(bounds.top, rects[i].top);
      bounds.right = std::max(bounds.right, rects[i].right);
      bounds.bottom = std::max(bounds.bottom, rects[i].bottom);
    }
    data->rdh.rcBound = bounds;
    // The size passed covers the rectangles in use: for a last block of 500 it leaves out the room
    // of the other 1500.
    HRGN block = ExtCreateRegion(nullptr, static_cast<DWORD>(bytes - sizeof(RECT) * (kBlock - count)), data);
    // The union lets rectangles overlap or repeat without harm. CombineRgn copies the block's area
    // into the result, so the block is deleted whether or not this worked, and a failure ends the
    // loop through made.
    made = block != nullptr && CombineRgn(result, result, block, RGN_OR) != ERROR;
    if (block != nullptr) DeleteObject(block);
  }
  engine_delete(data);
  if (!made) {
    DeleteObject(result);
    return nullptr;
  }
  return result;
}

}  // namespace

QBWin32Display::~QBWin32Display() {
  // Inside a destructor this call reaches the class's own close(), so the hidden window, the hooks
  // and the palette go while the base display is still whole.
  if (open_display == this) close(true);
  // The shapes go with the base display; the cursors made for them go now.
  for (QBRasterCursor* shape = cursorList(); shape != nullptr; shape = shape->next) {
    // Cursors from CreateCursor belong to the shape and have to be destroyed; the stock ones stay
    // with the system. Clearing both fields leaves no dead handle in the list for the base's
    // clean-up to find.
    if (shape->system_owned) DestroyCursor(reinterpret_cast<HCURSOR>(shape->system));
    shape->system = 0;
    shape->system_owned = false;
  }
}

// Sets up the Win32 side only while no display is open; otherwise the call goes straight to the
// base. The display and its hooks are published after the last step that can fail, so a failed
// open leaves no global pointing at it.
bool QBWin32Display::open() {
  if (open_display == nullptr) {
    if (!register_class(kWindowClass, CS_DBLCLKS) || !register_class(kPopupClass, CS_DBLCLKS) ||
        !register_class(kSnapshotClass, 0, w32_band_proc, IDC_CROSS)) {
      return false;
    }
    // A child of HWND_MESSAGE is a message-only window: it is not shown, but it can be posted to
    // and can own the clipboard.
    hidden_ = CreateWindowExA(0, kWindowClass, kHiddenTitle, WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    if (hidden_ == nullptr) return false;
    if (!QBRasterDisplay::open()) {
      DestroyWindow(hidden_);
      hidden_ = nullptr;
      return false;
    }
    open_display = this;
    hidden_window.store(hidden_);
    makePalette();
    // Double clicks are as quick as the user set them up in the system.
    QBdoubletime = static_cast<uint16_t>(std::min<UINT>(GetDoubleClickTime(), UINT16_MAX));
    // From here on the engine's waits run pumpEvents, and pending work can wake them from another
    // thread through the hidden window.
    QBeventwait = wait_for_events;
    QBpending.setWaker(wake_event_loop);
    return true;
  }
  return QBRasterDisplay::open();
}

// Takes down what open() set up if this is the open display, then closes the base in either case.
// The hooks and the waker's handle go first, so that no new wait or wake aims at a window about to
// disappear.
bool QBWin32Display::close(bool final_close) {
  if (open_display == this) {
    QBeventwait = nullptr;
    QBpending.setWaker(nullptr);
    hidden_window.store(nullptr);
    // open_display and hidden_ are still set here on purpose. If the window owns the clipboard
    // with data only promised, DestroyWindow sends WM_RENDERALLFORMATS, and that has to reach
    // hiddenMessage for the copied text or image to outlive the engine.
    if (hidden_ != nullptr) DestroyWindow(hidden_);
    hidden_ = nullptr;
    if (palette_ != nullptr) DeleteObject(palette_);
    palette_ = nullptr;
    open_display = nullptr;
  }
  return QBRasterDisplay::close(final_close);
}

// The width of the primary screen. GetSystemMetrics returns 0 when it fails, and the clamp turns
// that into 1, so callers do not get an empty screen.
uint16_t QBWin32Display::getWidth() {
  return static_cast<uint16_t>(std::clamp(GetSystemMetrics(SM_CXSCREEN), 1, static_cast<int>(UINT16_MAX)));
}

uint16_t QBWin32Display::getHeight() {
  return static_cast<uint16_t>(std::clamp(GetSystemMetrics(SM_CYSCREEN), 1, static_cast<int>(UINT16_MAX)));
}

// Mode 5 itself gets the whole screen here, while createWindow tests for modes above 5 and so
// still gives it the document window class. When the work area cannot be read, the whole screen
// stands in for it.
QBRectangle QBWin32Display::usableArea(uint16_t mode) {
  RECT work;
  // Modal windows, menus and tooltips may use the whole screen.
  if (mode >= kLastDocumentMode || !SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) {
    return QBRectangle{0, 0, getWidth(), getHeight()};
  }
  return QBRectangle{static_cast<int16_t>(std::clamp<LONG>(work.left, INT16_MIN, INT16_MAX)),
                     static_cast<int16_t>(std::clamp<LONG>(work.top, INT16_MIN, INT16_MAX)),
                     static_cast<uint16_t>(std::clamp<LONG>(work.right - work.left, 1, UINT16_MAX)),
                     static_cast<uint16_t>(std::clamp<LONG>(work.bottom - work.top, 1, UINT16_MAX))};
}

// A handle can outlive its window, as in a held-back event, so IsWindow is asked before the slot
// is read. Null also comes back for windows that have no surface yet or have given theirs up.
QBSurface* QBWin32Display::surfaceOfWindow(HWND window) {
  if (window == nullptr || !IsWindow(window)) return nullptr;
  return reinterpret_cast<QBSurface*>(GetWindowLongPtrA(window, kSurfaceSlot));
}

// The link has to hold both ways: the drawable names a window and that window's slot names the
// same drawable. Pixmaps, windows the system could not make and handles since reused for something
// else give null, and callers then leave out the Win32 part.
HWND QBWin32Display::windowOf(QBDrawable* drawable) {
  if (drawable == nullptr || drawable->kind != QB_DRAWABLE_WINDOW) return nullptr;
  auto* window = reinterpret_cast<HWND>(drawable->handle);
  return surfaceOfWindow(window) == drawable ? window : nullptr;
}

// Windows.

QBDrawable* QBWin32Display::createWindow(const QBRectangle& rect, uint16_t mode, uint16_t style,
                                         uint16_t decorations, bool decorations_set) {
  // The base makes the surface first, since the window needs it for its slot. A drawable without a
  // surface is returned as it is, with no system window.
  QBDrawable* made = QBRasterDisplay::createWindow(rect, mode, style, decorations, decorations_set);
  QBSurface* surface = surfaceOf(made);
  if (surface == nullptr) return made;
  // Stacks are resizable unless they say otherwise, which the display is not told.
  const QBWindowStyle frame = w32_window_style(mode, decorations, decorations_set, true);
  const RECT outer = outer_rect(rect, frame.style, frame.extended);
  HWND window = CreateWindowExA(frame.extended, mode > kLastDocumentMode ? kPopupClass : kWindowClass, "",
                                frame.style, outer.left, outer.top, outer.right - outer.left,
                                outer.bottom - outer.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (window == nullptr) {
    // The window keeps its surface: drawing goes on, nobody sees it.
    surface->handle = 0;
    return made;
  }
  // sizeLimits reads the mode back from here when the system asks how large the window may get.
  SetWindowLongPtrA(window, GWLP_USERDATA, mode);
  SetWindowLongPtrA(window, kOwnerSlot, 0);
  // The slot is filled after CreateWindowExA has returned, so the messages sent during creation
  // found no surface and went to DefWindowProcA.
  SetWindowLongPtrA(window, kSurfaceSlot, reinterpret_cast<LONG_PTR>(surface));
  surface->handle = reinterpret_cast<uintptr_t>(window);
  // The card area lies where the stack is, whatever frame the system gave it.
  const RECT placed = outer_rect(window, rect);
  // MoveWindow sends WM_MOVE and WM_SIZE before it returns. While moving_ is set, handleMessage
  // ignores them, so the engine is not told of a move it asked for itself.
  moving_ = true;
  MoveWindow(window, placed.left, placed.top, placed.right - placed.left, placed.bottom - placed.top, FALSE);
  moving_ = false;
  return made;
}

// The rectangle is the card area; the frame is measured from the live window and added around it.
// As in createWindow, moving_ keeps the resulting messages from running followWindow.
void QBWin32Display::setWindowGeometry(QBDrawable* window, const QBRectangle& rect) {
  QBRasterDisplay::setWindowGeometry(window, rect);
  HWND handle = windowOf(window);
  if (handle == nullptr) return;
  const RECT outer = outer_rect(handle, rect);
  moving_ = true;
  MoveWindow(handle, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top, TRUE);
  moving_ = false;
}

void QBWin32Display::showWindow(QBDrawable* window, bool no_activate) {
  QBRasterDisplay::showWindow(window, no_activate);
  if (HWND handle = windowOf(window)) {
    // SW_SHOWNA shows the window without activating it, so the focus stays where it is; SW_SHOW
    // activates it.
    ShowWindow(handle, no_activate ? SW_SHOWNA : SW_SHOW);
    // What the surface holds is shown once the window is on the screen.
    InvalidateRect(handle, nullptr, FALSE);
  }
}

void QBWin32Display::hideWindow(QBDrawable* window) {
  QBRasterDisplay::hideWindow(window);
  if (HWND handle = windowOf(window)) ShowWindow(handle, SW_HIDE);
}

// The system window goes before the base call, because windowOf needs the drawable and its handle
// while they still exist.
void QBWin32Display::destroyWindow(QBDrawable*& window) {
  if (HWND handle = windowOf(window)) {
    // The window forgets its surface first: messages of its end reach nobody.
    SetWindowLongPtrA(handle, kSurfaceSlot, 0);
    // A grab left on a destroyed window would stop button() from capturing the pointer for any
    // other window, since it does so only while grabbed_ is null.
    if (grabbed_ == handle) grabbed_ = nullptr;
    if (tracked_ == handle) tracked_ = nullptr;
    DestroyWindow(handle);
  }
  QBRasterDisplay::destroyWindow(window);
}

void QBWin32Display::raiseWindow(QBDrawable* window) {
  QBRasterDisplay::raiseWindow(window);
  // The zeros for place and size are ignored because of the two flags; only the stacking order
  // changes.
  if (HWND handle = windowOf(window)) SetWindowPos(handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// moving_ is not set here, so the WM_SIZE this causes runs through handleMessage, which marks the
// surface iconic and reports it just as when the user minimises the window. Restoring works the
// same way.
void QBWin32Display::iconifyWindow(QBDrawable* window) {
  QBRasterDisplay::iconifyWindow(window);
  if (HWND handle = windowOf(window)) ShowWindow(handle, SW_MINIMIZE);
}

void QBWin32Display::uniconifyWindow(QBDrawable* window) {
  QBRasterDisplay::uniconifyWindow(window);
  if (HWND handle = windowOf(window)) ShowWindow(handle, SW_RESTORE);
}

void QBWin32Display::setTitle(QBDrawable* window, const char* title) {
  QBRasterDisplay::setTitle(window, title);
  if (HWND handle = windowOf(window)) SetWindowTextA(handle, title != nullptr ? title : "");
}

void QBWin32Display::setInputFocus(QBDrawable* window) {
  // SetFocus sends the focus messages before it returns. Whether the engine hears of them now or
  // at a later replay depends on dispatching_ at this moment.
  if (HWND handle = windowOf(window)) SetFocus(handle);
}

void QBWin32Display::beep() {
  QBRasterDisplay::beep();
  MessageBeep(MB_OK);
}

// An explicit grab outlasts the buttons: while grabbed_ is set, button() neither takes nor
// releases the capture, so it holds until ungrabPointer or until the window is destroyed.
void QBWin32Display::grabPointer(QBDrawable* window) {
  if (HWND handle = windowOf(window)) {
    grabbed_ = handle;
    SetCapture(handle);
  }
}

void QBWin32Display::ungrabPointer() {
  if (grabbed_ != nullptr) ReleaseCapture();
  grabbed_ = nullptr;
}

// Drawing reaches the screen when the window paints.

void QBWin32Display::markShown(QBDrawable* drawable) {
  // The whole client area is marked without erasing. Marks add up until the next paint, so many
  // drawing calls cost one copy of the surface.
  if (HWND handle = windowOf(drawable)) InvalidateRect(handle, nullptr, FALSE);
}

bool QBWin32Display::setDrawable(QBDrawable* drawable, bool flag) {
  // The mark only asks for a paint. The pixels are read when the window paints, so what is drawn
  // between this call and that paint shows as well.
  markShown(drawable);
  return QBRasterDisplay::setDrawable(drawable, flag);
}

void QBWin32Display::copyArea(QBDrawable* source, QBDrawable* destination, int16_t sx, int16_t sy, uint16_t width,
                              uint16_t height, int16_t dx, int16_t dy, uint16_t ink) {
  QBRasterDisplay::copyArea(source, destination, sx, sy, width, height, dx, dy, ink);
  markShown(destination);
}

void QBWin32Display::copyPlane(QBDrawable* source, QBDrawable* destination, int16_t sx, int16_t sy,
                               uint16_t width, uint16_t height, int16_t dx, int16_t dy, uint16_t ink,
                               const QBColor& color) {
  QBRasterDisplay::copyPlane(source, destination, sx, sy, width, height, dx, dy, ink, color);
  markShown(destination);
}

void QBWin32Display::putImage(QBDrawable* destination, QBImageBuffer* image, int16_t sx, int16_t sy, int16_t dx,
                              int16_t dy, uint16_t width, uint16_t height) {
  QBRasterDisplay::putImage(destination, image, sx, sy, dx, dy, width, height);
  markShown(destination);
}

// The filter leaves input in the queue untouched. WM_PAINT is not removed by PM_REMOVE but comes
// back until the window is valid again, so the loop ends only because paint() calls BeginPaint.
void QBWin32Display::flush() {
  // Windows marked since the last pass paint now, not at the next wait.
  MSG message;
  while (PeekMessageA(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageA(&message);
}

void QBWin32Display::makePalette() {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return;
  // Only screens with 256 colours or the like have a palette to manage. On others palette_ stays
  // null, and realizePalette and paint() leave their palette steps out.
  const bool palette_screen = (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) != 0;
  ReleaseDC(nullptr, screen);
  if (!palette_screen) return;
  constexpr uint32_t kEntries = 256;
  // A LOGPALETTE with all of its entries.
  struct {
    // The fields have to lie as in LOGPALETTE, which declares room for a single entry, because the
    // struct is cast to it below. 0x300 is the version the system expects there.
    WORD version;
    WORD count;
    PALETTEENTRY entries[kEntries];
  } logical;
  logical.version = 0x300;
  logical.count = kEntries;
  for (uint32_t i = 0; i < kEntries; ++i) {
    const auto index = static_cast<uint8_t>(i);
    // Each entry is read as 0x00RRGGBB: 0x336699 gives red 0x33, green 0x66 and blue 0x99.
    const uint32_t rgb = w32_default_palette_entry(index);
    // The engine's own entries keep their places instead of folding into a system colour.
    logical.entries[i] = PALETTEENTRY{static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb),
                                      static_cast<BYTE>(w32_default_palette_is_system(index) ? 0 : PC_NOCOLLAPSE)};
  }
  palette_ = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&logical));
}

// Returns whether there is a palette to realize, not whether colours changed; WM_QUERYNEWPALETTE
// hands this answer back to the system. With background set, the palette takes what the foreground
// window leaves over.
bool QBWin32Display::realizePalette(HWND window, bool background) {
  if (palette_ == nullptr) return false;
  HDC dc = GetDC(window);
  if (dc == nullptr) return false;
  HPALETTE previous = SelectPalette(dc, palette_, background ? TRUE : FALSE);
  const UINT changed = RealizePalette(dc);
  SelectPalette(dc, previous, TRUE);
  ReleaseDC(window, dc);
  // A repaint is needed only when entries were mapped anew. GDI_ERROR is not a count but a
  // failure, so it is kept apart.
  if (changed != 0 && changed != GDI_ERROR) InvalidateRect(window, nullptr, FALSE);
  return true;
}

// BeginPaint and EndPaint run even when there is nothing to draw, since they are what makes the
// window valid; without them WM_PAINT would keep coming.
void QBWin32Display::paint(HWND window) {
  PAINTSTRUCT painting;
  HDC dc = BeginPaint(window, &painting);
  QBSurface* surface = surfaceOfWindow(window);
  HPALETTE previous = nullptr;
  if (dc != nullptr && palette_ != nullptr) {
    previous = SelectPalette(dc, palette_, FALSE);
    RealizePalette(dc);
  }
  if (dc != nullptr && surface != nullptr && surface->pixels != nullptr && surface->depth == 32) {
    // A surface's pixel words are 0x00RRGGBB: the system's 32-bit rows, top first.
    BITMAPINFO format;
    memset(&format, 0, sizeof format);
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = surface->width;
    // A negative height tells the system that the first row in memory is the top one.
    format.bmiHeader.biHeight = -static_cast<LONG>(surface->height);
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    // The copy is one pixel to one pixel, without scaling. The whole surface can be handed over
    // because BeginPaint clips the device context to the part that needs painting.
    SetDIBitsToDevice(dc, 0, 0, surface->width, surface->height, 0, 0, 0, surface->height, surface->pixels,
                      &format, DIB_RGB_COLORS);
  }
  if (previous != nullptr) SelectPalette(dc, previous, TRUE);
  EndPaint(window, &painting);
}

// Cursors.

void QBWin32Display::resetCursors() {
  QBRasterDisplay::resetCursors();
  for (uint16_t id = 0; id < QB_CURSOR_COUNT; ++id) {
    QBRasterCursor* shape = shapeOf(QBcursors[id]);
    // A shape with a cursor made for it keeps that cursor; the others get the stock cursor for
    // their id. A null one is stored as 0 and later shows as no pointer.
    if (shape != nullptr && !shape->system_owned) {
      shape->system = reinterpret_cast<uintptr_t>(stock_cursor(system_stock_cursor(id)));
    }
  }
}

QBCursor QBWin32Display::createCursor(QBDrawable* image, QBDrawable* mask, int16_t hot_x, int16_t hot_y,
                                      const QBColor& foreground, const QBColor& background) {
  HCURSOR made = nullptr;
  QBCursorPlanes planes;
  const QBSurface* pixels = surfaceOf(image);
  // The OR of the three components is zero only when each of them is, so black means exactly
  // black.
  const bool black = (foreground.red | foreground.green | foreground.blue) == 0;
  // The planes are built before the base call below, because the pixmaps they are read from do not
  // survive it.
  if (pixels != nullptr && cursor_planes(*pixels, surfaceOf(mask), hot_x, hot_y, !black, planes)) {
    made = CreateCursor(GetModuleHandleA(nullptr), planes.hot_x, planes.hot_y, planes.width, planes.height,
                        planes.and_plane, planes.xor_plane);
  }
  // The base keeps the shape and frees the two pixmaps.
  const QBCursor cursor = QBRasterDisplay::createCursor(image, mask, hot_x, hot_y, foreground, background);
  QBRasterCursor* shape = shapeOf(cursor);
  // Without a shape nothing would own the new cursor, so it is destroyed here.
  if (shape == nullptr) {
    if (made != nullptr) DestroyCursor(made);
    return cursor;
  }
  // A cursor the system could not make shows as the arrow, not as no pointer at all.
  shape->system = reinterpret_cast<uintptr_t>(made != nullptr ? made : stock_cursor(QBStockCursor::arrow));
  // Only a cursor made here may be destroyed later. The arrow that stands in for a failed one is
  // shared, so it is not owned.
  shape->system_owned = made != nullptr;
  return cursor;
}

void QBWin32Display::freeCursor(QBCursor cursor) {
  QBRasterCursor* shape = shapeOf(cursor);
  if (shape == nullptr) return;
  // The handle and its ownership are copied out first, since the base call may free the shape that
  // holds them.
  const auto system = reinterpret_cast<HCURSOR>(shape->system);
  const bool owned = shape->system_owned;
  QBRasterDisplay::freeCursor(cursor);
  if (owned) {
    // A cursor must not be destroyed while it is on the screen, so the arrow takes its place
    // first.
    if (GetCursor() == system) SetCursor(stock_cursor(QBStockCursor::arrow));
    DestroyCursor(system);
  }
}

void QBWin32Display::setCursor(QBDrawable* window, QBCursor cursor) {
  QBRasterDisplay::setCursor(window, cursor);
  HWND handle = windowOf(window);
  if (handle == nullptr) return;
  // The pointer changes at once when it is over the window or the window holds it.
  POINT at;
  // The system asks for the cursor through WM_SETCURSOR when the mouse moves, and not while a
  // window has the capture. Without this a still or captured pointer would keep its old look.
  if (GetCapture() == handle || (GetCursorPos(&at) && WindowFromPoint(at) == handle)) {
    showCursor(surfaceOfWindow(handle));
  }
}

// False means that the window has no cursor of its own, and handleMessage then lets the system
// show the class cursor. A shape whose handle is null still returns true, since hiding the pointer
// is a choice and not a missing cursor.
bool QBWin32Display::showCursor(QBSurface* surface) {
  if (surface == nullptr || surface->cursor == QBCursor::none) return false;
  const QBRasterCursor* shape = shapeOf(surface->cursor);
  if (shape == nullptr) return false;
  // The hidden cursor is no pointer at all.
  SetCursor(reinterpret_cast<HCURSOR>(shape->system));
  return true;
}

// Window shapes.

void QBWin32Display::setWindowShape(QBDrawable* window, QBRegion region) {
  QBRasterDisplay::setWindowShape(window, region);
  HWND handle = windowOf(window);
  if (handle == nullptr) return;
  const QBRasterRegion* shape = windowShape(window);
  // With no shape set, this stays null, and SetWindowRgn then takes the old region away so that
  // the window is a plain rectangle again.
  HRGN system = nullptr;
  if (shape != nullptr) {
    // The system's region counts from the window's outer corner, the shape from the
    // card's.
    RECT outer;
    POINT corner = {0, 0};
    if (!GetWindowRect(handle, &outer) || !ClientToScreen(handle, &corner)) return;
    // With a frame 8 wide and 31 high at the top left, a shape rectangle at 0, 0 lands at 8, 31 in
    // the window's region.
    system = system_region(*shape, corner.x - outer.left, corner.y - outer.top);
    // On failure the window keeps the region it had.
    if (system == nullptr) return;
  }
  // The system owns the region it took.
  if (SetWindowRgn(handle, system, TRUE) == 0 && system != nullptr) DeleteObject(system);
}

// Snapshots.

QBImageBuffer* QBWin32Display::snapshot(const QBRectangle& rect, uint32_t window, const char* window_name,
                                        const char* display_name) {
  // No window together with an x of -1 asks the user to drag out the area; other requests go
  // straight to the base. A cancelled drag gives null.
  if (window != 0 || rect.x != -1) return QBRasterDisplay::snapshot(rect, window, window_name, display_name);
  QBRectangle band{};
  if (!selectBand(band)) return nullptr;
  return QBRasterDisplay::snapshot(band, 0, window_name, display_name);
}

bool QBWin32Display::selectBand(QBRectangle& band) {
  // The loop below dispatches messages, so a second call could come from inside it. That one is
  // refused, as both would share band_.
  if (band_.window != nullptr) return false;
  band_ = Band{};
  // Over the whole screen and every window, letting what is under it show.
  band_.window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW, kSnapshotClass, "", WS_POPUP,
                                 0, 0, getWidth(), getHeight(), nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (band_.window == nullptr) return false;
  // The device context is kept for the whole selection so that its settings last. R2_NOT inverts
  // the pixels under the pen, and the null brush leaves the inside of the rectangle alone.
  band_.dc = GetDC(band_.window);
  SetROP2(band_.dc, R2_NOT);
  SelectObject(band_.dc, GetStockObject(NULL_BRUSH));
  ShowWindow(band_.window, SW_SHOW);
  SetForegroundWindow(band_.window);
  SetFocus(band_.window);
  SetCursor(LoadCursorA(nullptr, IDC_CROSS));
  // Input for the stack windows meanwhile waits for the engine.
  const bool outer_dispatching = dispatching_;
  // With dispatching_ off, holdBack stores input for other windows; the old value is put back
  // after the loop because this can run inside pumpEvents.
  dispatching_ = false;
  MSG message;
  while (!band_.done) {
    const BOOL got = GetMessageA(&message, nullptr, 0, 0);
    // GetMessageA returns 0 for WM_QUIT and -1 for an error. Both end the selection as cancelled,
    // but only the first ends the engine.
    if (got <= 0) {
      if (got == 0) QBquit = true;
      band_.cancelled = true;
      break;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  dispatching_ = outer_dispatching;
  // Letting go sends WM_CAPTURECHANGED. After a finished drag band_.done is already set, so
  // bandMessage does not take it for a cancellation.
  if (GetCapture() == band_.window) ReleaseCapture();
  ReleaseDC(band_.window, band_.dc);
  DestroyWindow(band_.window);
  // The outcome and the rectangle are read before band_ is reset, which also allows the next
  // selection to start.
  const bool taken = !band_.cancelled;
  if (taken) band = snapshot_band_rect(band_.from.x, band_.from.y, band_.to.x, band_.to.y);
  band_ = Band{};
  return taken;
}

void QBWin32Display::drawBand() {
  POINT corners[2] = {band_.from, band_.to};
  // The band's corners are kept in screen coordinates, which the snapshot needs, and are turned
  // into the window's own for drawing.
  ScreenToClient(band_.window, &corners[0]);
  ScreenToClient(band_.window, &corners[1]);
  // Sorting the corners lets the user drag in any direction. Rectangle leaves out its right and
  // bottom edge, hence the 1: a press at 10, 10 without a move draws the box 10, 10, 11, 11.
  Rectangle(band_.dc, std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
            std::max(corners[0].x, corners[1].x) + 1, std::max(corners[0].y, corners[1].y) + 1);
}

// Runs the drag from press to release. While band_.down is set and band_.done is not, exactly one
// outline is on the screen, so each change draws the old one again to remove it before the new one
// appears.
LRESULT QBWin32Display::bandMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // During CreateWindowExA band_.window is still null, so the creation messages take the default
  // path, as do those that come after the end.
  if (window != band_.window || band_.done) return DefWindowProcA(window, message, wparam, lparam);
  POINT at = {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  switch (message) {
    case WM_LBUTTONDOWN:
      ClientToScreen(window, &at);
      // With the capture, moves and the release arrive even when the pointer is over something
      // else.
      SetCapture(window);
      band_.from = band_.to = at;
      band_.down = true;
      drawBand();
      return 0;
    case WM_MOUSEMOVE:
      if (!band_.down) return 0;
      ClientToScreen(window, &at);
      drawBand();  // the old band goes: R2_NOT twice is the screen again
      band_.to = at;
      drawBand();
      return 0;
    case WM_LBUTTONUP:
      if (!band_.down) return 0;
      ClientToScreen(window, &at);
      // The last outline is removed before the loop ends, so that it is not part of the picture
      // taken next.
      drawBand();
      band_.to = at;
      band_.done = true;
      return 0;
    case WM_KEYDOWN:
      if (wparam != VK_ESCAPE) return 0;
      if (band_.down) drawBand();
      band_.done = band_.cancelled = true;
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the pointer away: the selection is given up.
      if (band_.down && reinterpret_cast<HWND>(lparam) != window) {
        drawBand();
        band_.done = band_.cancelled = true;
      }
      return 0;
    // Claiming that the background is erased keeps what lies under the window visible.
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcA(window, message, wparam, lparam);
  }
}

// The pointer and the keyboard.

void QBWin32Display::queryMouse(int16_t& x, int16_t& y) {
  POINT at;
  // On failure x and y keep the values the caller gave them.
  if (!GetCursorPos(&at)) return;
  x = static_cast<int16_t>(std::clamp<LONG>(at.x, INT16_MIN, INT16_MAX));
  y = static_cast<int16_t>(std::clamp<LONG>(at.y, INT16_MIN, INT16_MAX));
}

uint8_t QBWin32Display::queryModifiers() {
  // During a replay the modifiers are those that came with the event; the live keyboard may have
  // changed since.
  if (replaying_ || event_modifiers_) return QBmodifierstate;
  uint8_t flags = 0;
  // The bit 0x8000 says the key is down at this moment, whichever messages have been read so far.
  if ((GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0) flags |= QB_MOD_SHIFT;
  if ((GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0) flags |= QB_MOD_CONTROL;
  if ((GetAsyncKeyState(VK_MENU) & 0x8000) != 0) flags |= QB_MOD_ALT;
  // Caps lock is on while its toggle is, not while it is held.
  if ((GetKeyState(VK_CAPITAL) & 1) != 0) flags |= QB_MOD_CAPS_LOCK;
  return flags;
}

void QBWin32Display::setMouse(int16_t x, int16_t y) { SetCursorPos(x, y); }

bool QBWin32Display::getMouseButton(uint16_t button) {
  // GetAsyncKeyState tells of the physical buttons, whereas mouse messages already follow the
  // user's swap setting. Swapping here keeps button 1 the primary one in both.
  const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
  const int primary = swapped ? VK_RBUTTON : VK_LBUTTON;
  const int secondary = swapped ? VK_LBUTTON : VK_RBUTTON;
  auto down = [](int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; };
  switch (button) {
    // Button 0 asks whether any of the three is down.
    case 0: return down(primary) || down(secondary) || down(VK_MBUTTON);
    case 1: return down(primary);
    case 2: return down(VK_MBUTTON);
    case 3: return down(secondary);
    default: return false;
  }
}

// Pumping without dispatch moves waiting input from the system's queue into held_, where the click
// is looked for. It counts only with both its press and its release; QBclickx and QBclicky are
// left alone otherwise.
bool QBWin32Display::getMouseClick(uint16_t button) {
  pumpEvents(0, false);
  const QBHeldClick click = held_.takeClick(static_cast<uint8_t>(button));
  if (!click.pressed || !click.released) return false;
  QBclickx = static_cast<int16_t>(click.x);
  QBclicky = static_cast<int16_t>(click.y);
  return true;
}

void QBWin32Display::flushEvents(uint16_t kind) {
  // What still waits in the system's queue has to be in held_ first, or it would survive the
  // flush.
  pumpEvents(0, false);
  static constexpr QBFlushKind kKinds[] = {QBFlushKind::all, QBFlushKind::mouse_down, QBFlushKind::mouse_up,
                                           QBFlushKind::key_down, QBFlushKind::key_up};
  // Kinds 0 to 4 index the table; a larger one flushes everything.
  held_.flush(kind < 5 ? kKinds[kind] : QBFlushKind::all);
}

bool QBWin32Display::abortKey() {
  if (QBRasterDisplay::abortKey()) return true;
  // The system's queue is looked at once a period of the check timer.
  if (!os_take_check_flag()) return false;
  // The keys typed meanwhile are held back for later, in their order; only the
  // abort keys among them are taken, also those an earlier look held back.
  MSG waiting;
  if (PeekMessageA(&waiting, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE)) pumpEvents(0, false);
  // Control is read as it is now and passed along for the decision. util_abort_key_typed is asked
  // only when an abort key was really taken from the held events.
  return held_.takeAbortKeys((GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0) && util_abort_key_typed();
}

// The event loop.

bool QBWin32Display::pumpEvents(double seconds, bool dispatch) {
  // Handlers run from here may wait or poll and so call this again. Both flags are therefore saved
  // and put back, and each level returns its own answer to whether something was handled.
  const bool outer_dispatching = dispatching_;
  const bool outer_handled = handled_;
  dispatching_ = dispatch;
  handled_ = false;
  if (dispatch && !held_.empty()) {
    // Input held back while the engine waited is delivered first, in its order.
    while (std::unique_ptr<QBHeldEvent> event = held_.takeFirst()) {
      replaying_ = true;
      // The event is handled with the modifiers it was typed or clicked with. Afterwards the live
      // ones return, unless the handler changed QBmodifierstate itself, in which case its value
      // stays.
      const uint8_t live_modifiers = QBmodifierstate;
      QBmodifierstate = static_cast<uint8_t>(event->modifiers);
      key_symbol_ = event->key_symbol;
      handleMessage(reinterpret_cast<HWND>(event->window), event->message, static_cast<WPARAM>(event->wparam),
                    static_cast<LPARAM>(event->lparam));
      replaying_ = false;
      if (QBmodifierstate == event->modifiers) QBmodifierstate = live_modifiers;
      // On quit the remaining events stay held.
      if (QBquit) break;
    }
    handled_ = true;
  } else if (!takeMessages() && seconds > 0) {
    // 0.25 seconds becomes 250 milliseconds. The limit is applied before the cast, so a huge wait
    // cannot overflow the DWORD.
    const double milliseconds = std::min(seconds * 1000.0, static_cast<double>(kMaxWaitMilliseconds));
    // No handles are waited for, only input. The call wakes for input that is new since the queue
    // was last looked at, which is why takeMessages has to run first.
    if (MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(milliseconds), QS_ALLINPUT) !=
        WAIT_TIMEOUT) {
      takeMessages();
    }
  }
  const bool handled = handled_;
  dispatching_ = outer_dispatching;
  handled_ = outer_handled;
  return handled;
}

// Empties the system's queue, or stops early on quit. The result says that messages were there,
// not that a handler did something with them; that is what handled_ is for.
bool QBWin32Display::takeMessages() {
  bool took = false;
  MSG message;
  while (!QBquit && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    took = true;
    if (message.message == WM_QUIT) {
      QBquit = true;
      break;
    }
    // Cleared for each message, so that a character posted without a key-down does not inherit the
    // symbol of an earlier key.
    key_symbol_ = 0;
    if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN || message.message == WM_KEYUP ||
        message.message == WM_SYSKEYUP) {
      // Caps lock counts like shift for the symbol, and its low bit is the toggle state.
      const bool shifted = (GetKeyState(VK_SHIFT) & 0x8000) != 0 || (GetKeyState(VK_CAPITAL) & 1) != 0;
      // Bit 24 of lParam marks the extended keys, such as the right control key or the arrows
      // outside the number pad.
      const bool extended = (message.lParam & (1 << 24)) != 0;
      key_symbol_ = w32_key_symbol(static_cast<uint32_t>(message.wParam), shifted, extended);
    }
    if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) {
      // A key that types a character reaches the window as that character, with the
      // key-down's symbol.
      TranslateMessage(&message);
      MSG typed;
      const UINT first = message.message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
      // TranslateMessage has just posted the character, so it is taken out of the queue and sent
      // in place of the key-down: the window gets one message per typed key. Arrows and other keys
      // that type nothing find no character and go on as the key-down.
      if (PeekMessageA(&typed, message.hwnd, first, first, PM_REMOVE)) {
        // The key-down's lParam carries the repeat count that key() reads.
        typed.lParam = message.lParam;
        message = typed;
      }
    }
    DispatchMessageA(&message);
  }
  return took;
}

// True means the message is dealt with for now and the caller must stop. Replayed events pass
// through, since storing them again would keep them from ever being delivered.
bool QBWin32Display::holdBack(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (dispatching_ || replaying_) return false;
  QBHeldEvent event;
  event.window = reinterpret_cast<uintptr_t>(window);
  event.message = message;
  event.kind = held_kind(message);
  event.button = is_button(message) ? static_cast<uint8_t>(engine_button(message)) : 0;
  event.wparam = wparam;
  event.lparam = lparam;
  // The modifiers are recorded now because pumpEvents puts them back into QBmodifierstate at
  // replay.
  event.modifiers = queryModifiers();
  event.time = static_cast<uint32_t>(GetMessageTime());
  event.key_symbol = key_symbol_;
  // The keyboard as it was when this message came, not as it is now.
  event.control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  event.x = GET_X_LPARAM(lparam);
  event.y = GET_Y_LPARAM(lparam);
  // An event that finds no memory is lost.
  held_.append(event);
  return true;
}

LRESULT QBWin32Display::handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The hidden window is told apart first: it has no surface and would otherwise fall to the
  // default handling below.
  if (window == hidden_ && hidden_ != nullptr) return hiddenMessage(window, message, wparam, lparam);
  QBSurface* surface = surfaceOfWindow(window);
  if (surface == nullptr) {
    // Held-back input of a window that has gone reaches nobody.
    return replaying_ ? 0 : DefWindowProcA(window, message, wparam, lparam);
  }
  switch (message) {
    case WM_PAINT: paint(window); return 0;
    // paint() covers the area from the surface, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_QUERYNEWPALETTE: return realizePalette(window, false) ? TRUE : FALSE;
    case WM_PALETTECHANGED:
      // Another window took the palette: this one maps its colours onto what is left.
      if (reinterpret_cast<HWND>(wparam) != window) realizePalette(window, true);
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(lparam) == HTCLIENT && showCursor(surface)) return TRUE;
      return DefWindowProcA(window, message, wparam, lparam);
    case WM_MOVE:
    case WM_SIZE:
      if (!moving_) {
        // A minimised window has no useful client area, so followWindow is not asked; the surface
        // keeps its size and is only marked iconic.
        if (message == WM_SIZE && wparam == SIZE_MINIMIZED) {
          surface->iconic = true;
          if (QBwindowevents != nullptr) QBwindowevents->iconified(surface, true);
        } else {
          // The first other WM_SIZE after being iconic means the window is back. That is reported
          // before the new place and size.
          if (message == WM_SIZE && surface->iconic) {
            surface->iconic = false;
            if (QBwindowevents != nullptr) QBwindowevents->iconified(surface, false);
          }
          followWindow(window, surface);
        }
        handled_ = true;
      }
      return 0;
    case WM_GETMINMAXINFO:
      if (sizeLimits(window, surface, *reinterpret_cast<MINMAXINFO*>(lparam))) return 0;
      return DefWindowProcA(window, message, wparam, lparam);
    case WM_CLOSE:
      // The engine decides whether the window closes. DefWindowProcA would destroy it at once, so
      // it is not called.
      if (QBwindowevents != nullptr) QBwindowevents->closeRequest(surface);
      handled_ = true;
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (holdBack(window, message, wparam, lparam)) return 0;
      if (QBwindowevents != nullptr) QBwindowevents->focus(surface, message == WM_SETFOCUS);
      handled_ = true;
      return 0;
    case WM_MOUSEMOVE: {
      if (holdBack(window, message, wparam, lparam)) return 0;
      if (tracked_ != window && !replaying_) {
        // The system says when the pointer leaves the window.
        TRACKMOUSEEVENT leave = {sizeof(TRACKMOUSEEVENT), TME_LEAVE, window, 0};
        // One request yields one WM_MOUSELEAVE. tracked_ remembers it, and the leave message
        // clears it so that the next move asks again.
        if (TrackMouseEvent(&leave)) tracked_ = window;
      }
      const int16_t x = static_cast<int16_t>(GET_X_LPARAM(lparam));
      const int16_t y = static_cast<int16_t>(GET_Y_LPARAM(lparam));
      if (!replaying_) QBmodifierstate = queryModifiers();
      if (QBwindowevents != nullptr) QBwindowevents->mouseMove(surface, x, y);
      handled_ = true;
      return 0;
    }
    case WM_MOUSELEAVE:
      // This belongs to the live pointer, so it is done even when the message is then held back.
      if (tracked_ == window) tracked_ = nullptr;
      if (holdBack(window, message, wparam, lparam)) return 0;
      if (QBwindowevents != nullptr) QBwindowevents->mouseLeave(surface);
      handled_ = true;
      return 0;
    default: break;
  }
  if (is_button(message)) {
    button(window, surface, message, lparam);
    return 0;
  }
  if (is_key(message)) {
    key(window, surface, message, wparam, lparam);
    // Alt with a key the engine does not take keeps the system's menu keys.
    if ((message == WM_SYSKEYDOWN || message == WM_SYSKEYUP || message == WM_SYSCHAR) && !handled_) {
      return DefWindowProcA(window, message, wparam, lparam);
    }
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

// Capture and button state follow the real mouse, so they are updated as the message comes, held
// back or not, and skipped at replay. Only the reports to the engine wait for dispatching.
void QBWin32Display::button(HWND window, QBSurface* surface, UINT message, LPARAM lparam) {
  const uint16_t which = engine_button(message);
  // Buttons 1, 2 and 3 have the bits 1, 2 and 4 in QBbuttonstate.
  const auto bit = static_cast<uint8_t>(1u << (which - 1));
  const bool press = is_press(message) || is_double(message);
  if (!replaying_) {
    // The window keeps the pointer while a button is down.
    if (press) {
      if (grabbed_ == nullptr) SetCapture(window);
      pressed_ = which;
      QBbuttonstate = static_cast<uint8_t>(QBbuttonstate | bit);
    } else {
      if (grabbed_ == nullptr) ReleaseCapture();
      pressed_ = 0;
      QBbuttonstate = static_cast<uint8_t>(QBbuttonstate & ~bit);
    }
  }
  if (holdBack(window, message, 0, lparam)) return;
  handled_ = true;
  if (!replaying_) QBmodifierstate = queryModifiers();
  const auto time = static_cast<uint32_t>(GetMessageTime());
  const int32_t x = GET_X_LPARAM(lparam);
  const int32_t y = GET_Y_LPARAM(lparam);
  if (QBwindowevents == nullptr) return;
  // The engine hears of the place first, so that the press or release is taken where the pointer
  // is.
  QBwindowevents->mouseMove(surface, static_cast<int16_t>(x), static_cast<int16_t>(y));
  if (press) {
    // The system's own verdict goes to clicks_ before the press it belongs to, so that press() can
    // take it into account.
    if (is_double(message)) clicks_.systemDoubleClick();
    const QBClickEvent event = clicks_.press(time, x, y, QBdoubletime, QBdoubledelta);
    QBwindowevents->mouseDown(surface, which, event == QBClickEvent::double_down);
  } else {
    const QBClickEvent event = clicks_.release(time);
    QBwindowevents->mouseUp(surface, which, event == QBClickEvent::double_up);
  }
}

void QBWin32Display::key(HWND window, QBSurface* surface, UINT message, WPARAM wparam, LPARAM lparam) {
  if (holdBack(window, message, wparam, lparam)) return;
  handled_ = true;
  if (!replaying_) {
    const auto modifiers = static_cast<uint8_t>(queryModifiers());
    // Shift, control and Alt go through altgr_ together with the key's lParam, and its answer
    // replaces them. Caps lock takes no part and is added back unchanged.
    const uint16_t typed_with =
        altgr_.filter(static_cast<uint32_t>(lparam), static_cast<uint16_t>(modifiers & (QB_MOD_SHIFT | QB_MOD_CONTROL | QB_MOD_ALT)));
    QBmodifierstate = static_cast<uint8_t>((modifiers & QB_MOD_CAPS_LOCK) | typed_with);
  }
  if (QBwindowevents == nullptr) return;
  if (message == WM_KEYUP || message == WM_SYSKEYUP) {
    // A key-up reports the character and symbol of the last key-down that had a symbol.
    QBwindowevents->keyUp(surface, last_char_, last_key_);
    return;
  }
  char text[2] = {};
  uint32_t symbol = key_symbol_;
  if (message == WM_CHAR || message == WM_SYSCHAR) {
    text[0] = static_cast<char>(wparam);
    // A control character typed with control is its letter.
    if ((QBmodifierstate & QB_MOD_CONTROL) != 0 && wparam < 0x20 && symbol != 0 && symbol < 0x80) {
      // Control with C arrives as character 3 with the symbol of the letter, 0x63, so the text
      // becomes "c".
      text[0] = static_cast<char>(symbol);
    }
    if (symbol == 0) symbol = static_cast<uint8_t>(wparam);
  } else if ((QBmodifierstate & QB_MOD_CONTROL) != 0 && symbol < 0x80) {
    text[0] = static_cast<char>(symbol);
  }
  if (symbol == 0) return;
  last_char_[0] = text[0];
  last_key_ = symbol;
  // Each repetition of a held key is one key-down.
  const auto repeats = std::max<uint32_t>(static_cast<uint32_t>(lparam) & 0xFFFF, 1);
  bool taken = false;
  // A handler may quit the engine, so the remaining repeats are dropped then.
  for (uint32_t i = 0; i < repeats && !QBquit; ++i) {
    if (QBwindowevents->keyDown(surface, text, symbol)) taken = true;
  }
  // Clearing handled_ lets handleMessage pass an unclaimed Alt character to the system, which uses
  // it for its menus.
  if (!taken && message == WM_SYSCHAR) handled_ = false;
}

// Brings the surface into line with a window that the user or the system moved or resized, then
// tells the engine. Moves made by this class do not get here, because moving_ holds them off.
void QBWin32Display::followWindow(HWND window, QBSurface* surface) {
  QBRectangle now{};
  if (!client_rect(window, now)) return;
  if (now.width != 0 && now.height != 0 && (now.width != surface->width || now.height != surface->height)) {
    // A size that cannot be had keeps the old surface; the stack keeps its size then.
    if (!surface->resizeKeeping(now.width, now.height, 0xFFFFFF)) {
      now.width = surface->width;
      now.height = surface->height;
    }
  }
  // An empty client area is not a size for a stack, so the last known one stays and only the place
  // changes.
  if (now.width == 0 || now.height == 0) {
    now.width = surface->rect.width;
    now.height = surface->rect.height;
  }
  // The rectangle is stored before moved() is called, so the engine finds the new place and size
  // in the surface.
  surface->rect = now;
  if (QBwindowevents != nullptr) QBwindowevents->moved(surface);
}

LRESULT QBWin32Display::hiddenMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case kWakeMessage: return 0;
    case WM_RENDERFORMAT:
      // setClipboard only promised the data, so the system asks for it when some program pastes.
      // That program has the clipboard open already, so it is not opened here.
      if (wparam == CF_TEXT) renderClipboardText();
      if (wparam == CF_DIB) renderClipboardImage();
      return 0;
    case WM_RENDERALLFORMATS:
      // The engine ends: what it copied stays on the system clipboard.
      if (OpenClipboard(window)) {
        // Another program may have copied something before the clipboard could be opened; its
        // content is then left alone.
        if (GetClipboardOwner() == window) {
          renderClipboardText();
          renderClipboardImage();
        }
        CloseClipboard();
      }
      return 0;
    case WM_DESTROYCLIPBOARD:
      // EmptyClipboard sends this message to the old owner, which is this same window when the
      // engine copies twice in a row. emptying_ keeps that from being reported as a loss.
      if (!emptying_ && QBwindowevents != nullptr) QBwindowevents->clipboardLost();
      return 0;
    default: return DefWindowProcA(window, message, wparam, lparam);
  }
}

// The clipboard.

QBClipboardType QBWin32Display::getClipboardType(QBDrawable*) {
  // Text wins when the clipboard offers both.
  if (IsClipboardFormatAvailable(CF_TEXT)) return QB_CLIPBOARD_TEXT;
  return IsClipboardFormatAvailable(CF_DIB) ? QB_CLIPBOARD_IMAGE : QB_CLIPBOARD_EMPTY;
}

char* QBWin32Display::getClipboardImage(QBDrawable* window, bool primary, uint32_t& length) {
  // Set first, so that each failure returns null together with a length of 0.
  length = 0;
  // What the engine copied itself it keeps as it was, mask and all.
  if (hidden_ == nullptr || GetClipboardOwner() == hidden_) {
    return QBRasterDisplay::getClipboardImage(window, primary, length);
  }
  if (!OpenClipboard(hidden_)) return nullptr;
  char* file = nullptr;
  // The handle belongs to the clipboard: it is locked, read and unlocked, but not freed, and it is
  // read before CloseClipboard.
  HANDLE held = GetClipboardData(CF_DIB);
  if (const auto* bytes = held != nullptr ? static_cast<const uint8_t*>(GlobalLock(held)) : nullptr) {
    file = clipboard_dib_to_file(bytes, GlobalSize(held), length);
    GlobalUnlock(held);
  }
  CloseClipboard();
  return file;
}

char* QBWin32Display::getClipboardText(QBDrawable* window, bool primary) {
  if (primary) return QBRasterDisplay::getClipboardText(window, primary);
  if (hidden_ == nullptr || !OpenClipboard(hidden_)) return nullptr;
  char* text = nullptr;
  HANDLE held = GetClipboardData(CF_TEXT);
  const auto* bytes = held != nullptr ? static_cast<const char*>(GlobalLock(held)) : nullptr;
  if (bytes != nullptr) {
    // The text ends at its NUL or at the end of its memory, whichever comes first.
    const size_t length = strnlen(bytes, GlobalSize(held));
    // The length is widened to 64 bits before the 1 for the closing NUL is added, so the sum
    // cannot wrap.
    text = engine_alloc_array<char>(uint64_t{length} + 1);
    if (text != nullptr) {
      memcpy(text, bytes, length);
      // The conversion works in place and returns the new length, which is where the NUL goes.
      text[clipboard_text_to_engine(text, length)] = '\0';
    }
    GlobalUnlock(held);
  }
  CloseClipboard();
  return text;
}

bool QBWin32Display::setClipboard(QBDrawable* window, bool image, char* data, uint32_t length) {
  // The engine's own copy answers the engine; the system clipboard is taken so that
  // other programs ask for the text or the bitmap when they paste.
  const bool text = !image && data != nullptr;
  const bool picture = image && data != nullptr;
  // Which kind is offered was settled above, before data is handed to the base. The result is the
  // base's: if the system clipboard cannot be opened, the engine's own copy still stands.
  const bool kept = QBRasterDisplay::setClipboard(window, image, data, length);
  if (hidden_ == nullptr || !OpenClipboard(hidden_)) return kept;
  emptying_ = true;
  // This also makes the hidden window the owner, by which getClipboardImage later knows the
  // engine's own copy. With null data nothing is offered and the clipboard stays empty.
  EmptyClipboard();
  emptying_ = false;
  // Other programs are offered the text, or the image as a bitmap.
  if (text) SetClipboardData(CF_TEXT, nullptr);
  // A null handle is a promise: the data is made in hiddenMessage once someone asks for it.
  if (picture) SetClipboardData(CF_DIB, nullptr);
  CloseClipboard();
  return kept;
}

// Supplies the promised text. It needs the clipboard open already, by the asking program or by the
// caller, and leaves the promise unmet when there is no text or no memory.
void QBWin32Display::renderClipboardText() {
  if (QBwindowevents == nullptr) return;
  char* text = QBwindowevents->clipboardText();
  if (text == nullptr) return;
  const size_t length = strlen(text);
  // The clipboard takes only movable memory. The extra byte holds the NUL, which the copy brings
  // along.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, length + 1);
  if (auto* bytes = memory != nullptr ? static_cast<char*>(GlobalLock(memory)) : nullptr) {
    memcpy(bytes, text, length + 1);
    GlobalUnlock(memory);
    // The clipboard owns the memory once it took it.
    if (SetClipboardData(CF_TEXT, memory) == nullptr) GlobalFree(memory);
  } else if (memory != nullptr) {
    GlobalFree(memory);
  }
  engine_delete(text);
}

void QBWin32Display::renderClipboardImage() {
  if (QBwindowevents == nullptr) return;
  QBImageBuffer* pixels = QBwindowevents->clipboardImage();
  if (pixels == nullptr) return;
  uint64_t size = 0;
  // Only 32-bit images are turned into a bitmap; for other depths dib stays null and nothing is
  // supplied.
  uint8_t* dib = pixels->depth == 32 ? clipboard_dib_of_pixels(pixels->data, pixels->bytes_per_line, pixels->width,
                                                               pixels->height, size)
                                     : nullptr;
  // The pixels are let go before the result is tested, so that each way out has freed them.
  imagebuffer_destroy(pixels);
  if (dib == nullptr) return;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<SIZE_T>(size));
  if (auto* bytes = memory != nullptr ? static_cast<uint8_t*>(GlobalLock(memory)) : nullptr) {
    memcpy(bytes, dib, static_cast<size_t>(size));
    GlobalUnlock(memory);
    if (SetClipboardData(CF_DIB, memory) == nullptr) GlobalFree(memory);
  } else if (memory != nullptr) {
    GlobalFree(memory);
  }
  engine_delete(dib);
}

// False leaves the answer to DefWindowProcA, which happens when the engine sets no limits or the
// window cannot be measured.
bool QBWin32Display::sizeLimits(HWND window, QBSurface* surface, MINMAXINFO& info) {
  QBSizeLimits limits;
  RECT outer;
  if (QBwindowevents == nullptr || !QBwindowevents->sizeLimits(surface, limits) || !GetWindowRect(window, &outer)) {
    return false;
  }
  const auto mode = static_cast<uint16_t>(GetWindowLongPtrA(window, GWLP_USERDATA));
  const QBRectangle work = usableArea(mode);
  // The outer rectangle and the surface's size go in together, because the limits speak of the
  // card area while the system wants sizes with the frame.
  const QBMinMax sizes = w32_min_max(QBFrameRect{outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top},
                                     surface->width, surface->height, mode, limits.min_width, limits.min_height,
                                     limits.max_width, limits.max_height,
                                     QBFrameRect{work.x, work.y, work.width, work.height});
  info.ptMinTrackSize = POINT{sizes.min_track_width, sizes.min_track_height};
  // Without a maximum, the values the system filled in beforehand stay.
  if (sizes.has_maximum) {
    // A maximised stack fills at most the work area, centred on where it was.
    info.ptMaxSize = POINT{sizes.max_width, sizes.max_height};
    info.ptMaxPosition = POINT{sizes.max_x, sizes.max_y};
    info.ptMaxTrackSize = POINT{sizes.max_track_width, sizes.max_track_height};
  }
  return true;
}

// The display comes back unopened; open() makes the hidden window and the hooks.
QBDisplay* platform_make_screen() { return new QBWin32Display; }

