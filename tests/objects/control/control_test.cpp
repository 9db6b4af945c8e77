// The control base with the mouse and the keyboard: handles, resizing, creating by
// dragging with its messages, mouseEnter and mouseLeave, idle ticks, keys and double
// clicks; and a group's focus, tab-group keys and mouse forwarding.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/display/globals.h"
#include "core/display/look.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/graphics/globals.h"
#include "core/values/execpoint.h"
#include "objects/base/object_properties.h"
#include "objects/control/globals.h"
#include "objects/control/group.h"
#include "support/control_doubles.h"
#include "support/object_tree.h"
#include "support/recording_display.h"
#include "support/values.h"

namespace {

// A display whose mouse button is down while the test says so.
class PressDisplay : public QBRecordingDisplay {
 public:
  // The button number is ignored: one flag answers for all of them.
  bool getMouseButton(uint16_t button) override {
    (void)button;
    return down;
  }
  bool down = true;
};

// Gives left, top, right, bottom, the order the rect property uses, from the stored corner and
// size. A control at 10,20 that is 100 wide and 60 high reads "10,20,110,80".
std::string rect_of(const QBObject& object) {
  const QBRectangle& r = object.getRect();
  return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.x + r.width) + "," +
         std::to_string(r.y + r.height);
}

class ControlTest : public ObjectTreeFixture {
 protected:
  void SetUp() override {
    ObjectTreeFixture::SetUp();
    // The services and the display are global pointers to members of this fixture. TearDown sets
    // them to null again before the members are destroyed.
    QBcontrolservices = &services_;
    services_.cards = &tree_.card;
    services_.currentCard = &tree_.card;
    QBscreen = &display_;
  }
  void TearDown() override {
    QBscreen = nullptr;
    QBcontrolservices = nullptr;
    ObjectTreeFixture::TearDown();
  }

  // A control on the card at the rectangle, noting its messages in heard_.
  std::unique_ptr<QBTestControl> control(const char* rect, uint16_t type = QB_TYPE_BUTTON, const char* name = "button") {
    std::unique_ptr<QBTestControl> c(new QBTestControl(type, name, QB_TAG_BUTTON));
    c->setId(77);
    c->setOwner(&tree_.card);
    c->setPropertyText(QB_P_RECT, QBString::fromCString(rect));
    // Attached last, so the list starts with what the test itself causes and not with the setup
    // above.
    c->heard = &heard_;
    return c;
  }

  QBRecordingControlServices services_;
  PressDisplay display_;
  // Controls made by control() share this list, so a test also sees the order of messages between
  // two controls. It lives in the fixture and so outlasts the controls local to a test.
  std::vector<std::string> heard_;
};

TEST_F(ControlTest, HandlesAreEightPixelsOrAThirdOfTheSmallerSideAndAtLeastThree) {
  struct Case {
    const char* rect;
    uint16_t size;
  };
  // A third of the smaller side, held between 3 and 8: 60 gives 20 and is cut to 8, 12 gives 4,
  // while 6 and 2 give less than 3 and are raised to it.
  const Case cases[] = {{"0,0,100,60", 8}, {"0,0,100,12", 4}, {"0,0,100,6", 3}, {"0,0,2,2", 3}};
  for (const Case& c : cases) {
    auto ctl = control(c.rect);
    QBRectangle handles[QB_HANDLE_COUNT];
    ctl->handleRects(handles);
    for (const QBRectangle& h : handles) {
      EXPECT_EQ(h.width, c.size) << c.rect;
      EXPECT_EQ(h.height, c.size) << c.rect;
    }
  }
  auto ctl = control("10,20,110,80");
  QBRectangle h[QB_HANDLE_COUNT];
  ctl->handleRects(h);
  // Top-left, top-middle, top-right, middle-left, middle-right, bottom row.
  const int16_t xs[] = {10, 56, 102, 10, 102, 10, 56, 102};
  // The handles lie inside the rectangle. With 8-pixel handles the right column starts at 110 - 8
  // = 102 and the bottom row at 80 - 8 = 72; the middle ones are centred, at 10 + (100 - 8) / 2 =
  // 56 across and 20 + (60 - 8) / 2 = 46 down.
  const int16_t ys[] = {20, 20, 20, 46, 46, 72, 72, 72};
  for (int i = 0; i < QB_HANDLE_COUNT; ++i) {
    EXPECT_EQ(h[i].x, xs[i]) << i;
    EXPECT_EQ(h[i].y, ys[i]) << i;
  }
}

