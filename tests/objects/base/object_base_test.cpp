// The object base: construction, duplication, destruction with the lists that refer to
// an object, the key messages, focus and visibility.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/globals.h"
#include "core/display/globals.h"
#include "core/script/expression.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/base/object_properties.h"
#include "support/object_tree.h"
#include "support/test_object.h"

namespace {

// Duplicates an object the way a subclass's copy does.
struct Duplicate : QBObject {
  Duplicate(const QBObject& source, bool& ok) : QBObject(source, ok) {}
};

// An undo list or clipboard: owns the objects it holds and deletes them when it goes,
// unless an object was destroyed first.
class RecordingList : public QBObjectWatcher {
 public:
  // Deleting an object calls objectDestroyed on this list, which erases from held. Swapping the
  // pointers into a local first keeps that erase from invalidating the loop's iterators; the
  // callbacks then find held empty.
  ~RecordingList() override {
    std::vector<QBObject*> left;
    left.swap(held);
    for (QBObject* o : left) delete o;
  }
  // The notice is recorded even for an object this list doesn't hold. The pointer is compared but
  // not dereferenced, as the object is already on its way out, and remove with erase drops
  // duplicates too.
  void objectDestroyed(QBObject* object) override {
    notices.push_back(object);
    held.erase(std::remove(held.begin(), held.end(), object), held.end());
  }
  std::vector<QBObject*> held;
  std::vector<QBObject*> notices;
};

using ObjectBaseTest = ObjectTreeFixture;

TEST_F(ObjectBaseTest, AFreshObjectHasTheConstructionDefaults) {
  QBObject o;
  EXPECT_EQ(o.getId(), 0u);
  EXPECT_EQ(o.getOwner(), nullptr);
  EXPECT_EQ(o.getFlags(), 0x960u);
  EXPECT_EQ(o.getBorderWidth(), 2);
  EXPECT_EQ(o.getShadowOffset(), 4);
  EXPECT_EQ(o.getInk(), 3);
  EXPECT_EQ(o.getExtraFlags(), 0);
  EXPECT_EQ(o.getOpenCount(), 0);
  // The links form a ring: an object linked to nothing else is its own neighbour, not null.
  EXPECT_EQ(o.next(), &o);
  EXPECT_EQ(o.getType(), QB_TYPE_CONTROL);
  EXPECT_STREQ(o.getTypeName(), "control");
}

TEST_F(ObjectBaseTest, ACopyIsDeepHasNoIdAndIsNeverSelected) {
  QBTestObject source(QB_TYPE_BUTTON, "button", &tree_.card, 30, "orig", "on mouseUp\nend mouseUp\n");
  // The source gets values that differ from the construction defaults, so a member the copy left
  // out would show below. Ink is one: "blend" is stored as 18, where a fresh object has 3.
  ASSERT_EQ(source.setPropertyText(QB_P_RECT, QBString::fromCString("1,2,3,4")), QBEvalStatus::kOk);
  ASSERT_EQ(source.setPropertyText(QB_P_ALT_ID, QBString::fromCString("5")), QBEvalStatus::kOk);
  ASSERT_EQ(source.setPropertyText(QB_P_INK, QBString::fromCString("blend")), QBEvalStatus::kOk);
  ASSERT_EQ(source.setPropertyText(QB_P_CUSTOM_PROPERTY_SET, QBString::fromCString("s")), QBEvalStatus::kOk);
  QBExecPoint value;
  value.copyString("v", 1);
  ASSERT_EQ(source.setProperty(0, QB_CUSTOM_PROPERTY, value, QBString::fromCString("k"), QBString(), false),
            QBEvalStatus::kOk);
  source.select();
  bool ok = false;
  Duplicate* copy = new Duplicate(source, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(copy->getId(), 0u);
  EXPECT_EQ(copy->getOwner(), &tree_.card);
  EXPECT_STREQ(copy->getName(), "orig");
  // STREQ compares the text and NE the pointers: equal names at different addresses mean that the
  // copy has its own string.
  EXPECT_NE(copy->getName(), source.getName());
  EXPECT_STREQ(copy->getScript(), source.getScript());
  EXPECT_EQ(copy->getHandlerlist(), nullptr);
  // The rect text is left, top, right, bottom, so 1,2,3,4 gives a width of 3 - 1 = 2.
  EXPECT_EQ(copy->getRect().width, 2);
  EXPECT_EQ(copy->getAltId(), 5);
  EXPECT_EQ(copy->getInk(), 18);
  EXPECT_EQ(copy->getState() & QB_STATE_SELECTED, 0u);
  ASSERT_NE(copy->getPropertySets(), nullptr);
  EXPECT_NE(copy->getPropertySets(), source.getPropertySets());
  EXPECT_EQ(text_of(copy->getPropertySets()->getName()), "s");
  // The copy's sets are its own.
  ASSERT_EQ(source.setPropertyText(QB_P_CUSTOM_PROPERTY_SETS, QBString()), QBEvalStatus::kOk);
  EXPECT_NE(copy->getPropertySets()->lookupElement(QBString::fromCString("k"), false, false), nullptr);
  delete copy;

  // Without an owner the copy goes to the default stack.
  QBdefaultstack = &tree_.stack;
  QBObject lone;
  Duplicate* adopted = new Duplicate(lone, ok);
  EXPECT_EQ(adopted->getOwner(), &tree_.stack);
  delete adopted;
}

TEST_F(ObjectBaseTest, ADestroyedObjectIsUnlinkedFromEveryListBeforeAnythingIsFreed) {
  RecordingList undo;
  RecordingList clipboard;
  QBObject* shared = new QBTestObject(QB_TYPE_BUTTON, "button", &tree_.card, 40, "x");
  QBObject* kept = new QBTestObject(QB_TYPE_BUTTON, "button", &tree_.card, 41, "y");
  undo.held = {shared, kept};
  clipboard.held = {shared};
  // One delete has to reach both lists. undo drops shared but keeps kept, which its destructor
  // frees at the end of the test; clipboard has nothing left to free.
  delete shared;
  EXPECT_EQ(undo.notices, std::vector<QBObject*>{shared});
  EXPECT_EQ(clipboard.notices, std::vector<QBObject*>{shared});
  EXPECT_EQ(undo.held, std::vector<QBObject*>{kept});
  EXPECT_TRUE(clipboard.held.empty());
  // The lists go later and free only what they still hold (the sanitizer run sees a
  // second free).
}

TEST_F(ObjectBaseTest, KeyDownSendsTheKeyMessagesInOrder) {
  struct Case {
    uint32_t key;
    const char* text;
    uint8_t modifiers;
    std::vector<std::string> messages;
  };
  // The same key can give different messages by modifier: 0xff08 ends in undoKey with modifiers 4
  // and in backspaceKey with 0. A key may also send nothing past rawKeyDown, as 0xff63 does.
  const Case cases[] = {
      {'a', "a", 0, {"rawKeyDown", "keyDown"}},
      {0xff0d, "\r", 0, {"rawKeyDown", "returnKey"}},
      {0xff08, "", 4, {"rawKeyDown", "undoKey"}},
      {0xff08, "", 0, {"rawKeyDown", "backspaceKey"}},
      {0xff52, "", 0, {"rawKeyDown", "arrowKey"}},
      {0xff09, "\t", 0, {"rawKeyDown", "tabKey"}},
      {0xffff, "", 1, {"rawKeyDown", "cutKey"}},
      {0xff63, "", 0, {"rawKeyDown"}},
      {0xffbe, "", 0, {"rawKeyDown", "functionKey", "help"}},
      {0xffc0, "", 0, {"rawKeyDown", "functionKey"}},
      {'c', "c", 2, {"rawKeyDown", "commandKeyDown", "copyKey"}},
      {'x', "x", 4, {"rawKeyDown", "optionKeyDown"}},
      {0x1004ff04, "", 0, {"rawKeyDown", "pasteKey"}},
  };
  for (const Case& c : cases) {
    // A new object for each case starts with an empty call record. It has no script, so nothing
    // handles a message: keyDown goes through the whole sequence and returns false.
    QBTestObject o(QB_TYPE_BUTTON, "button", &tree_.card, 50);
    // keyDown takes the modifiers from this global, not from an argument, so it is set before the
    // call and put back to 0 after the loop.
    QBmodifierstate = c.modifiers;
    EXPECT_FALSE(o.keyDown(c.text, c.key));
    std::vector<std::string> seen;
    for (const auto& call : o.calls) seen.push_back(call.name);
    EXPECT_EQ(seen, c.messages) << std::hex << c.key;
  }
  QBmodifierstate = 0;
  // A handled message ends the key at once.
  QBTestObject handler(QB_TYPE_BUTTON, "button", &tree_.card, 51, "h", "on rawKeyDown\nend rawKeyDown\n");
  EXPECT_TRUE(handler.keyDown("a", 'a'));
  EXPECT_EQ(handler.calls.size(), 1u);
}

TEST_F(ObjectBaseTest, KeyUpSkipsControlCharacters) {
  QBTestObject o(QB_TYPE_BUTTON, "button", &tree_.card, 50);
  EXPECT_FALSE(o.keyUp("\t", 0xff09));
  // 0xE9 is negative where char is signed, yet it must not count as a control character. Tab adds
  // rawKeyUp alone, this key rawKeyUp and keyUp, which makes the three calls below.
  EXPECT_FALSE(o.keyUp("\xE9", 0xe9));
  std::vector<std::string> seen;
  for (const auto& call : o.calls) seen.push_back(call.name);
  EXPECT_EQ(seen, (std::vector<std::string>{"rawKeyUp", "rawKeyUp", "keyUp"}));
}

TEST_F(ObjectBaseTest, MessagesStopWhenLockedDeafOrOwnerless) {
  QBTestObject o(QB_TYPE_BUTTON, "button", &tree_.card, 50, "b", "on hello\nend hello\n");
  EXPECT_EQ(o.sendMessage(QBString::fromCString("hello"), nullptr, true, false), QBMessageStatus::kHandled);
  QBlockmessages = true;
  EXPECT_EQ(o.sendMessage(QBString::fromCString("hello"), nullptr, true, false), QBMessageStatus::kNotHandled);
  QBlockmessages = false;
  o.allowMessages(false);
  EXPECT_EQ(o.sendMessage(QBString::fromCString("hello"), nullptr, true, false), QBMessageStatus::kNotHandled);
  // The script does have a handler for hello, so the missing owner alone is what stops the
  // message.
  QBTestObject lone(QB_TYPE_BUTTON, "button", nullptr, 51, "l", "on hello\nend hello\n");
  EXPECT_EQ(lone.sendMessage(QBString::fromCString("hello"), nullptr, true, false), QBMessageStatus::kNotHandled);
  EXPECT_EQ(QBtargetobject, nullptr);
}

TEST_F(ObjectBaseTest, FocusAndVisibility) {
  QBTestObject o(QB_TYPE_BUTTON, "button", &tree_.group, 50);
  EXPECT_FALSE(o.focusNext(false));
  o.setFlag(true, QB_FLAG_TRAVERSAL_ON);
  // Focus needs the traversal flag, no disabled flag and a visible object; the steps below break
  // one condition at a time and restore it before the next.
  EXPECT_TRUE(o.focusNext(false));
  EXPECT_TRUE(o.focusPrevious(false));
  o.setFlag(true, QB_FLAG_DISABLED);
  EXPECT_FALSE(o.focusNext(false));
  o.setFlag(false, QB_FLAG_DISABLED);
  o.setFlag(false, QB_FLAG_VISIBLE);
  EXPECT_FALSE(o.focusNext(false));
  // QBshowinvisibles lifts the visibility condition for focus, although the object's own flag is
  // still off.
  QBshowinvisibles = true;
  EXPECT_TRUE(o.focusNext(false));
  QBshowinvisibles = false;

  o.setFlag(true, QB_FLAG_VISIBLE);
  EXPECT_TRUE(o.isVisible());
  // The object's own flag is on here; hiding the group that owns it is enough to make it
  // invisible.
  tree_.group.setFlag(false, QB_FLAG_VISIBLE);
  EXPECT_FALSE(o.isVisible());
  // The walk stops at the card.
  tree_.group.setFlag(true, QB_FLAG_VISIBLE);
  tree_.card.setFlag(false, QB_FLAG_VISIBLE);
  EXPECT_TRUE(o.isVisible());
}

TEST_F(ObjectBaseTest, TheBaseRefusesEditingAndDrawing) {
  QBTestObject o(QB_TYPE_BUTTON, "button", &tree_.card, 50, "btn");
  // Capture has to start before the first refused call, and GetCapturedStderr ends it and returns
  // the text, so the six calls in between must keep the order of the expected lines.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(o.cut(false));
  EXPECT_FALSE(o.del());
  EXPECT_EQ(o.paste(), nullptr);
  o.copy(false);
  o.undo(nullptr);
  o.redraw(o.getRect(), true);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Object: ERROR tried to cut btn\nObject: ERROR tried to delete btn\n"
            "Object: ERROR tried to paste btn\nObject: ERROR tried to copy btn\n"
            "Object: ERROR tried to undo btn\nObject: ERROR tried to redraw object btn\n");
  EXPECT_FALSE(o.mouseDown(1));
  EXPECT_FALSE(o.mouseUp(1));
  EXPECT_FALSE(o.doubleDown(1));
  EXPECT_FALSE(o.mouseMove(1, 1));
  EXPECT_TRUE(o.isUnobscured(o.getRect(), nullptr));
  EXPECT_EQ(o.getStack(), &tree_.stack);  // through the owners to the stack, which answers itself
  o.open();
  o.open();
  o.close();
  EXPECT_EQ(o.getOpenCount(), 1);
  o.close();
  // This is the third close for two opens: the count stays at 0 and doesn't go below.
  o.close();
  EXPECT_EQ(o.getOpenCount(), 0);
}

}  // namespace
