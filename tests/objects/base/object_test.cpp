#include "objects/base/object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/values/execpoint.h"
#include "core/base/globals.h"
#include "core/script/handlercall.h"
#include "core/script/handlerlist.h"
#include "core/script/parameter.h"
#include "objects/base/globals.h"
#include "support/object_tree.h"
#include "support/test_object.h"

namespace {

std::string names_text(const QBObject& object, uint16_t property) {
  QBExecPoint ep;
  if (!object.names(property, ep)) return "<false>";
  return text_of(ep.getString());
}

using ObjectTest = ObjectTreeFixture;

TEST_F(ObjectTest, NamesAndIdsFollowTheOwners) {
  QBTestObject unnamed(QB_TYPE_BUTTON, "button", &tree_.card, 7);
  struct Case {
    const QBObject* object;
    uint16_t property;
    const char* text;
  };
  const Case cases[] = {
      {&tree_.button, QB_NAME, "button \"btn\""},
      {&tree_.button, QB_SHORT_NAME, "btn"},
      {&tree_.button, QB_ABBREVIATED_NAME, "button \"btn\""},
      {&tree_.button, QB_LONG_NAME, "button \"btn\" of card \"cd\" of stack \"stk\""},
      {&tree_.button, QB_ID, "5"},
      {&tree_.button, QB_SHORT_ID, "5"},
      {&tree_.button, QB_ABBREVIATED_ID, "button id 5"},
      {&tree_.inner, QB_LONG_ID, "button id 6 of group id 4 of card id 3 of stack id 2"},
      {&tree_.root, QB_LONG_NAME, "control \"root\""},
      // Unnamed: the abbreviated id, and the long id for the long name.
      {&unnamed, QB_NAME, "button id 7"},
      {&unnamed, QB_SHORT_NAME, "button id 7"},
      {&unnamed, QB_ABBREVIATED_NAME, "button id 7"},
      {&unnamed, QB_LONG_NAME, "button id 7 of card id 3 of stack id 2"},
  };
  for (const Case& c : cases) EXPECT_EQ(names_text(*c.object, c.property), c.text) << c.property;

  // A template object: the type name capitalised after "the template".
  QBTestObject button(QB_TYPE_BUTTON, "button", nullptr, 0);
  QBTestObject clip(QB_TYPE_AUDIOCLIP, "audioclip", nullptr, 9);
  EXPECT_EQ(names_text(button, QB_LONG_ID), "the templateButton");
  EXPECT_EQ(names_text(clip, QB_LONG_ID), "the templateAudioclip");
  EXPECT_EQ(names_text(button, QB_LONG_NAME), "the templateButton");

  // Other ids answer false and leave the exec point alone.
  QBExecPoint ep;
  ep.copyString("keep", 4);
  EXPECT_FALSE(tree_.button.names(151, ep));
  EXPECT_FALSE(tree_.button.names(160, ep));
  EXPECT_EQ(text_of(ep.getString()), "keep");
  // A valid id replaces what the exec point held.
  EXPECT_TRUE(tree_.button.names(QB_SHORT_NAME, ep));
  EXPECT_EQ(text_of(ep.getString()), "btn");
}

TEST_F(ObjectTest, ScriptCompilesAtTheFirstMessageAndStaysCompiled) {
  tree_.button.setScript("on m\nend m\n");
  EXPECT_EQ(tree_.button.getHandlerlist(), nullptr);
  EXPECT_EQ(send(tree_.button, "m"), QBMessageStatus::kHandled);
  QBHandlerlist* compiled = tree_.button.getHandlerlist();
  ASSERT_NE(compiled, nullptr);
  EXPECT_EQ(send(tree_.button, "m"), QBMessageStatus::kHandled);
  EXPECT_EQ(tree_.button.getHandlerlist(), compiled);
  // The card never saw the handled message.
  EXPECT_TRUE(tree_.card.calls.empty());

  // A new text drops the compiled script; the next message compiles the new one.
  ASSERT_TRUE(tree_.button.setScript("on other\nend other\n"));
  EXPECT_EQ(tree_.button.getHandlerlist(), nullptr);
  EXPECT_EQ(send(tree_.button, "m"), QBMessageStatus::kNotHandled);
  EXPECT_NE(tree_.button.getHandlerlist(), nullptr);
  EXPECT_EQ(tree_.card.calls.size(), 1u);
}

TEST_F(ObjectTest, TemplateObjectAndObjectWithoutScriptHandleNothing) {
  QBTestObject lone(QB_TYPE_BUTTON, "button", nullptr, 0, "lone", "on m\nend m\n");
  EXPECT_TRUE(lone.compileScript(true));
  EXPECT_EQ(lone.getHandlerlist(), nullptr);
  EXPECT_EQ(send(lone, "m"), QBMessageStatus::kNotHandled);

  EXPECT_TRUE(tree_.button.compileScript(true));
  EXPECT_EQ(send(tree_.button, "m"), QBMessageStatus::kNotHandled);
  EXPECT_EQ(tree_.path, (std::vector<std::string>{"btn", "cd", "stk", "root"}));
  EXPECT_TRUE(QBparseerrors.isEmpty());
}

TEST_F(ObjectTest, FailedScriptIsMarkedNamedAndLetsTheMessageGoOn) {
  tree_.button.setScript("on m\nend n\n");
  tree_.card.setScript("on m\nend m\n");
  EXPECT_EQ(send(tree_.button, "m"), QBMessageStatus::kHandled);
  // The object first hears of its failure ("scriptParsingError" along its path),
  // then the message goes on past it.
  EXPECT_EQ(tree_.path, (std::vector<std::string>{"btn", "btn", "cd", "stk", "root", "cd"}));
  ASSERT_EQ(tree_.button.calls.size(), 2u);
  EXPECT_EQ(tree_.button.calls[1].name, "scriptParsingError");
  EXPECT_EQ(tree_.button.calls[1].params, 1u);
  EXPECT_EQ(tree_.button.getScriptFlags(), QB_SCRIPT_FAILED);
  EXPECT_EQ(tree_.button.getHandlerlist(), nullptr);
  EXPECT_TRUE(QBparseerrors.isEmpty());

  // The marked script is not parsed again until its text changes.
  QBparseerrors.clear();
  EXPECT_FALSE(tree_.button.compileScript(true));
  EXPECT_EQ(send(tree_.button, "m"), QBMessageStatus::kHandled);
  EXPECT_TRUE(QBparseerrors.isEmpty());

  // Without report the failure adds nothing naming the object.
  ASSERT_TRUE(tree_.button.setScript("on m\nend n\n"));
  EXPECT_EQ(tree_.button.getScriptFlags(), 0);
  EXPECT_FALSE(tree_.button.compileScript(false));
  EXPECT_EQ(parseErrors().find("button id 5"), std::string::npos);
  EXPECT_EQ(tree_.button.getScriptFlags(), QB_SCRIPT_FAILED);

  ASSERT_TRUE(tree_.button.setScript("on m\nend m\n"));
  EXPECT_TRUE(tree_.button.compileScript(true));
  EXPECT_EQ(tree_.button.getScriptFlags(), 0);
}

// A compile that meets one refused allocation fails, whichever allocation it is (a
// statement, a name, the handler table): its handlers never run, and the message
// goes on past the object. A compile that met none runs its handler.
TEST_F(ObjectTest, CompileMeetingARefusedAllocationFailsAndRunsNothing) {
  bool refused = true;
  for (uint64_t k = 1; refused; ++k) {
    ASSERT_LT(k, 1000u) << "the compile never ran without a refusal";
    ASSERT_TRUE(tree_.button.setScript("on m\n  global gRan\n  put \"ran\" into gRan\nend m\non other\nend other\n"));
    engine_restore_reserves();
    engine_fail_allocation_at(k);
    const bool compiled = tree_.button.compileScript(false);
    refused = engine_refused_allocations() != 0;
    engine_fail_allocations_from(0);
    QBparseerrors.clear();
    QBexecerrors.clear();
    if (refused) {
      EXPECT_FALSE(compiled) << "allocation " << k << " refused";
    }
    tree_.card.setScript("on m\nend m\n");
    EXPECT_EQ(send(tree_.button, "m"), QBMessageStatus::kHandled) << k;
    QBVariable* ran = QBHandlerlist::findGlobal(QBString::fromCString("gRan"));
    EXPECT_EQ(ran != nullptr && !value_of(ran).empty(), compiled) << "allocation " << k;
    if (ran != nullptr) ran->clear(true);
  }
  engine_restore_reserves();
}

TEST_F(ObjectTest, ScriptFlagsNoteIdleAndMouseHandlers) {
  struct Case {
    const char* script;
    uint8_t flags;
  };
  const Case cases[] = {
      {"on idle\nend idle\n", QB_SCRIPT_IDLE},
      {"on mousewithin\nend mousewithin\n", QB_SCRIPT_MOUSE_WITHIN},
      {"on MOUSESTILLDOWN\nend MOUSESTILLDOWN\n", QB_SCRIPT_MOUSE_STILL_DOWN},
      {"on idle\nend idle\non mouseWithin\nend mouseWithin\non mouseStillDown\nend mouseStillDown\n",
       QB_SCRIPT_IDLE | QB_SCRIPT_MOUSE_WITHIN | QB_SCRIPT_MOUSE_STILL_DOWN},
      // Only message handlers count.
      {"function idle\nend idle\nfunction mouseWithin\nend mouseWithin\n", 0},
      {"on idler\nend idler\n", 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(tree_.button.setScript(c.script));
    EXPECT_TRUE(tree_.button.compileScript(true)) << c.script;
    EXPECT_EQ(tree_.button.getScriptFlags(), c.flags) << c.script;
  }
}

TEST_F(ObjectTest, UnhandledAndPassedMessagesGoOnToTheOwners) {
  // Not handled anywhere: every owner is visited and the answer is 9.
  EXPECT_EQ(send(tree_.inner, "m"), QBMessageStatus::kNotHandled);
  EXPECT_EQ(tree_.path, (std::vector<std::string>{"inner", "grp", "cd", "stk", "root"}));

  // Passed and nobody further handles it: the answer stays 7.
  tree_.path.clear();
  tree_.button.setScript("on m\n pass m\nend m\n");
  EXPECT_EQ(send(tree_.button, "m"), QBMessageStatus::kPassed);
  EXPECT_EQ(tree_.path, (std::vector<std::string>{"btn", "cd", "stk", "root"}));

  // Passed and handled further on: the owner's answer.
  tree_.path.clear();
  tree_.stack.setScript("on m\nend m\n");
  EXPECT_EQ(send(tree_.button, "m"), QBMessageStatus::kHandled);
  EXPECT_EQ(tree_.path, (std::vector<std::string>{"btn", "cd", "stk"}));

  // Passed twice: still a pass at the end.
  tree_.path.clear();
  tree_.stack.setScript("on m\n pass m\nend m\n");
  EXPECT_EQ(send(tree_.button, "m"), QBMessageStatus::kPassed);

  // Without pass the message stays at the object.
  tree_.path.clear();
  EXPECT_EQ(tree_.card.handleMessage(QB_HANDLER_MESSAGE, QBString::fromCString("m"), nullptr, false, false),
            QBMessageStatus::kNotHandled);
  EXPECT_EQ(tree_.path, (std::vector<std::string>{"cd"}));

  // The kind must match: a function handler does not take a message.
  tree_.path.clear();
  tree_.stack.calls.clear();
  tree_.card.setScript("function m\nend m\n");
  tree_.stack.setScript(nullptr);
  EXPECT_EQ(tree_.card.handleMessage(QB_HANDLER_MESSAGE, QBString::fromCString("M"), nullptr, true, true),
            QBMessageStatus::kNotHandled);
  EXPECT_EQ(tree_.card.handleMessage(QB_HANDLER_FUNCTION, QBString::fromCString("M"), nullptr, true, true),
            QBMessageStatus::kHandled);
  // The arguments reach the owners unchanged.
  for (const QBTestObject::Call& call : tree_.stack.calls) EXPECT_TRUE(call.pass && call.visitBackgrounds);
}

TEST_F(ObjectTest, FailingHandlerNamesItsObjectAndStopsThePath) {
  tree_.button.setScript("on m\n nosuch\nend m\n");
  EXPECT_EQ(send(tree_.button, "m"), QBMessageStatus::kError);
  // The unknown command went along the whole path; the failed message goes no further.
  EXPECT_EQ(tree_.path, (std::vector<std::string>{"btn", "btn", "cd", "stk", "root"}));
  EXPECT_EQ(QBerrorobject, &tree_.button);
  std::vector<std::string> lines = execLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "572,2,1,nosuch");
  EXPECT_EQ(lines[1], "240,2,1,m");
  EXPECT_EQ(lines[2], "352,0,0,button id 5 of card id 3 of stack id 2");
  EXPECT_EQ(tree_.button.getHandlerDepth(), 0u);
}

TEST_F(ObjectTest, FrontScriptsComeFirst) {
  QBTestObject front(QB_TYPE_BUTTON, "button", &tree_.card, 20, "front", nullptr, &tree_.path);
  QBTestObject second(QB_TYPE_BUTTON, "button", &tree_.card, 21, "second", nullptr, &tree_.path);
  QBInsertedScript* first_entry = insertFront(front);
  insertFront(second);
  const QBString m = QBString::fromCString("m");

  // Nobody handles it: both are offered, without pass and backgrounds, and the
  // answer is 9; neither passes it on to its own owner.
  EXPECT_EQ(QBInsertedScript::offer(QBfrontscripts, QB_HANDLER_MESSAGE, m, nullptr), QBMessageStatus::kNotHandled);
  EXPECT_EQ(tree_.path, (std::vector<std::string>{"front", "second"}));
  ASSERT_EQ(front.calls.size(), 1u);
  EXPECT_FALSE(front.calls[0].pass);
  EXPECT_FALSE(front.calls[0].visitBackgrounds);

  // A pass goes on to the next entry.
  tree_.path.clear();
  front.setScript("on m\n pass m\nend m\n");
  second.setScript("on m\nend m\n");
  EXPECT_EQ(QBInsertedScript::offer(QBfrontscripts, QB_HANDLER_MESSAGE, m, nullptr), QBMessageStatus::kHandled);
  EXPECT_EQ(tree_.path, (std::vector<std::string>{"front", "second"}));

  // A handled message ends the walk.
  tree_.path.clear();
  front.setScript("on m\nend m\n");
  EXPECT_EQ(QBInsertedScript::offer(QBfrontscripts, QB_HANDLER_MESSAGE, m, nullptr), QBMessageStatus::kHandled);
  EXPECT_EQ(tree_.path, (std::vector<std::string>{"front"}));

  // A removed entry is skipped; purge then deletes it and keeps the rest.
  tree_.path.clear();
  front.removeFromScripts(QBfrontscripts);
  EXPECT_TRUE(first_entry->removed);
  EXPECT_EQ(QBInsertedScript::offer(QBfrontscripts, QB_HANDLER_MESSAGE, m, nullptr), QBMessageStatus::kHandled);
  EXPECT_EQ(tree_.path, (std::vector<std::string>{"second"}));
  QBInsertedScript::purge(QBfrontscripts);
  ASSERT_NE(QBfrontscripts, nullptr);
  EXPECT_EQ(QBfrontscripts->object, &second);
  EXPECT_EQ(qb_next(QBfrontscripts), QBfrontscripts);

  // An empty ring answers 9; purging everything empties the ring.
  second.removeFromScripts(QBfrontscripts);
  EXPECT_EQ(QBInsertedScript::offer(QBfrontscripts, QB_HANDLER_MESSAGE, m, nullptr), QBMessageStatus::kNotHandled);
  QBInsertedScript::purge(QBfrontscripts);
  EXPECT_EQ(QBfrontscripts, nullptr);
  EXPECT_EQ(QBInsertedScript::offer(QBfrontscripts, QB_HANDLER_MESSAGE, m, nullptr), QBMessageStatus::kNotHandled);
}

TEST_F(ObjectTest, PurgeKeepsTheOrderOfTheEntriesLeft) {
  QBTestObject a(QB_TYPE_BUTTON, "button", &tree_.card, 20, "a");
  QBTestObject b(QB_TYPE_BUTTON, "button", &tree_.card, 21, "b");
  QBTestObject c(QB_TYPE_BUTTON, "button", &tree_.card, 22, "c");
  insertFront(a);
  insertFront(b);
  insertFront(c);
  insertFront(a);  // inserted twice: removeFromScripts marks the first entry only
  a.removeFromScripts(QBfrontscripts);
  c.removeFromScripts(QBfrontscripts);
  QBInsertedScript::purge(QBfrontscripts);
  std::vector<QBObject*> left;
  QBInsertedScript* entry = QBfrontscripts;
  do {
    left.push_back(entry->object);
    entry = qb_next(entry);
  } while (entry != QBfrontscripts);
  EXPECT_EQ(left, (std::vector<QBObject*>{&b, &a}));
}

TEST_F(ObjectTest, DestroyedObjectLeavesNoLiveEntry) {
  QBTestObject keep(QB_TYPE_BUTTON, "button", &tree_.card, 20, "keep");
  QBInsertedScript* first;
  QBInsertedScript* second;
  {
    QBTestObject gone(QB_TYPE_BUTTON, "button", &tree_.card, 21, "gone");
    first = insertFront(gone);
    insertFront(keep);
    second = insertFront(gone);
    QBerrorobject = &gone;
  }
  EXPECT_EQ(QBerrorobject, nullptr);
  EXPECT_TRUE(first->removed);
  EXPECT_TRUE(second->removed);
  // The walk must not reach the deleted object.
  EXPECT_EQ(QBInsertedScript::offer(QBfrontscripts, QB_HANDLER_MESSAGE, QBString::fromCString("m"), nullptr),
            QBMessageStatus::kNotHandled);
  EXPECT_EQ(keep.calls.size(), 1u);
}

TEST_F(ObjectTest, MachineStackGuardStopsARunawayRecursion) {
  char base = 0;
  QBSavedGlobal<const char*> stack_base(QBstackbase, &base);
  QBSavedGlobal<uint32_t> limit(QBrecursionlimit, 200000);
  tree_.button.setScript("on r\n r\nend r\n");
  EXPECT_EQ(send(tree_.button, "r"), QBMessageStatus::kError);
  EXPECT_EQ(QBerrorobject, &tree_.button);
  EXPECT_EQ(tree_.button.getHandlerDepth(), 0u);
  EXPECT_TRUE(tree_.card.calls.empty());

  // The guard's error first, then for every level the call, the handler line and
  // the object.
  std::vector<std::string> lines = execLines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "2,0,0");
  const size_t levels = (lines.size() - 1) / 3;
  EXPECT_GT(levels, 1u);
  EXPECT_EQ(lines.size(), 1 + 3 * levels);
  for (size_t i = 0; i < levels; ++i) {
    EXPECT_EQ(lines[1 + 3 * i], "572,2,1,r");
    EXPECT_EQ(lines[2 + 3 * i], "240,2,1,r");
    EXPECT_EQ(lines[3 + 3 * i], "352,0,0,button id 5 of card id 3 of stack id 2");
  }
  // The object handled the message once per level and then once more, where the
  // guard stopped it.
  EXPECT_EQ(tree_.button.calls.size(), levels + 1);