TEST_F(ControlTest, TheHandleUnderTheMouseNamesItsEdgesAndTheGrabOffset) {
  auto ctl = control("10,20,110,80");
  // This point lies in the bottom-right handle, which covers 102 to 110 and 72 to 80. The grab
  // offset is the distance to the edges, 110 - 108 and 80 - 78, and is used later to keep the edge
  // from jumping to the pointer.
  ctl->setMousePosition(108, 78);
  EXPECT_EQ(ctl->hitHandle(), uint32_t{QB_CSTATE_RESIZE_RIGHT | QB_CSTATE_RESIZE_BOTTOM});
  EXPECT_EQ(QBgraboffsetx, 2);
  EXPECT_EQ(QBgraboffsety, 2);
  ctl->setMousePosition(58, 21);
  EXPECT_EQ(ctl->hitHandle(), uint32_t{QB_CSTATE_RESIZE_TOP});
  ctl->setMousePosition(50, 50);
  EXPECT_EQ(ctl->hitHandle(), 0u);
  // A locked control can't be resized, so the same point that hit a handle above now hits none.
  ctl->setPropertyText(QB_P_LOCK_LOC, QBString::fromCString("true"));
  ctl->setMousePosition(108, 78);
  EXPECT_EQ(ctl->hitHandle(), 0u);
}

TEST_F(ControlTest, ANewControlIsDraggedOutFromTheSnappedPointAndAnnouncedOnRelease) {
  services_.tool = QB_TOOL_BUTTON;
  auto ctl = control("0,0,1,1");
  // The start is snapped to multiples of 4, so 13,22 becomes 12,24. The bottom-right edges are
  // then the ones that follow the pointer.
  ctl->createByDrag(13, 22);
  // 8 x 8 at the snapped point, then grown to the pointer by the bottom-right handle.
  EXPECT_EQ(ctl->getState() & uint32_t{QB_CSTATE_RESIZE_RIGHT | QB_CSTATE_RESIZE_BOTTOM},
            uint32_t{QB_CSTATE_RESIZE_RIGHT | QB_CSTATE_RESIZE_BOTTOM});
  EXPECT_EQ(rect_of(*ctl), "12,24,20,32");
  // The pointer starts left of and above the snapped corner, which must not count as dragging past
  // the opposite edge.
  EXPECT_EQ(ctl->flips, 0);
  ctl->mouseMove(61, 47);
  EXPECT_EQ(rect_of(*ctl), "12,24,64,48");
  // Never narrower than 8 when dragged back past the start.
  ctl->mouseMove(13, 40);
  EXPECT_GE(ctl->getRect().width, QB_MIN_CONTROL_SIZE);
  heard_.clear();
  // The release of a new control sends newButton in place of resizeControl, then the usual
  // mouseUp, and drops the creating and resizing bits.
  ctl->editMouseUp();
  EXPECT_EQ(heard_, (std::vector<std::string>{"newButton", "mouseUp"}));
  EXPECT_EQ(ctl->getState() & (QB_CSTATE_CREATING | QB_CSTATE_RESIZING), 0u);
}

TEST_F(ControlTest, ResizingByTheRightHandlePastTheLeftEdgeFlipsTheControl) {
  // Without the grid the edges follow the pointer exactly, so the numbers below can be worked out
  // from the grab offset alone.
  QBgrid = false;
  auto ctl = control("100,100,200,150");
  ctl->setMousePosition(198, 125);
  // hitHandle returns the resize bits and also stores the grab offset, here 200 - 198 = 2. The
  // bits have to be in the state before resizeByHandle is called, since they tell it which edges
  // move.
  ctl->setState(true, ctl->hitHandle());
  ASSERT_NE(ctl->getState() & QB_CSTATE_RESIZE_RIGHT, 0u);
  // The right edge goes to the pointer plus the grab offset: 150 + 2 = 152.
  ctl->resizeByHandle(150, 125);
  EXPECT_EQ(rect_of(*ctl), "100,100,152,150");
  // Now the right edge would be at 92, left of the left edge at 100. The control flips once, the
  // left handle takes over from the right one, and the width stays at the minimum.
  ctl->resizeByHandle(90, 125);
  EXPECT_EQ(ctl->flips, 1);
  EXPECT_NE(ctl->getState() & QB_CSTATE_RESIZE_LEFT, 0u);
  EXPECT_EQ(ctl->getState() & QB_CSTATE_RESIZE_RIGHT, 0u);
  EXPECT_EQ(ctl->getRect().width, QB_MIN_CONTROL_SIZE);
  heard_.clear();
  ctl->editMouseUp();
  EXPECT_EQ(heard_, (std::vector<std::string>{"resizeControl", "mouseUp"}));
}

