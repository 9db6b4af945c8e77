/*
 * Exercises the dispatcher as the end of a message path: a call enters at button_, climbs card_
 * and stack_ to dispatcher_, and goes on from there to the back scripts and the external table.
 * The test objects and the external callbacks all append to one vector, path_, so a single
 * comparison shows the order in which they were reached. The fixture aims the engine's globals at
 * its own data in SetUp and unhooks the back scripts in TearDown. The later tests call the
 * dispatcher directly, for its recursion guard and its property defaults.
 */
#include "objects/dispatch/dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/script/handlerlist.h"
#include "core/script/parameter.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "support/object_tree.h"
#include "support/test_object.h"

namespace {

// The external callbacks are plain functions and cannot carry the fixture, so they find its path_
// here. SetUp must have set it before a call reaches the table, as record_call does not check it.
std::vector<std::string>* external_log = nullptr;
char host_result[32] = "from host";  // the host's own storage: never the engine's to free
bool host_fails = false;

// Logs the name, a colon before the first argument and commas before the others: "a b" and "2.5"
// give "xcmd:a b,2.5", while no arguments leave plain "xcmd". The result is set even when the call
// is to fail.
void record_call(const char* what, char** args, int count, char** result, bool* error) {
  std::string line = what;
  for (int i = 0; i < count; ++i) line += std::string(i == 0 ? ":" : ",") + args[i];
  external_log->push_back(line);
  *result = host_result;
  *error = host_fails;
}
void external_command(char** args, int count, char** result, bool*, bool* error) {
  record_call("xcmd", args, count, result, error);
}
void external_function(char** args, int count, char** result, bool*, bool* error) {
  record_call("xfn", args, count, result, error);
}

// The table is installed as a bare pointer without a count, so the row with the empty name marks
// its end. The first name is in mixed case on purpose of matching: the callback logs "xcmd"
// whatever spelling the caller used.
const QBExternalEntry kTable[] = {
    {"xCmd", "C", 0, external_command, 0},
    {"xfn", "F", 0, external_function, 0},
    {"", nullptr, 0, nullptr, 0},
};

// dispatcher <- stack <- card <- button, with front and back scripts that record
// into the same path as the tree and the external table.
class DispatchTest : public ObjectTreeFixture {
 protected:
  void SetUp() override {
    ObjectTreeFixture::SetUp();
    external_log = &path_;
    host_fails = false;
    QBexternaltable = kTable;
  }
  void TearDown() override {
    // The list works on QBListNode pointers, so the head goes through a local that removeFrom
    // updates. It is stored back before the entry is deleted, or the global would point at freed
    // memory. Only the entries are freed; the objects they refer to are members of the fixture.
    while (QBbackscripts != nullptr) {
      QBInsertedScript* entry = QBbackscripts;
      QBListNode* head = QBbackscripts;
      entry->removeFrom(head);
      QBbackscripts = static_cast<QBInsertedScript*>(head);
      delete entry;
    }
    ObjectTreeFixture::TearDown();
  }
  // Appending keeps the order of insertion, so back1_ is offered a message before back2_. Storing
  // the head back matters for the first entry, when the list was empty.
  static void insertBack(QBObject& object) {
    QBListNode* head = QBbackscripts;
    (new QBInsertedScript(&object))->appendTo(head);
    QBbackscripts = static_cast<QBInsertedScript*>(head);
  }
  // Enters at the button itself, so front scripts do not appear in the log; sendMessage is what
  // brings them in.
  QBMessageStatus call(uint16_t kind, const char* name, QBParameter* params = nullptr) {
    return button_.handleMessage(kind, QBString::fromCString(name), params, true, button_.visitsBackgrounds());
  }
  // The text is built with its length rather than read up to a zero byte. A null pointer is
  // replaced by "", which relies on the length then being 0.
  static std::string resultText() {
    QBExecPoint ep;
    QBresult->fetch(ep, false);
    return std::string(ep.text != nullptr ? ep.text : "", ep.length);
  }