  // Without a base address the guard waits for start-up to set one.
  QBexecerrors.clear();
  QBstackbase = nullptr;
  tree_.button.setScript("on r\nend r\n");
  EXPECT_EQ(send(tree_.button, "r"), QBMessageStatus::kHandled);
}

TEST_F(ObjectTest, GuardAppliesEvenWhenTheScriptFailsToCompile) {
  char base = 0;
  QBSavedGlobal<const char*> stack_base(QBstackbase, &base);
  QBSavedGlobal<uint32_t> limit(QBrecursionlimit, 0);
  tree_.button.setScript("on r\nend x\n");
  EXPECT_EQ(send(tree_.button, "r"), QBMessageStatus::kError);
  EXPECT_EQ(execLines(), (std::vector<std::string>{"2,0,0"}));
  EXPECT_TRUE(tree_.card.calls.empty());

  // The guard is off while QBcheckstack is clear.
  QBexecerrors.clear();
  QBSavedGlobal<bool> check(QBcheckstack, false);
  EXPECT_EQ(send(tree_.button, "r"), QBMessageStatus::kNotHandled);
  EXPECT_TRUE(QBexecerrors.isEmpty());
}

TEST_F(ObjectTest, DeepNestingStopsFreeingScriptsAndDoesNotWrap) {
  // Bounded by the guard, so a small machine stack fails the test rather than crashing.
  char base = 0;
  QBSavedGlobal<const char*> stack_base(QBstackbase, &base);
  QBSavedGlobal<uint32_t> limit(QBrecursionlimit, 4000000);
  tree_.button.setScript("on r n\n if n < 300 then r n + 1\nend r\n");
  QBParameter zero;
  zero.setNumber(0);
  EXPECT_EQ(tree_.button.handleMessage(QB_HANDLER_MESSAGE, QBString::fromCString("r"), &zero, true, true),
            QBMessageStatus::kHandled)
      << text_of(QBexecerrors.getText());
  EXPECT_FALSE(QBfreescripts);
  uint32_t deepest = 0;
  for (const QBTestObject::Call& call : tree_.button.calls) deepest = std::max(deepest, call.depth);
  EXPECT_EQ(deepest, 300u);
  EXPECT_EQ(tree_.button.getHandlerDepth(), 0u);
}