TEST_F(ControlTest, APressThatAHandlerTakesStopsThePointerTool) {
  services_.tool = QB_TOOL_POINTER;
  auto ctl = control("0,0,100,100");
  ctl->setScript("on mouseDown\nend mouseDown\n");
  ctl->setMousePosition(50, 50);
  // mouseDown goes to the script first. A handler that doesn't pass it has dealt with the press,
  // so no move begins.
  ctl->editMouseDown(true);
  EXPECT_EQ(ctl->getState() & QB_CSTATE_MOVING, 0u);
  // A handler that passes it lets the move start; the release reports the move.
  ctl->setScript("on mouseDown\n pass mouseDown\nend mouseDown\n");
  services_.log.clear();
  ctl->editMouseDown(true);
  ASSERT_NE(ctl->getState() & QB_CSTATE_MOVING, 0u);
  // The selection moves: the control is selected by the press and hands the pointer on.
  ctl->mouseMove(60, 55);
  // Asserted, not just expected, because the next lines index the first three entries.
  ASSERT_GE(services_.log.size(), 3u);
  EXPECT_EQ(services_.log[0].rfind("pressSelect", 0), 0u);
  // The move starts from the point of the press, 50,50, and not from where the pointer is by the
  // first mouseMove.
  EXPECT_EQ(services_.log[1], "startMove 50,50");
  EXPECT_EQ(services_.log[2], "continueMove 60,55");
  heard_.clear();
  services_.moved = true;
  ctl->editMouseUp();
  EXPECT_EQ(heard_, (std::vector<std::string>{"moveControl", "mouseUp"}));
  // With no button held the press ends at once.
  display_.down = false;
  // The script still passes mouseDown, so it is the released button that keeps the move from
  // starting.
  ctl->editMouseDown(true);
  EXPECT_EQ(ctl->getState() & QB_CSTATE_MOVING, 0u);
}

TEST_F(ControlTest, MouseEnterAndLeaveFollowTheControlUnderThePointer) {
  auto first = control("0,0,10,10");
  auto second = control("20,0,30,10");
  first->mouseEnter();
  EXPECT_EQ(QBmouseovercontrol, first.get());
  heard_.clear();
  // Nobody calls mouseLeave on the first control: the second finds it in QBmouseovercontrol and
  // lets it leave before it enters itself.
  second->mouseEnter();
  EXPECT_EQ(heard_, (std::vector<std::string>{"mouseLeave", "mouseEnter"}));
  EXPECT_EQ(QBmouseovercontrol, second.get());
  heard_.clear();
  second->mouseLeave();
  EXPECT_EQ(heard_, (std::vector<std::string>{"mouseLeave"}));
  EXPECT_EQ(QBmouseovercontrol, nullptr);
  // Leaving puts the stored pointer just outside, one pixel left of the control's left edge at 20,
  // so that it no longer counts as being within.
  EXPECT_EQ(second->getMouseX(), 19);
  // A control that goes away is forgotten.
  first->mouseEnter();
  // The destructor has to clear the global, or the next mouseEnter would send mouseLeave to a
  // deleted control.
  first.reset();
  EXPECT_EQ(QBmouseovercontrol, nullptr);
}

TEST_F(ControlTest, MouseMovesByTool) {
  auto ctl = control("0,0,100,100");
  EXPECT_TRUE(ctl->mouseMove(50, 50));
  EXPECT_EQ(heard_, (std::vector<std::string>{"mouseMove"}));
  heard_.clear();
  // 150 is right of the edge at 100, so the move is neither taken nor announced.
  EXPECT_FALSE(ctl->mouseMove(150, 50));
  EXPECT_TRUE(heard_.empty());
  ctl->setPropertyText(QB_P_DISABLED, QBString::fromCString("true"));
  EXPECT_FALSE(ctl->mouseMove(50, 50));
  ctl->setPropertyText(QB_P_DISABLED, QBString::fromCString("false"));
  services_.tool = QB_TOOL_FIELD;
  EXPECT_FALSE(ctl->mouseMove(50, 50));  // not selected
  ctl->setState(true, QB_STATE_SELECTED);
  EXPECT_TRUE(ctl->mouseMove(50, 50));
  services_.tool = 2;  // brush
  // The control is still selected, so here it is the tool that makes it refuse the move.
  EXPECT_FALSE(ctl->mouseMove(50, 50));
}

