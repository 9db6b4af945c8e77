// The cursor a stack's window shows: the tool's, the text cursor over editable text,
// a script's cursor and defaultCursor, and the watch while the engine is busy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base/error.h"
#include "core/base/errorcodes.h"
#include "core/display/cursors.h"
#include "core/display/globals.h"
#include "core/display/modifiers.h"
#include "core/script/expression.h"
#include "core/script/propertyids.h"
#include "core/values/execpoint.h"
#include "expressions/properties/globalproperties.h"
#include "objects/stack/card.h"
#include "objects/stack/interface_locks.h"
#include "objects/stack/stack.h"
#include "objects/stack/stack_cursor.h"
#include "platform/raster/raster_display.h"
#include "support/stack_commands.h"
#include "support/expression_eval.h"

namespace {

// Opens the stack on a raster display that can report the cursor of a window, so the tests check
// what is really shown and not just what the stack chose.
class StackCursorTest : public ThreeCardStackFixture {
 protected:
  void SetUp() override {
    ThreeCardStackFixture::SetUp();
    ASSERT_TRUE(raster_.open());
    // The display must be in place before openWindow, which needs a screen to make the window on.
    QBscreen = &raster_;
    QBnoui = false;
    stack_->setRect(QBRectangle{100, 100, 40, 30});
    ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
    ASSERT_NE(stack_->getWindow(), nullptr);
    // The pointer counts as being over this stack; typing hides the cursor only there.
    QBmousestack = stack_;
  }
  void TearDown() override {
    QBfontlist.clear();
    ThreeCardStackFixture::TearDown();
  }
  QBCursor shown() const { return raster_.cursorOf(stack_->getWindow()); }
  // Sets a global property from text, as a script would. A refused value gives false and leaves
  // its errors in QBexecerrors for the test to look at.
  bool set(int32_t id, const char* value) {
    QBExecPoint ep;
    EXPECT_TRUE(ep.copyString(value, static_cast<uint32_t>(strlen(value))));
    return global_property_set(id, ep, stack_, 1, 1) == QBEvalStatus::kOk;
  }
  // A property may answer with a number, which is turned into text here: 7 becomes "7". A cursor
  // that is not set reads as an empty string.
  std::string get(int32_t id) {
    QBExecPoint ep;
    EXPECT_EQ(global_property_get(id, ep, stack_, 1, 1), QBEvalStatus::kOk);
    if (ep.kind == QB_VALUE_NUMBER) {
      EXPECT_TRUE(ep.numberToString());
    }
    return std::string(ep.getString().sptr, ep.getString().length);
  }