TEST_F(ObjectTest, VisitsBackgroundsForCardsAndControlsOnCards) {
  QBTestObject lone(QB_TYPE_BUTTON, "button", nullptr, 0);
  EXPECT_TRUE(tree_.card.visitsBackgrounds());
  EXPECT_TRUE(tree_.button.visitsBackgrounds());
  EXPECT_FALSE(tree_.group.visitsBackgrounds());
  EXPECT_FALSE(tree_.inner.visitsBackgrounds());
  EXPECT_FALSE(tree_.stack.visitsBackgrounds());
  EXPECT_FALSE(lone.visitsBackgrounds());
}

TEST_F(ObjectTest, MessagesCanBeRefusedAndFlagsSet) {
  QBTestObject fresh(QB_TYPE_BUTTON, "button", nullptr, 0);
  EXPECT_EQ(fresh.getFlags(), 0x960u);
  fresh.allowMessages(false);
  EXPECT_EQ(fresh.getState(), QB_STATE_NO_MESSAGES);
  fresh.allowMessages(true);
  EXPECT_EQ(fresh.getState(), 0u);
  fresh.setFlag(true, QB_FLAG_DISABLED);
  fresh.setFlag(false, QB_FLAG_VISIBLE);
  EXPECT_EQ(fresh.getFlags(), 0x960u - QB_FLAG_VISIBLE + QB_FLAG_DISABLED);
  ASSERT_TRUE(fresh.setScript("on m\nend m\n"));
  EXPECT_TRUE(fresh.getFlags() & QB_FLAG_SCRIPT);
  ASSERT_TRUE(fresh.setScript(""));
  EXPECT_FALSE(fresh.getFlags() & QB_FLAG_SCRIPT);
  EXPECT_EQ(fresh.getScript(), nullptr);
}

