// The Windows screen's services that show no window: the system clipboard, which the
// screen's hidden window holds for the engine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/display/globals.h"
#include "core/display/window_events.h"
#include "objects/dispatch/engine_services.h"
#include "objects/stack/clipboard.h"
#include "platform/win32/display/win32_display.h"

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

}  // namespace