  QBRasterDisplay raster_;
};

TEST_F(StackCursorTest, EachToolShowsItsCursor) {
  // In an editable stack the global tool is the stack's.
  stack_->setMode(1);
  const struct {
    uint16_t tool;
    uint16_t cursor;
  } cases[] = {
      {QB_TOOL_BROWSE, QB_CURSOR_HAND},   {QB_TOOL_POINTER, QB_CURSOR_ARROW},  {QB_TOOL_HELP, QB_CURSOR_HELP},
      {QB_TOOL_BRUSH, QB_CURSOR_BRUSH},   {QB_TOOL_ERASER, QB_CURSOR_ERASER},  {QB_TOOL_SPRAY, QB_CURSOR_SPRAY},
      {QB_TOOL_BUCKET, QB_CURSOR_BUCKET}, {QB_TOOL_PENCIL, QB_CURSOR_PENCIL},  {QB_TOOL_DROPPER, QB_CURSOR_DROPPER},
      {QB_TOOL_BUTTON, QB_CURSOR_PLUS},   {QB_TOOL_GRAPHIC, QB_CURSOR_PLUS},   {QB_TOOL_SELECT, QB_CURSOR_PLUS},
  };
  for (const auto& c : cases) {
    QBtool = c.tool;
    // Assigning QBtool changes nothing on the screen by itself, so the stack is asked to choose
    // its cursor again.
    stack_->resetCursor(true);
    EXPECT_EQ(shown(), QBcursors[c.cursor]) << "tool " << c.tool;
    EXPECT_EQ(stack_->getShownCursor(), QBcursors[c.cursor]);
  }
  // Every id the tools choose is a cursor of its own.
  EXPECT_NE(QBcursors[QB_CURSOR_HAND], QBCursor::none);
  EXPECT_NE(QBcursors[QB_CURSOR_HAND], QBcursors[QB_CURSOR_ARROW]);
}

TEST_F(StackCursorTest, OverEditableTextTheTextCursorShowsAndTheDraggingOnesWhileTextIsDragged) {
  stack_->enterText();
  EXPECT_EQ(shown(), QBcursors[QB_CURSOR_IBEAM]);
  QBactivefield = b1_;  // any control stands for the field
  // Both the active field and the drag flag are set for this case. They are assigned directly, so
  // each change needs a resetCursor to show; with the control key down the drag becomes a copy.
  QBtextdrag = true;
  stack_->resetCursor(false);
  EXPECT_EQ(shown(), QBcursors[QB_CURSOR_DRAG_TEXT]);
  QBmodifierstate = QB_MOD_CONTROL;
  stack_->resetCursor(false);
  EXPECT_EQ(shown(), QBcursors[QB_CURSOR_DRAG_COPY]);
  // The drag state is undone before leaveText, so that the cursor chosen there is the browse
  // tool's hand.
  QBactivefield = nullptr;
  QBtextdrag = false;
  QBmodifierstate = 0;
  stack_->leaveText();
  EXPECT_EQ(QBtextcursorcount, 0);
  EXPECT_EQ(shown(), QBcursors[QB_CURSOR_HAND]);
  // Leaving the window forgets the texts the pointer was over.
  stack_->enterText();
  // There is no leaveText to match the enterText above: mouseLeave itself must bring the count
  // back to 0.
  stack_->mouseLeave();
  EXPECT_EQ(QBtextcursorcount, 0);
}

TEST_F(StackCursorTest, AScriptsCursorLastsItsEventUnlessLocked) {
  EXPECT_EQ(get(QB_P_CURSOR), "");
  ASSERT_TRUE(set(QB_P_CURSOR, "7"));
  EXPECT_EQ(get(QB_P_CURSOR), "7");
  EXPECT_EQ(shown(), QBcursors[QB_CURSOR_CROSS]);
  // Moves do not take it back.
  stack_->mouseMove(5, 5);
  EXPECT_EQ(shown(), QBcursors[QB_CURSOR_CROSS]);
  // The end of the event takes the script's cursor away, and the browse tool's hand returns. With
  // lockCursor set, the same call further down leaves cursor 9 in place.
  util_reset_locks(true);
  EXPECT_EQ(get(QB_P_CURSOR), "");
  EXPECT_EQ(shown(), QBcursors[QB_CURSOR_HAND]);

  ASSERT_TRUE(set(QB_P_LOCK_CURSOR, "true"));
  ASSERT_TRUE(set(QB_P_CURSOR, "9"));
  util_reset_locks(true);
  EXPECT_EQ(get(QB_P_CURSOR), "9");
  EXPECT_EQ(shown(), QBcursors[QB_CURSOR_IBEAM]);
}

// Each set of cursor 6 shows the next picture and the one after the last is the first again. With
// a count of 8, turn 8 would show what turn 0 did. The property reads 6 throughout.
TEST_F(StackCursorTest, TheBusyCursorTurnsAtEverySet) {
  for (int turn = 0; turn < 9; ++turn) {
    ASSERT_TRUE(set(QB_P_CURSOR, "6"));
    EXPECT_EQ(get(QB_P_CURSOR), "6");
    EXPECT_EQ(shown(), QBcursors[QB_CURSOR_BUSY_FIRST + turn % QB_CURSOR_BUSY_COUNT]) << "turn " << turn;
  }
}

TEST_F(StackCursorTest, BadCursorsAreErrorsAndChangeNothing) {
  // A good value comes first, so that the reads at the end can show that the failed sets left it
  // alone.
  ASSERT_TRUE(set(QB_P_CURSOR, "8"));
  EXPECT_FALSE(set(QB_P_CURSOR, "hand"));
  // Searches for the code instead of comparing the whole list, so other codes may be recorded
  // beside it.
  EXPECT_NE(error_codes(QBexecerrors).find(std::to_string(QB_EE_CURSOR_NOT_A_NUMBER)), std::string::npos);
  QBexecerrors.clear();
  // No image of that id in the stack.
  EXPECT_FALSE(set(QB_P_DEFAULT_CURSOR, "5000"));
  EXPECT_EQ(error_codes(QBexecerrors), std::to_string(QB_EE_CURSOR_NO_IMAGE));
  QBexecerrors.clear();
  EXPECT_EQ(get(QB_P_CURSOR), "8");
  EXPECT_EQ(get(QB_P_DEFAULT_CURSOR), "");
}

TEST_F(StackCursorTest, TheDefaultCursorIsTheBrowseToolsOverNoText) {
  // The stack shows the new default at once, without a resetCursor from the test.
  ASSERT_TRUE(set(QB_P_DEFAULT_CURSOR, "1"));
  EXPECT_EQ(get(QB_P_DEFAULT_CURSOR), "1");
  EXPECT_EQ(shown(), QBcursors[QB_CURSOR_ARROW]);
  // It outlives the event; over text the text cursor shows.
  util_reset_locks(true);
  EXPECT_EQ(shown(), QBcursors[QB_CURSOR_ARROW]);
  stack_->enterText();
  EXPECT_EQ(shown(), QBcursors[QB_CURSOR_IBEAM]);
  stack_->leaveText();
  EXPECT_EQ(shown(), QBcursors[QB_CURSOR_ARROW]);
}

TEST_F(StackCursorTest, WhileTheEngineIsBusyTheWatchShowsWhateverElseIsChosen) {
  ASSERT_TRUE(set(QB_P_CURSOR, "7"));
  // Marks the engine as busy through QBcursorset. The watch then goes before both the script's
  // cursor 7 and the text cursor.
  util_set_cursor(nullptr, false);
  EXPECT_EQ(shown(), QBcursors[QB_CURSOR_WATCH]);
  stack_->enterText();
  EXPECT_EQ(shown(), QBcursors[QB_CURSOR_WATCH]);
  stack_->leaveText();
  // A nested event starts without it and gives it back.
  QBSavedLocks saved;
  // Saving alone already clears the busy flag, with no util_reset_locks in between; restoring sets
  // it again.
  util_save_locks(saved);
  EXPECT_FALSE(QBcursorset);
  util_restore_locks(saved);
  EXPECT_TRUE(QBcursorset);
  // The end of the event drops the watch and the script's cursor together, so the hand shows and
  // not the cross of cursor 7.
  util_reset_locks(true);
  EXPECT_EQ(shown(), QBcursors[QB_CURSOR_HAND]);
  // Under lockCursor the engine shows no watch.
  QBlockcursor = true;
  util_set_cursor(nullptr, true);
  EXPECT_FALSE(QBcursorset);
}

TEST_F(StackCursorTest, TypingHidesThePointerOnlyInTheStackUnderIt) {
  stack_->setArrowCursor();
  EXPECT_EQ(shown(), QBcursors[QB_CURSOR_HIDDEN]);
  stack_->resetCursor(false);
  // With the pointer over no stack, setArrowCursor must leave the hand that resetCursor has just
  // brought back.
  QBmousestack = nullptr;
  stack_->setArrowCursor();
  EXPECT_EQ(shown(), QBcursors[QB_CURSOR_HAND]);
}

TEST_F(StackCursorTest, ClosingTheStackUnderThePointerForgetsTheTextsItWasOver) {
  stack_->enterText();
  // Closed while a text is still counted. Both globals must be reset, or the count would carry
  // over to the next stack and QBmousestack would still name the closed one.
  stack_->close();
  EXPECT_EQ(QBtextcursorcount, 0);
  EXPECT_EQ(QBmousestack, nullptr);
}

}  // namespace