TEST_F(ControlTest, IdleTicksRunMouseWithinAndQueueTheNext) {
  auto ctl = control("0,0,100,100");
  ctl->setScript("on mouseWithin\nend mouseWithin\n");
  ASSERT_TRUE(ctl->compileScript(false));
  ctl->open();
  ctl->setMousePosition(10, 10);
  // Counted after open, so that only what the ticks add is compared.
  const uint32_t queued = QBpending.count();
  heard_.clear();
  // The tick is called by hand and not taken from the queue, so the count grows by exactly the one
  // tick queued for later. That one stays queued, which is why the count is the same after the
  // tick outside.
  ctl->timer(QB_MESSAGE_IDLE, nullptr);
  EXPECT_EQ(heard_, (std::vector<std::string>{"mouseWithin"}));
  EXPECT_EQ(QBpending.count(), queued + 1);
  // Outside, nothing runs and nothing is queued.
  ctl->setMousePosition(200, 10);
  heard_.clear();
  ctl->timer(QB_MESSAGE_IDLE, nullptr);
  EXPECT_TRUE(heard_.empty());
  EXPECT_EQ(QBpending.count(), queued + 1);
  ctl->close();
}

TEST_F(ControlTest, SpaceReturnAndEnterClickAFocusedControl) {
  auto ctl = control("0,0,10,10");
  // Space comes with its character; Return (0xff0d) and the keypad's Enter (0xff8d) are known by
  // their key codes alone.
  for (uint32_t key : {32u, 0xff0du, 0xff8du}) {
    heard_.clear();
    EXPECT_TRUE(ctl->keyDown(key == 32 ? " " : "", key));
    EXPECT_EQ(heard_.back(), "mouseUp");
  }
  EXPECT_FALSE(ctl->keyDown("a", 'a'));
}

TEST_F(ControlTest, DoubleClicksByTool) {
  auto ctl = control("0,0,10,10");
  EXPECT_TRUE(ctl->doubleDown(1));
  EXPECT_EQ(heard_.back(), "mouseDoubleDown");
  services_.tool = 2;  // brush
  // The brush leaves double clicks of the first button to others, but the third button still
  // reaches the control.
  EXPECT_FALSE(ctl->doubleDown(1));
  EXPECT_FALSE(ctl->doubleUp(1));
  EXPECT_TRUE(ctl->doubleDown(3));
  services_.tool = QB_TOOL_POINTER;
  heard_.clear();
  EXPECT_TRUE(ctl->doubleUp(1));
  EXPECT_EQ(heard_, (std::vector<std::string>{"mouseUp", "mouseDoubleUp"}));
}

TEST_F(ControlTest, FocusInAndOutSendTheirMessagesOnlyWithTraversal) {
  auto ctl = control("0,0,10,10");
  ctl->focusIn();
  EXPECT_TRUE(heard_.empty());
  ctl->setPropertyText(QB_P_TRAVERSAL_ON, QBString::fromCString("true"));
  ctl->focusIn();
  ctl->focusOut();
  // The second call finds the focus already gone and sends nothing, so focusOut is heard once.
  ctl->focusOut();
  EXPECT_EQ(heard_, (std::vector<std::string>{"focusIn", "focusOut"}));
  // The Motif look draws a focus border around the control, but stores it without.
  QBlookandfeel = QB_LOOK_MOTIF;
  // The border of 2 is added on all four sides: 0,0,10,10 grows to -2,-2,12,12 and shrinks back
  // when the focus goes.
  ctl->focusIn();
  EXPECT_EQ(rect_of(*ctl), "-2,-2,12,12");
  EXPECT_EQ(ctl->focusBorderWidth(), 2);
  ctl->focusOut();
  EXPECT_EQ(rect_of(*ctl), "0,0,10,10");
}