  // Declared ahead of the test objects that take its address, so it outlives them.
  std::vector<std::string> path_;
  QBDispatch dispatcher_;
  QBTestObject stack_{QB_TYPE_STACK, "stack", &dispatcher_, 2, "stk", nullptr, &path_};
  QBTestObject card_{QB_TYPE_CARD, "card", &stack_, 3, "cd", nullptr, &path_};
  QBTestObject button_{QB_TYPE_BUTTON, "button", &card_, 4, "btn", nullptr, &path_};
  QBTestObject front_{QB_TYPE_BUTTON, "button", &card_, 5, "front", nullptr, &path_};
  QBTestObject back1_{QB_TYPE_BUTTON, "button", &card_, 6, "back1", nullptr, &path_};
  QBTestObject back2_{QB_TYPE_BUTTON, "button", &card_, 7, "back2", nullptr, &path_};
};

TEST_F(DispatchTest, PathEndsWithTheBackScriptsThenTheExternalTable) {
  insertFront(front_);
  insertBack(back1_);
  insertBack(back2_);
  EXPECT_EQ(button_.sendMessage(QBString::fromCString("xcmd"), nullptr, true, false), QBMessageStatus::kHandled);
  EXPECT_EQ(path_, (std::vector<std::string>{"front", "btn", "cd", "stk", "back1", "back2", "xcmd"}));
  // The back scripts are offered it without pass.
  EXPECT_FALSE(back1_.calls[0].pass);

  // A back script that handles it ends the path; one that passes lets it go on.
  path_.clear();
  back1_.setScript("on xcmd\n pass xcmd\nend xcmd\n");
  back2_.setScript("on xcmd\nend xcmd\n");
  EXPECT_EQ(call(QB_HANDLER_MESSAGE, "xcmd"), QBMessageStatus::kHandled);
  EXPECT_EQ(path_, (std::vector<std::string>{"btn", "cd", "stk", "back1", "back2"}));

  // Nobody anywhere: 9; a pass that nothing further takes: 7.
  path_.clear();
  EXPECT_EQ(call(QB_HANDLER_MESSAGE, "other"), QBMessageStatus::kNotHandled);
  EXPECT_EQ(path_, (std::vector<std::string>{"btn", "cd", "stk", "back1", "back2"}));
  // Only the card has a handler for this message, and the scripts behind it know just xcmd. The
  // status therefore tells a pass that ran out of takers from a message that nobody had.
  card_.setScript("on other\n pass other\nend other\n");
  EXPECT_EQ(call(QB_HANDLER_MESSAGE, "other"), QBMessageStatus::kPassed);
}

TEST_F(DispatchTest, ExternalRowsAnswerTheirOwnKindByNameIgnoringCase) {
  EXPECT_EQ(call(QB_HANDLER_MESSAGE, "XCMD"), QBMessageStatus::kHandled);
  EXPECT_EQ(call(QB_HANDLER_FUNCTION, "XFN"), QBMessageStatus::kHandled);
  // A command row never answers a function call, nor the reverse; a longer or
  // shorter name is another name.
  EXPECT_EQ(call(QB_HANDLER_FUNCTION, "xcmd"), QBMessageStatus::kNotHandled);
  EXPECT_EQ(call(QB_HANDLER_MESSAGE, "xfn"), QBMessageStatus::kNotHandled);
  EXPECT_EQ(call(QB_HANDLER_MESSAGE, "xcm"), QBMessageStatus::kNotHandled);
  EXPECT_EQ(call(QB_HANDLER_MESSAGE, "xcmdx"), QBMessageStatus::kNotHandled);
  std::vector<std::string> external;
  // Six calls were made and the tree logged them too; only the callbacks log names beginning with
  // x, so the filter leaves the calls that reached the table.
  for (const std::string& p : path_) {
    if (p[0] == 'x') external.push_back(p);
  }
  EXPECT_EQ(external, (std::vector<std::string>{"xcmd", "xfn"}));

  QBexternaltable = nullptr;
  EXPECT_EQ(call(QB_HANDLER_MESSAGE, "xcmd"), QBMessageStatus::kNotHandled);
}

TEST_F(DispatchTest, ExternalGetsTextArgumentsAndItsResultIsCopied) {
  QBParameter text;
  text.setText("a b"_qb);
  QBParameter number;
  number.setNumber(2.5);
  text.next = &number;
  EXPECT_EQ(call(QB_HANDLER_MESSAGE, "xcmd", &text), QBMessageStatus::kHandled);
  // Unlinked while both are alive: number is destroyed before text, which would otherwise keep a
  // pointer to it.
  text.next = nullptr;
  EXPECT_EQ(path_.back(), "xcmd:a b,2.5");
  // The result is the engine's own copy of the host's text.
  strcpy(host_result, "changed");
  EXPECT_EQ(resultText(), "from host");
  // The buffer is shared by the whole program, so later tests need the old text back.
  strcpy(host_result, "from host");

  // The host leaves its error flag set: the call fails.
  host_fails = true;
  EXPECT_EQ(call(QB_HANDLER_MESSAGE, "xcmd"), QBMessageStatus::kError);
}

TEST_F(DispatchTest, GuardFiresAtTheEndOfThePathToo) {
  // With the base at a local of this frame and a limit of 0, the call itself is already too deep.
  // The guard strikes before the table is searched, which is why path_ stays empty although xcmd
  // has a row.
  char base = 0;
  QBstackbase = &base;
  QBrecursionlimit = 0;
  EXPECT_EQ(dispatcher_.handleMessage(QB_HANDLER_MESSAGE, "xcmd"_qb, nullptr, true, false),
            QBMessageStatus::kError);
  EXPECT_EQ(execLines(), (std::vector<std::string>{"2,0,0"}));
  EXPECT_EQ(QBerrorobject, &dispatcher_);
  EXPECT_TRUE(path_.empty());
}

TEST_F(DispatchTest, EngineDefaultsEndTheInheritedProperties) {
  struct Case {
    uint16_t property;
    const char* text;
  };
  const Case cases[] = {
      {174, "black"}, {175, "white"}, {176, "white"}, {177, "black"}, {181, "black"},
      {183, ""},      {190, ""},      {232, "left"},  {233, "helvetica"}, {234, "18"},
      {235, "14"},    {236, "plain"}, {166, "0"},     {170, "0"},
  };
  for (const Case& c : cases) {
    QBExecPoint ep;
    ASSERT_EQ(dispatcher_.defaultProperty(c.property, ep), QBEvalStatus::kOk) << c.property;
    // A default may arrive as a number; turning it into text lets one table of strings cover both
    // kinds.
    if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
    EXPECT_EQ(text_of(ep.getString()), c.text) << c.property;
  }
  QBExecPoint ep;
  EXPECT_EQ(dispatcher_.defaultProperty(247, ep), QBEvalStatus::kError);
  // Exactly one line also proves that the successful lookups above recorded no error.
  EXPECT_EQ(execLines(), (std::vector<std::string>{"347,0,0"}));
  EXPECT_STREQ(dispatcher_.getName(), "dispatch");
  EXPECT_EQ(dispatcher_.getFlags(), 0u);
}

TEST_F(DispatchTest, PropertiesAnswerTheDefaultsAndSettingChangesNothing) {
  QBExecPoint ep;
  ASSERT_EQ(dispatcher_.getProperty(0, 232, ep, QBString(), true), QBEvalStatus::kOk);
  EXPECT_EQ(text_of(ep.getString()), "left");
  QBExecPoint value;
  ASSERT_TRUE(value.appendWithSeparator("Times"_qb, QB_SEPARATOR_NONE, true));
  EXPECT_EQ(dispatcher_.setProperty(0, 233, value, QBString(), QBString(), false), QBEvalStatus::kOk);
  // Even a property number such as 9999 is accepted without an error.
  EXPECT_EQ(dispatcher_.setProperty(0, 9999, value, QBString(), QBString(), false), QBEvalStatus::kOk);
  QBExecPoint after;
  ASSERT_EQ(dispatcher_.getProperty(0, 233, after, QBString(), false), QBEvalStatus::kOk);
  EXPECT_EQ(text_of(after.getString()), "helvetica");
  EXPECT_TRUE(execLines().empty());
}

}  // namespace
