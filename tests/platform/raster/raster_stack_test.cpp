// A stack opened on the drawing display: its current card is drawn into its window,
// its window events reach it, and the clipboard reaches the display's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/qbstring.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/display/modifiers.h"
#include "core/display/window_events.h"
#include "core/engine/connect.h"
#include "objects/dispatch/engine_services.h"
#include "objects/stack/card.h"
#include "objects/stack/clipboard.h"
#include "objects/stack/interface_locks.h"
#include "objects/stack/stack.h"
#include "objects/stack/stacklist.h"
#include "platform/raster/raster_display.h"
#include "support/picture.h"
#include "support/stack_commands.h"

namespace {

class RasterStackTest : public ThreeCardStackFixture {
 protected:
  void SetUp() override {
    ThreeCardStackFixture::SetUp();
    ASSERT_TRUE(raster_.open());
    QBscreen = &raster_;
    QBnoui = false;
  }
  void TearDown() override {
    QBwindowevents = nullptr;
    QBfontlist.clear();
    ThreeCardStackFixture::TearDown();
  }
  QBRasterDisplay raster_;
};

TEST_F(RasterStackTest, TheCurrentCardIsDrawnIntoTheWindow) {
  stack_->setRect(QBRectangle{100, 100, 40, 30});
  ASSERT_TRUE(c1_->setColor(QB_SLOT_BACK, "255,0,0"_qb));
  ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
  ASSERT_NE(stack_->getWindow(), nullptr);
  QBRectangle rect{};
  ASSERT_TRUE(raster_.getWindowGeometry(stack_->getWindow(), rect));
  EXPECT_EQ(rect.width, 40);
  EXPECT_EQ(rect.height, 30);
  const QBPicture picture = picture_of(raster_, stack_->getWindow());
  ASSERT_EQ(picture.width, 40u);
  EXPECT_EQ(picture.at(0, 0), 0xFF0000u);
  EXPECT_EQ(picture.at(39, 29), 0xFF0000u);
}

// A new rect of an open stack moves and sizes its window at once, and the card is
// drawn again at the new size.
TEST_F(RasterStackTest, TheWindowOfAnOpenStackFollowsANewRect) {
  stack_->setRect(QBRectangle{100, 100, 40, 30});
  ASSERT_TRUE(c1_->setColor(QB_SLOT_BACK, "255,0,0"_qb));
  ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
  stack_->setRect(QBRectangle{120, 110, 60, 50});
  QBRectangle rect{};
  ASSERT_TRUE(raster_.getWindowGeometry(stack_->getWindow(), rect));
  EXPECT_EQ(rect.x, 120);
  EXPECT_EQ(rect.y, 110);
  EXPECT_EQ(rect.width, 60);
  EXPECT_EQ(rect.height, 50);
  const QBPicture picture = picture_of(raster_, stack_->getWindow());
  ASSERT_EQ(picture.width, 60u);
  EXPECT_EQ(picture.at(59, 49), 0xFF0000u);
}

// What the user does to a window reaches the stack shown in it as its messages; the
// close box closes the stack unless closeStackRequest is handled without passing.
TEST_F(RasterStackTest, WindowEventsReachTheStackOfTheWindow) {
  dispatch_connect_window_events();
  ASSERT_NE(QBwindowevents, nullptr);
  stack_->setRect(QBRectangle{100, 100, 40, 30});
  ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
  ASSERT_TRUE(stack_->setScript(
      "on mouseEnter\nglobal gLog\nput \"enter,\" after gLog\nend mouseEnter\n"
      "on mouseDown b\nglobal gLog\nput \"down\" && b & \",\" after gLog\nend mouseDown\n"
      "on mouseUp b\nglobal gLog\nput \"up\" && b & \",\" after gLog\nend mouseUp\n"
      "on keyDown k\nglobal gLog\nput \"key\" && k & \",\" after gLog\nend keyDown\n"
      "on closeStackRequest\nglobal gLog\nput \"close,\" after gLog\nif gLog contains \"key\" then pass closeStackRequest\nend closeStackRequest\n"));
  QBDrawable* window = stack_->getWindow();
  QBwindowevents->mouseMove(window, 10, 12);
  EXPECT_EQ(QBmousestack, stack_);
  EXPECT_EQ(QBmousex, 10);
  EXPECT_EQ(QBmousey, 12);
  QBwindowevents->mouseDown(window, 1, false);
  QBwindowevents->mouseUp(window, 1, false);
  QBwindowevents->closeRequest(window);
  EXPECT_TRUE(stack_->isOpen());
  EXPECT_TRUE(QBwindowevents->keyDown(window, "a", 'a'));
  QBwindowevents->closeRequest(window);
  EXPECT_FALSE(stack_->isOpen());
  std::string log;
  for (QBVariable* v = QBglobals; v != nullptr; v = v->getNext()) {
    if (text_of(v->getName()) == "gLog") log = value_of(v);
  }
  EXPECT_EQ(log, "enter,down 1,up 1,close,key a,close,");
  // A window that belongs to no stack reaches nobody.
  QBwindowevents->mouseDown(nullptr, 1, false);
  clearGlobal("gLog");
}

std::string platform_text(QBRasterDisplay& display) {
  QBOwnedText text(display.getClipboardText(nullptr, false));
  return text != nullptr ? std::string(text.get()) : "(none)";
}

// The platform clipboard holds what the engine last put into its clipboard: the text,
// or nothing for objects, never what another program had put there before.
TEST_F(RasterStackTest, ThePlatformClipboardHoldsWhatTheEngineLastPutIn) {
  ASSERT_TRUE(raster_.setClipboard(nullptr, false, util_clone_cstring("old"), 3));
  ASSERT_TRUE(QBclipboard.putText("one"_qb, nullptr));
  ASSERT_TRUE(QBclipboard.putText("two"_qb, nullptr));
  EXPECT_EQ(raster_.getClipboardType(nullptr), QB_CLIPBOARD_TEXT);
  EXPECT_EQ(platform_text(raster_), "one\ntwo");
  QBclipboard.dropLastParagraph();
  EXPECT_EQ(platform_text(raster_), "one");
  QBclipboard.clear();
  ASSERT_TRUE(raster_.setClipboard(nullptr, false, util_clone_cstring("old"), 3));
  ASSERT_TRUE(QBclipboard.putObject(new QBCard));
  EXPECT_EQ(raster_.getClipboardType(nullptr), QB_CLIPBOARD_EMPTY);
  EXPECT_TRUE(raster_.ownsClipboard(nullptr));
  EXPECT_EQ(platform_text(raster_), "");
  // Emptying the engine's clipboard gives the platform clipboard up.
  ASSERT_TRUE(QBclipboard.putText("three"_qb, nullptr));
  QBclipboard.clear();
  EXPECT_EQ(raster_.getClipboardType(nullptr), QB_CLIPBOARD_EMPTY);
  EXPECT_FALSE(raster_.ownsClipboard(nullptr));
}

// A button stand-in that notes the keys that pressed it by its mnemonic.
struct MnemonicButton : QBShortcutTarget {
  explicit MnemonicButton(QBObject* s) : stack(s) {}
  void activateShortcut(bool, uint32_t key) override { keys.push_back(key); }
  QBObject* shortcutStack() override { return stack; }
  QBObject* stack;
  std::vector<uint32_t> keys;
};

// Alt with a key that no stack takes presses the button of that mnemonic in any open
// stack, also from a window that belongs to no stack; without Alt nothing is pressed.
TEST_F(RasterStackTest, AltPressesTheMnemonicButtonOfAnotherStack) {
  dispatch_connect_window_events();
  QBStack* other = newStack("other");
  newCard(other, "o1");
  stack_->setRect(QBRectangle{100, 100, 40, 30});
  other->setRect(QBRectangle{200, 100, 40, 30});
  ASSERT_TRUE(other->openWindow(other->getRect(), QB_MODE_AS_STYLE));
  ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
  MnemonicButton button(other);
  ASSERT_TRUE(QBstacks.addMnemonic(&button, 'k'));
  struct Case {
    QBDrawable* window;
    const char* text;
    uint8_t modifiers;
    bool taken;
  };
  const Case cases[] = {
      {stack_->getWindow(), "k", 0, false},
      {stack_->getWindow(), "K", QB_MOD_ALT, true},
      {nullptr, "k", QB_MOD_ALT, true},
      {stack_->getWindow(), "j", QB_MOD_ALT, false},
      {stack_->getWindow(), "", QB_MOD_ALT, false},
  };
  size_t presses = 0;
  for (const Case& c : cases) {
    QBmodifierstate = c.modifiers;
    const uint32_t key = c.text[0] != '\0' ? static_cast<unsigned char>(c.text[0]) : 0xffe9;
    EXPECT_EQ(QBwindowevents->keyDown(c.window, c.text, key), c.taken) << c.text << " " << int{c.modifiers};
    if (c.taken) {
      ++presses;
      ASSERT_EQ(button.keys.size(), presses);
      EXPECT_EQ(button.keys.back(), key);
    }
  }
  EXPECT_EQ(button.keys.size(), presses);
  QBmodifierstate = 0;
  QBstacks.deleteMnemonic(&button);
}

// What a window system asks of the stacks besides events: a window's size limits,
// whether the abort key may stop the script, and the engine's clipboard text.
TEST_F(RasterStackTest, WindowSystemQueries) {
  dispatch_connect_window_events();
  stack_->setSizeLimits(50, 40, 600, 500);
  ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
  QBSizeLimits limits;
  ASSERT_TRUE(QBwindowevents->sizeLimits(stack_->getWindow(), limits));
  EXPECT_EQ(limits.min_width, 50);
  EXPECT_EQ(limits.min_height, 40);
  EXPECT_EQ(limits.max_width, 600);
  EXPECT_EQ(limits.max_height, 500);
  EXPECT_FALSE(QBwindowevents->sizeLimits(nullptr, limits));

  // The abort key stops the script unless allowInterrupts is false or the default
  // stack can't abort; then only the interrupt function sees it, until the event ends.
  QBdefaultstack = stack_;
  EXPECT_TRUE(util_abort_key_typed());
  EXPECT_FALSE(QBinterrupted);
  stack_->setFlag(true, QB_STACK_CANT_ABORT);
  EXPECT_FALSE(util_abort_key_typed());
  EXPECT_TRUE(QBinterrupted);
  EXPECT_TRUE(engine_interrupt_pending());
  util_reset_locks(false);
  EXPECT_FALSE(engine_interrupt_pending());
  stack_->setFlag(false, QB_STACK_CANT_ABORT);
  QBallowinterrupts = false;
  EXPECT_FALSE(util_abort_key_typed());
  EXPECT_TRUE(QBinterrupted);
  util_reset_locks(false);

  // Other programs get the copied text with CR LF line ends; one that takes the
  // system clipboard empties the engine's.
  EXPECT_EQ(QBwindowevents->clipboardText(), nullptr);
  ASSERT_TRUE(QBclipboard.putText("x\ny"_qb, nullptr));
  char* text = QBwindowevents->clipboardText();
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "x\r\ny");
  engine_delete(text);
  QBwindowevents->clipboardLost();
  EXPECT_EQ(QBclipboard.getText(), nullptr);
}

}  // namespace