// A call of an object's own handler runs it at once once the calling node has found
// it; with a front script on the path (one with no handlers) the call takes the
// whole path instead. Both ways must give the same outcome.
class OwnCallTest : public ObjectTreeFixture {
 protected:
  struct Outcome {
    QBMessageStatus status;
    std::string global;  // the global g
    std::string result;
    std::string errors;
    const QBObject* failed;
  };

  void SetUp() override {
    ObjectTreeFixture::SetUp();
    parent_.setOwner(&tree_.root);
    object_.setOwner(&parent_);
    front_.setOwner(&tree_.root);
  }

  Outcome run(const char* message) {
    QBexecerrors.clear();
    QBerrorobject = nullptr;
    QBabortall = false;  // what an exit to top left
    result_.clear(false);
    const QBMessageStatus status = object_.sendMessage(QBString::fromCString(message), nullptr, true, true);
    return {status, globalValue("g"), value_of(&result_), text_of(QBexecerrors.getText()), QBerrorobject};
  }
  Outcome runOnWholePath(const char* message) {
    insertFront(front_);
    Outcome outcome = run(message);
    front_.removeFromScripts(QBfrontscripts);
    QBInsertedScript::purge(QBfrontscripts);
    return outcome;
  }

  QBObject parent_;
  QBObject object_;
  QBObject front_;  // no script: it only sends calls along the whole path
};