TEST_F(ControlTest, ArrowKeysMoveTheFocusAroundATabGroup) {
  QBGroup group;
  group.setOwner(&tree_.card);
  group.setPropertyText(302, QBString::fromCString("true"));  // tabGroupBehavior
  std::vector<QBTestControl*> children;
  for (int i = 0; i < 3; ++i) {
    QBTestControl* c = new QBTestControl(QB_TYPE_BUTTON, "button", QB_TAG_BUTTON);
    c->setId(static_cast<uint32_t>(80 + i));
    // Without traversal a child takes no part in the focus, and the arrow keys would have nowhere
    // to go.
    c->setPropertyText(QB_P_TRAVERSAL_ON, QBString::fromCString("true"));
    // The group takes the child over, so the test deletes none of them.
    group.addControl(c);
    children.push_back(c);
  }
  group.focusIn();
  EXPECT_EQ(group.getFocusedChild(), children[0]);
  EXPECT_NE(children[0]->getState() & QB_STATE_FOCUSED, 0u);
  EXPECT_TRUE(group.keyDown("", 0xff53));  // right
  EXPECT_EQ(group.getFocusedChild(), children[1]);
  EXPECT_EQ(children[0]->getState() & QB_STATE_FOCUSED, 0u);
  EXPECT_TRUE(group.keyDown("", 0xff54));  // down
  EXPECT_EQ(group.getFocusedChild(), children[2]);
  EXPECT_TRUE(group.keyDown("", 0xff53));  // wraps around
  EXPECT_EQ(group.getFocusedChild(), children[0]);
  EXPECT_TRUE(group.keyDown("", 0xff51));  // left, backwards around
  EXPECT_EQ(group.getFocusedChild(), children[2]);
  // A focused tab group lets one Tab step leave it.
  EXPECT_FALSE(group.focusNext(false));
  // The group no longer reports a focused child but remembers which it was, as the next focusIn
  // shows.
  group.focusOut();
  EXPECT_EQ(group.getFocusedChild(), nullptr);
  EXPECT_EQ(children[2]->getState() & QB_STATE_FOCUSED, 0u);
  // Focused again, the group goes back to the child that had the focus.
  group.focusIn();
  EXPECT_EQ(group.getFocusedChild(), children[2]);
}

TEST_F(ControlTest, AGroupHandsTheMouseToTheChildUnderThePointer) {
  QBGroup group;
  group.setOwner(&tree_.card);
  QBTestControl* low = new QBTestControl(QB_TYPE_BUTTON, "button", QB_TAG_BUTTON);
  low->setPropertyText(QB_P_RECT, QBString::fromCString("0,0,50,50"));
  QBTestControl* high = new QBTestControl(QB_TYPE_BUTTON, "button", QB_TAG_BUTTON);
  high->setPropertyText(QB_P_RECT, QBString::fromCString("25,25,75,75"));
  std::vector<std::string> low_heard;
  std::vector<std::string> high_heard;
  low->heard = &low_heard;
  high->heard = &high_heard;
  group.addControl(low);
  // Added last, so it lies on top. The point 30,30 is in both rectangles, while 10,10 is in the
  // lower one alone.
  group.addControl(high);
  // Where both lie the top one takes the pointer.
  EXPECT_TRUE(group.mouseMove(30, 30));
  EXPECT_EQ(group.getMouseChild(), high);
  EXPECT_EQ(QBmouseovercontrol, high);
  EXPECT_TRUE(group.mouseMove(10, 10));
  EXPECT_EQ(group.getMouseChild(), low);
  EXPECT_EQ(high_heard.back(), "mouseLeave");
  EXPECT_FALSE(group.mouseMove(200, 200));
  EXPECT_EQ(group.getMouseChild(), nullptr);
  EXPECT_EQ(low_heard.back(), "mouseLeave");
  // Under the pointer tool a press edits the whole group.
  group.mouseMove(10, 10);
  services_.tool = QB_TOOL_POINTER;
  low_heard.clear();
  EXPECT_TRUE(group.mouseDown(1));
  EXPECT_TRUE(low_heard.empty());
  EXPECT_TRUE(group.mouseUp(1));
  // With this set, the press goes to the child under the pointer instead of the whole group. The
  // child refuses it, so the group must not be left in the pressed state.
  QBselectgroupedcontrols = true;
  EXPECT_FALSE(group.mouseDown(1));  // the test control takes no press
  EXPECT_EQ(group.getState() & QB_CSTATE_PRESSED, 0u);
  // Removing a child lets go of it.
  group.mouseMove(10, 10);
  group.removeControl(low);
  EXPECT_EQ(group.getMouseChild(), nullptr);
  // Once removed, the child belongs to the caller again and has to be deleted here.
  delete low;
}

}  // namespace