TEST_F(OwnCallTest, ShortAndWholePathGiveTheSameOutcome) {
  struct Case {
    const char* script;
    const char* parent;  // the owner's script, or null
    QBMessageStatus status;
    const char* global;
  };
  const Case cases[] = {
      // Values, parameters and their count.
      {"global g\non trial\n put empty into g\n repeat 3\n  put f(1, \"x\") & \",\" after g\n end repeat\nend trial\n"
       "function f a, b\n return the paramCount & param(2) & a & b\nend f\n",
       nullptr, QBMessageStatus::kHandled, "2x1x,2x1x,2x1x,"},
      // A variable by reference, and the result a command leaves.
      {"global g\non trial\n put 0 into x\n repeat 3\n  bump x\n end repeat\n put x & the result into g\nend trial\n"
       "on bump @v\n add 1 to v\n return \"r\"\nend bump\n",
       nullptr, QBMessageStatus::kHandled, "3r"},
      // Missing and extra parameters.
      {"global g\non trial\n put empty into g\n repeat 2\n  put f() & f(1, 2, 3) after g\n end repeat\nend trial\n"
       "function f a\n return \"[\" & a & the paramCount & param(the paramCount) & \"]\"\nend f\n",
       nullptr, QBMessageStatus::kHandled, "[0f][133][0f][133]"},
      // A passed command goes on to the owner, which takes it.
      {"global g\non trial\n put empty into g\n repeat 2\n  cmd\n end repeat\nend trial\n"
       "on cmd\n put \"o\" after g\n pass cmd\nend cmd\n",
       "on cmd\n global g\n put \"p\" after g\nend cmd\n", QBMessageStatus::kHandled, "opop"},
      // A pass that nobody further takes still counts as done.
      {"global g\non trial\n put empty into g\n repeat 2\n  cmd\n end repeat\n put \"e\" after g\nend trial\n"
       "on cmd\n put \"o\" after g\n pass cmd\nend cmd\n",
       nullptr, QBMessageStatus::kHandled, "ooe"},
      // A passed function gets the owner's value.
      {"global g\non trial\n put empty into g\n repeat 2\n  put f() after g\n end repeat\nend trial\n"
       "function f\n pass f\nend f\n",
       "function f\n return \"p\"\nend f\n", QBMessageStatus::kHandled, "pp"},
      // Each call of a node keeps its own values: a handler that passes after calling
      // itself through the same node passes its own, and so does every inner call.
      {"global g\non trial\n put empty into g\n get f(3)\n put \",\" & it after g\nend trial\n"
       "function f n\n if n > 0 then get f(n - 1)\n pass f\nend f\n",
       "function f n\n global g\n put n after g\n return n\nend f\n", QBMessageStatus::kHandled, "0123,3"},
      // The target stays the object the message was sent to.
      {"global g\non trial\n put empty into g\n repeat 2\n  put (t() = the target) after g\n end repeat\nend trial\n"
       "function t\n return the target\nend t\n",
       nullptr, QBMessageStatus::kHandled, "truetrue"},
      // A command and a function that fail after a first call that found them.
      {"global g\non trial\n put empty into g\n repeat with i = 1 to 3\n  cmd i\n end repeat\nend trial\n"
       "on cmd n\n put n after g\n if n = 2 then nosuch\nend cmd\n",
       nullptr, QBMessageStatus::kError, "12"},
      {"global g\non trial\n put empty into g\n repeat with i = 1 to 3\n  put f(i) after g\n end repeat\nend trial\n"
       "function f n\n if n = 2 then return 1 + \"a\"\n return n\nend f\n",
       nullptr, QBMessageStatus::kError, "1"},
      // Exit to top from a called handler ends the caller too.
      {"global g\non trial\n put empty into g\n repeat with i = 1 to 3\n  cmd i\n end repeat\n put \"e\" after g\nend trial\n"
       "on cmd n\n if n = 2 then exit to top\n put n after g\nend cmd\n",
       nullptr, QBMessageStatus::kHandled, "1"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(object_.setScript(c.script)) << c.script;
    ASSERT_TRUE(parent_.setScript(c.parent)) << c.script;
    const Outcome fast = run("trial");
    EXPECT_EQ(fast.status, c.status) << c.script << fast.errors;
    EXPECT_EQ(fast.global, c.global) << c.script;
    const Outcome whole = runOnWholePath("trial");
    EXPECT_EQ(whole.status, fast.status) << c.script;
    EXPECT_EQ(whole.global, fast.global) << c.script;
    EXPECT_EQ(whole.result, fast.result) << c.script;
    EXPECT_EQ(whole.errors, fast.errors) << c.script;
    EXPECT_EQ(whole.failed, fast.failed) << c.script;
    EXPECT_EQ(object_.getHandlerDepth(), 0u) << c.script;
  }
}

TEST_F(OwnCallTest, FrontScriptAndChangedScriptTakeCallsThatWereFoundBefore) {
  ASSERT_TRUE(object_.setScript(
      "global g\non trial\n put empty into g\n repeat 2\n  cmd\n end repeat\nend trial\n"
      "on cmd\n put \"o\" after g\nend cmd\n"));
  EXPECT_EQ(run("trial").global, "oo");
  // A front script with the handler comes before the object's own.
  ASSERT_TRUE(front_.setScript("on cmd\n global g\n put \"f\" after g\nend cmd\n"));
  EXPECT_EQ(runOnWholePath("trial").global, "ff");
  EXPECT_EQ(run("trial").global, "oo");
  // A new script of the object: its handler runs, and one it lacks goes on to the owner.
  ASSERT_TRUE(object_.setScript(
      "global g\non trial\n put empty into g\n repeat 2\n  cmd\n end repeat\nend trial\n"
      "on cmd\n put \"n\" after g\nend cmd\n"));
  EXPECT_EQ(run("trial").global, "nn");
  ASSERT_TRUE(parent_.setScript("on cmd\n global g\n put \"p\" after g\nend cmd\n"));
  ASSERT_TRUE(object_.setScript("global g\non trial\n put empty into g\n repeat 2\n  cmd\n end repeat\nend trial\n"));
  EXPECT_EQ(run("trial").global, "pp");
}

// A call of the caller's own handler that passes goes on to the owner as on the whole
// path: a card visits its backgrounds for a control of its own, not for one in a
// group; a handler without a pass statement ends the call. The second call of each
// script takes the short way.
TEST_F(ObjectTest, OwnCallThatPassesGoesOnToTheOwner) {
  struct Case {
    QBObject* owner;
    const char* handler;
    size_t cardCalls;  // calls of cmd the card hears
    bool backgrounds;
  };
  const Case cases[] = {
      {&tree_.card, "on cmd\n pass cmd\nend cmd\n", 2, true},
      {&tree_.group, "on cmd\n pass cmd\nend cmd\n", 2, false},
      {&tree_.card, "on cmd\n if false then pass cmd\nend cmd\n", 0, false},
      {&tree_.card, "on cmd\nend cmd\n", 0, false},
  };
  for (const Case& c : cases) {
    QBObject caller;
    caller.setOwner(c.owner);
    const std::string script = std::string("on trial\n cmd\n cmd\nend trial\n") + c.handler;
    ASSERT_TRUE(caller.setScript(script.c_str()));
    tree_.card.calls.clear();
    reset();
    EXPECT_NE(caller.sendMessage(QBString::fromCString("trial"), nullptr, true, true), QBMessageStatus::kError) << script;
    size_t heard = 0;
    for (const QBTestObject::Call& call : tree_.card.calls) {
      if (call.name != "cmd") continue;
      ++heard;
      EXPECT_EQ(call.visitBackgrounds, c.backgrounds) << script;
    }
    EXPECT_EQ(heard, c.cardCalls) << script;
  }
}

TEST_F(OwnCallTest, RecursionThroughOwnCallsEndsAtTheStackGuard) {
  char base = 0;
  QBSavedGlobal<const char*> stack_base(QBstackbase, &base);
  QBSavedGlobal<uint32_t> limit(QBrecursionlimit, 200000);
  ASSERT_TRUE(object_.setScript("function r n\n return r(n + 1)\nend r\non trial\n get r(1)\nend trial\n"));
  const Outcome outcome = run("trial");
  EXPECT_EQ(outcome.status, QBMessageStatus::kError);
  EXPECT_EQ(outcome.failed, &object_);
  EXPECT_EQ(object_.getHandlerDepth(), 0u);
  std::vector<std::string> lines = execLines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "2,0,0");
  EXPECT_GT(std::count(lines.begin(), lines.end(), "240,2,1,r"), 1);
  EXPECT_EQ(lines[lines.size() - 2], "240,5,1,trial");
  EXPECT_EQ(lines.back().rfind("352,0,0,", 0), 0u);
}

}  // namespace
