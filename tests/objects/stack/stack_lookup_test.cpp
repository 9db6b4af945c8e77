/*
 * Checks how a stack finds controls, cards, backgrounds and other stacks by id, name, number or
 * alternate id, and how it counts and moves its cards. Most tests share one fixture of two main
 * stacks, one of them with two substacks, and run tables that pair a question with the expected
 * object, so a wrong search order shows up as a wrong pointer. RecordingLoader takes the place of
 * reading files and notes which names would have been read. The last test repeats lookups by id
 * while objects change, so that answers from an index can be compared with those of a plain walk.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/script/globals.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "objects/base/object_properties.h"
#include "objects/control/group.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/dispatch/dispatch.h"
#include "objects/stack/stack.h"
#include "objects/stack/stack_loader.h"
#include "support/control_doubles.h"
#include "support/values.h"

namespace {

// Notes the names it is asked to read; answers the stack the test gave for a name.
class RecordingLoader : public QBStackLoader {
 public:
  // Each name is noted, whether or not it is answered. A stack that is answered is also listed as
  // a main stack, so later lookups can find it in memory without asking here again.
  QBStack* loadStackFile(const char* name) override {
    names.push_back(name);
    for (auto& [file, stack] : files) {
      if (file == name) {
        QBStack::addMainStack(stack);
        return stack;
      }
    }
    return nullptr;
  }
  std::vector<std::string> names;
  std::vector<std::pair<std::string, QBStack*>> files;  // stacks not loaded yet, owned
};

QBString text(const char* t) { return QBString::fromCString(t); }

QBTestControl* button(uint32_t id, const char* name) {
  auto* control = new QBTestControl(QB_TYPE_BUTTON, "button", 8);
  control->setId(id);
  control->setName(name);
  return control;
}

QBTestControl* field(uint32_t id, const char* name) {
  auto* control = new QBTestControl(QB_TYPE_FIELD, "field", 10);
  control->setId(id);
  control->setName(name);
  return control;
}

QBGroup* group(uint32_t id, const char* name) {
  auto* g = new QBGroup;
  g->setId(id);
  g->setName(name);
  return g;
}

QBCard* card(uint32_t id, const char* name) {
  auto* c = new QBCard;
  c->setId(id);
  c->setName(name);
  return c;
}

QBStack* stack(const char* name, uint16_t alt_id = 0) {
  auto* s = new QBStack;
  s->setName(name);
  // 0 means that the stack has no alternate id, so the property is not set at all.
  if (alt_id != 0) s->setPropertyText(QB_P_ALT_ID, text(std::to_string(alt_id).c_str()));
  return s;
}

// Two loaded main stacks. "main" (file /stacks/main.qb) has the substacks "one" (alt
// id 7) and "two" (alt id 8), and "other" (alt id 9) stands alone.
// main: button 1005 "go" and button 1006 "1005" on card 1002, button 1007 "77" on
// none; background 1010
// "bg" holding field 1011 "notes", on cards 1002 and 1003; a card group 1012 "cg" on
// card 1004; background 1013 "bg2" on card 1004.
// one: button 2005 "alpha" on its card 2002. two: button 3005 "beta". other: button
// 4005 "gamma" and field 4006 "go".
class StackLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    QBresult = &result_;
    main_ = stack("main");
    main_->setFileName("/stacks/main.qb");
    QBStack::addMainStack(main_);
    go_ = button(1005, "go");
    numbered_ = button(1006, "1005");
    n77_ = button(1007, "77");
    bg_ = group(1010, "bg");
    notes_ = field(1011, "notes");
    bg_->addControl(notes_);
    cg_ = group(1012, "cg");
    cg_->setFlag(true, QB_GROUP_CARD_GROUP);
    bg2_ = group(1013, "bg2");
    // All controls belong to the stack first and are then placed on cards. n77_ is placed on none,
    // so it can be found through the stack but does not count among the buttons of a card.
    for (QBObject* control : std::vector<QBObject*>{go_, numbered_, n77_, bg_, cg_, bg2_}) main_->addControl(control);
    c1_ = card(1002, "first");
    c2_ = card(1003, "second");
    c3_ = card(1004, "third");
    for (QBCard* c : {c1_, c2_, c3_}) main_->appendCard(c);
    // The same group object is placed on c1_ and on c2_ below, which makes it a background shared
    // by two cards.
    c1_->addControl(bg_);
    c1_->addControl(go_);
    c1_->addControl(numbered_);
    c2_->addControl(bg_);
    c3_->addControl(cg_);
    c3_->addControl(bg2_);

    one_ = stack("one", 7);
    main_->addSubstack(one_);
    alpha_ = button(2005, "alpha");
    one_->addControl(alpha_);
    QBCard* one_card = card(2002, "");
    one_->appendCard(one_card);
    one_card->addControl(alpha_);
    two_ = stack("two", 8);
    main_->addSubstack(two_);
    beta_ = button(3005, "beta");
    two_->addControl(beta_);

    other_ = stack("other", 9);
    QBStack::addMainStack(other_);
    gamma_ = button(4005, "gamma");
    other_go_ = field(4006, "go");
    other_->addControl(gamma_);
    other_->addControl(other_go_);
  }
  void TearDown() override {
    reset_stack_globals();
    QBexecerrors.clear();
  }

  QBVariable result_{QBString::fromCString("result")};
  QBStack* main_ = nullptr;
  QBStack* one_ = nullptr;
  QBStack* two_ = nullptr;
  QBStack* other_ = nullptr;
  QBCard* c1_ = nullptr;
  QBCard* c2_ = nullptr;
  QBCard* c3_ = nullptr;
  QBControl* go_ = nullptr;
  QBControl* numbered_ = nullptr;
  QBControl* n77_ = nullptr;
  QBGroup* bg_ = nullptr;
  QBControl* notes_ = nullptr;
  QBGroup* cg_ = nullptr;
  QBGroup* bg2_ = nullptr;
  QBControl* alpha_ = nullptr;
  QBControl* beta_ = nullptr;
  QBControl* gamma_ = nullptr;
  QBControl* other_go_ = nullptr;
};

TEST_F(StackLookup, ObjectsById) {
  struct Case {
    const char* what;
    QBStack* asker;
    uint16_t type;
    uint32_t id;
    QBObject* expected;
  };
  // The search widens from the asking stack to its family and on to the other main stacks: one_
  // reaches 1005 in its main stack, 3005 in its sibling and 4005 in "other". The type has to fit
  // as well, so 1005 asked for as a field gives null although a button has that id.
  const std::vector<Case> cases = {
      {"own button", main_, QB_TYPE_BUTTON, 1005, go_},
      {"any control", main_, QB_TYPE_ANY_CONTROL, 1005, go_},
      {"a group", main_, QB_TYPE_GROUP, 1010, bg_},
      {"a field inside a background", main_, QB_TYPE_FIELD, 1011, notes_},
      {"wrong type", main_, QB_TYPE_FIELD, 1005, nullptr},
      {"id 0", main_, QB_TYPE_BUTTON, 0, nullptr},
      {"substack asks its main stack", one_, QB_TYPE_BUTTON, 1005, go_},
      {"substack finds a sibling's button", one_, QB_TYPE_BUTTON, 3005, beta_},
      {"main stack finds a substack's button", main_, QB_TYPE_BUTTON, 2005, alpha_},
      {"another main stack", one_, QB_TYPE_BUTTON, 4005, gamma_},
      {"clips are held nowhere", main_, QB_TYPE_AUDIOCLIP, 1005, nullptr},
      {"nowhere", main_, QB_TYPE_BUTTON, 9999, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.asker->getObjectById(c.type, c.id), c.expected) << c.what;
  }
}

TEST_F(StackLookup, ObjectsByName) {
  struct Case {
    const char* what;
    QBStack* asker;
    uint16_t type;
    const char* name;
    QBObject* expected;
  };
  // Button "go" has the id 1005 and another button is named "1005"; the id wins. No button has the
  // id 77, so "77" is taken as a name. Asked for as a field, "1005" fits neither way. The type
  // also decides "go": main's own "go" is a button, so the search for a field goes on to the one
  // in "other".
  const std::vector<Case> cases = {
      {"own button", main_, QB_TYPE_BUTTON, "go", go_},
      {"any case", main_, QB_TYPE_BUTTON, "GO", go_},
      {"type word and quoted name", main_, QB_TYPE_BUTTON, "button \"go\"", go_},
      {"a field inside a background", main_, QB_TYPE_FIELD, "notes", notes_},
      {"a number is an id first", main_, QB_TYPE_BUTTON, "1005", go_},
      {"a number that is no button's id is a name", main_, QB_TYPE_BUTTON, "77", n77_},
      {"a number of another type's id is a name", main_, QB_TYPE_FIELD, "1005", nullptr},
      {"the family", two_, QB_TYPE_BUTTON, "alpha", alpha_},
      {"another main stack by name", main_, QB_TYPE_FIELD, "go", other_go_},
      {"another main stack by id text", main_, QB_TYPE_FIELD, "4006", other_go_},
      {"nowhere", main_, QB_TYPE_BUTTON, "missing", nullptr},
      {"a url names nothing", main_, QB_TYPE_IMAGE, "http://example.com/x.png", nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.asker->getObjectByName(c.type, text(c.name)), c.expected) << c.what;
  }
}

TEST_F(StackLookup, FailedLookupsChangeNothing) {
  RecordingLoader loader;
  QBstackloader = &loader;
  main_->setCurrentCard(c2_);
  // Puts a known text in the result, so any write by the failed lookups below would show.
  QBresult->setString(text("before"));
  EXPECT_EQ(main_->getObjectByName(QB_TYPE_FIELD, text("missing")), nullptr);
  EXPECT_EQ(main_->getObjectById(QB_TYPE_FIELD, 123456), nullptr);
  EXPECT_EQ(main_->findStackByAltId(77), nullptr);
  EXPECT_EQ(main_->findSubstackByName(text("missing")), nullptr);
  // These four lookups look only at what is loaded; none of them may turn into an attempt to read
  // a file.
  EXPECT_TRUE(loader.names.empty());
  EXPECT_EQ(main_->getCurrentCard(), c2_);
  EXPECT_TRUE(QBexecerrors.isEmpty());
  EXPECT_EQ(value_of(QBresult), "before");
}

TEST_F(StackLookup, StacksByName) {
  struct Case {
    const char* what;
    QBStack* asker;
    const char* name;
    QBStack* substack;  // findSubstackByName
    QBStack* stack;     // findStackByName
  };
  // findSubstackByName covers the asking stack, its substacks and its siblings, but not the main
  // stack above it: one_ finds "two" and not "main". findStackByName goes on to all loaded main
  // stacks and their substacks. Numbers count substacks from 1, so "2" is two_, while "0" and "3"
  // name nothing.
  const std::vector<Case> cases = {
      {"itself", main_, "main", main_, main_},
      {"itself by file name", main_, "/stacks/main.qb", main_, main_},
      {"a substack", main_, "two", two_, two_},
      {"a sibling", one_, "two", two_, two_},
      {"a substack by number", main_, "2", two_, two_},
      {"number 0", main_, "0", nullptr, nullptr},
      {"past the last number", main_, "3", nullptr, nullptr},
      // A substack counts its own substacks; the loaded main stacks then count theirs.
      {"a substack counts its own substacks", one_, "1", nullptr, one_},
      {"the main stack from a substack", one_, "main", nullptr, main_},
      {"another main stack", one_, "other", nullptr, other_},
      {"another main stack's family", other_, "two", nullptr, two_},
      {"empty", main_, "", nullptr, nullptr},
      {"unknown", main_, "nothing", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.asker->findSubstackByName(text(c.name)), c.substack) << c.what;
    EXPECT_EQ(c.asker->findStackByName(text(c.name)), c.stack) << c.what;
  }
}

TEST_F(StackLookup, StacksByAltId) {
  // A substack finds its siblings and itself by alternate id. The substack search stays inside the
  // family, so 9 is found only by the wider search below.
  EXPECT_EQ(one_->findSubstackByAltId(8), two_);
  EXPECT_EQ(one_->findSubstackByAltId(7), one_);
  EXPECT_EQ(main_->findSubstackByAltId(7), one_);
  EXPECT_EQ(main_->findSubstackByAltId(9), nullptr);
  EXPECT_EQ(main_->findStackByAltId(9), other_);
  EXPECT_EQ(other_->findStackByAltId(8), two_);
  // main_ has no alternate id, yet 0 must not match it.
  EXPECT_EQ(main_->findStackByAltId(0), nullptr);
  EXPECT_EQ(main_->matchId(QB_TYPE_STACK, main_->getId(), false), main_);
  // The last argument says whether the alternate id counts: 7 is the alternate id of one_ and not
  // its id, so it matches only with true. The type must be a stack in either case.
  EXPECT_EQ(one_->matchId(QB_TYPE_STACK, 7, false), nullptr);
  EXPECT_EQ(one_->matchId(QB_TYPE_STACK, 7, true), one_);
  EXPECT_EQ(one_->matchId(QB_TYPE_CARD, 7, true), nullptr);
  EXPECT_EQ(main_->matchName(QB_TYPE_STACK, text("stack \"main\"")), main_);
  EXPECT_EQ(main_->matchName(QB_TYPE_CARD, text("main")), nullptr);
}

TEST_F(StackLookup, StacksFromFiles) {
  RecordingLoader loader;
  QBstackloader = &loader;
  // Nothing loaded answers: the name as a file, then made a file name.
  EXPECT_EQ(one_->findStackByName(text("My (Old) Lib")), nullptr);
  // The name is tried as given first. Then it is put in lower case and the two spaces and two
  // brackets each become an underscore, which gives "my__old__lib" with one ending after the
  // other.
  EXPECT_EQ(loader.names, (std::vector<std::string>{"My (Old) Lib", "my__old__lib.qb", "my__old__lib.tav"}));
  // A name the stackFiles list is read from the listed file, in the stack's folder.
  loader.names.clear();
  auto* lib = stack("lib");
  auto* tools = stack("tools");
  // The listed name is that of a substack, so after reading the file the lookup has to search
  // below its main stack.
  lib->addSubstack(tools);
  loader.files.emplace_back("/stacks/sub/lib.qb", lib);
  ASSERT_TRUE(main_->setStackFiles("tools,sub/lib.qb\n"));
  // two_ has no list of its own and uses the one of its main stack. The relative path is joined to
  // the folder of /stacks/main.qb, and the listed file is the only one tried.
  EXPECT_EQ(two_->findStackByName(text("tools")), tools);
  EXPECT_EQ(loader.names, (std::vector<std::string>{"/stacks/sub/lib.qb"}));
  // Loaded now: found without reading.
  loader.names.clear();
  EXPECT_EQ(two_->findStackByName(text("tools")), tools);
  EXPECT_EQ(two_->findStackByName(text("lib")), lib);
  EXPECT_TRUE(loader.names.empty());
  // A file that holds no stack of the listed name gives its main stack.
  EXPECT_EQ(main_->setStackFiles("other lib,sub/lib2.qb\n"), true);
  auto* lib2 = stack("lib2");
  loader.files.emplace_back("/stacks/sub/lib2.qb", lib2);
  // The list is matched in any case. The file holds only "lib2" and no "other lib", so its main
  // stack is the answer.
  EXPECT_EQ(main_->findInStackFiles(text("OTHER LIB")), lib2);
  EXPECT_EQ(main_->findInStackFiles(text("unlisted")), nullptr);
  // A name with a NUL byte names no file.
  loader.names.clear();
  // The literal passes its full length, so the NUL is part of the name. As a C string it would end
  // after "a" and could name a different file.
  EXPECT_EQ(main_->findStackByName("a\0b"_qb), nullptr);
  EXPECT_TRUE(loader.names.empty());
}

TEST(StackLoader, TheDispatcherReadsForTheLookups) {
  {
    // The constructor enters the dispatcher as the global loader and the destructor takes it out
    // again; the inner block makes the destructor run before the last check.
    QBDispatch dispatch;
    EXPECT_EQ(QBstackloader, &dispatch);
    EXPECT_EQ(dispatch.loadStackFile("/nonexistent/folder/none.qb"), nullptr);
  }
  EXPECT_EQ(QBstackloader, nullptr);
}

TEST_F(StackLookup, Backgrounds) {
  struct Case {
    const char* what;
    QBCard* current;
    uint16_t code;
    const char* text;
    QBObject* expected;
  };
  // The stack's groups in order are bg, cg and bg2. The first, second and numbered forms count
  // through this list whatever card is current, so the second from c1 is cg, which is not on c1.
  // Next and previous start from the current card's background and go round the list, so previous
  // from bg is bg2. Last and middle look at the current card: last on c1 is bg, not bg2.
  const std::vector<Case> cases = {
      {"this", c1_, 9, "", bg_},
      {"first", c1_, QB_FIND_FIRST, "", bg_},
      {"second", c1_, QB_FIND_FIRST + 1, "", cg_},
      {"past the last", c1_, QB_FIND_FIRST + 3, "", nullptr},
      {"last of a card with one", c1_, QB_FIND_LAST, "", bg_},
      {"last of a card with two", c3_, QB_FIND_LAST, "", cg_},
      {"middle of a card with two", c3_, QB_FIND_MIDDLE, "", cg_},
      {"next", c1_, QB_FIND_LAST + 1, "", cg_},
      {"previous goes around", c1_, QB_FIND_LAST + 2, "", bg2_},
      {"next from the third", c3_, QB_FIND_LAST + 1, "", bg2_},
      {"by id", c1_, QB_FIND_ID, "1013", bg2_},
      {"by id not a number", c1_, QB_FIND_ID, "bg2", nullptr},
      {"by number", c1_, QB_FIND_EXPRESSION, "3", bg2_},
      {"number 0", c1_, QB_FIND_EXPRESSION, "0", nullptr},
      {"by name", c1_, QB_FIND_EXPRESSION, "BG2", bg2_},
      {"unknown code", c1_, 25, "", nullptr},
  };
  for (const Case& c : cases) {
    main_->setCurrentCard(c.current);
    EXPECT_EQ(main_->backgroundByOrdinal(c.code, text(c.text), QB_TYPE_GROUP), c.expected) << c.what;
  }
  EXPECT_EQ(main_->backgroundByOrdinal(QB_FIND_FIRST, text(""), QB_TYPE_CARD), nullptr);
  // A card without backgrounds has neither next nor previous.
  QBStack lone;
  // This stack has a card but no group, so there is no background to start from.
  lone.appendCard(card(5002, ""));
  EXPECT_EQ(lone.backgroundByOrdinal(QB_FIND_LAST + 1, text(""), QB_TYPE_GROUP), nullptr);
}

TEST_F(StackLookup, Counts) {
  struct Case {
    const char* what;
    QBStack* asker;
    uint16_t type;
    const QBObject* object;
    uint16_t expected;
  };
  // With an object given, the count is its position from 1; with null it is the total. The groups
  // are those of the whole stack, but the buttons are those of the current card: go_ and
  // numbered_, not n77_, which is on no card.
  const std::vector<Case> cases = {
      {"substacks", main_, QB_TYPE_STACK, nullptr, 2},
      {"position of a substack", main_, QB_TYPE_STACK, two_, 2},
      {"cards", main_, QB_TYPE_CARD, nullptr, 3},
      {"position of a card", main_, QB_TYPE_CARD, c2_, 2},
      {"groups", main_, QB_TYPE_BACKGROUND, nullptr, 3},
      {"groups up to one", main_, QB_TYPE_BACKGROUND, cg_, 2},
      {"buttons of the current card", main_, QB_TYPE_BUTTON, nullptr, 2},
      {"clips", main_, QB_TYPE_AUDIOCLIP, nullptr, 0},
  };
  for (const Case& c : cases) {
    // Starts at a number that no case expects, so a call that returns true without writing the
    // count fails.
    uint16_t count = 99;
    EXPECT_TRUE(c.asker->count(c.type, 0, c.object, count)) << c.what;
    EXPECT_EQ(count, c.expected) << c.what;
  }
  // Only the cards that pass the filters count.
  c1_->setMarked(true);
  c3_->setMarked(true);
  main_->setMarkedOnly(true);
  uint16_t count = 0;
  main_->count(QB_TYPE_CARD, 0, nullptr, count);
  EXPECT_EQ(count, 2);
  // c3 is the third card, but with c2 unmarked and passed over its position is 2.
  main_->count(QB_TYPE_CARD, 0, c3_, count);
  EXPECT_EQ(count, 2);
  // Both filters apply at once: bg is on c1 and c2, of which only c1 is marked. Without the mark
  // filter c1 and c2 count, and with neither all three do.
  main_->setBackgroundFilter(bg_->getId());
  main_->count(QB_TYPE_CARD, 0, nullptr, count);
  EXPECT_EQ(count, 1);
  main_->setMarkedOnly(false);
  main_->count(QB_TYPE_CARD, 0, nullptr, count);
  EXPECT_EQ(count, 2);
  main_->setBackgroundFilter(0);
  main_->count(QB_TYPE_CARD, 0, nullptr, count);
  EXPECT_EQ(count, 3);
}

TEST_F(StackLookup, MovingCards) {
  struct Case {
    QBCard* card;
    uint32_t number;
    const char* order;
  };
  // Places count from 1, and 0 is taken as 1. The number is the place the card has afterwards: c1
  // moved to 2 gives second, first, third. Anything past the end means the last place.
  const std::vector<Case> cases = {
      {c3_, 0, "third first second"},
      {c3_, 1, "third first second"},
      {c1_, 2, "second first third"},
      {c1_, 3, "second third first"},
      {c1_, 99, "second third first"},
      {c2_, 2, "first second third"},
  };
  for (const Case& c : cases) {
    // Back to first, second, third, with the second current.
    for (QBCard* each : {c1_, c2_, c3_}) main_->moveCard(each, 99);
    // The second card is current in each case, including the one where it is moved itself; moving
    // cards must not change which one is current.
    main_->setCurrentCard(c2_);
    main_->moveCard(c.card, c.number);
    std::string order;
    QBCard* each = main_->getCards();
    do {
      order += (order.empty() ? "" : " ") + std::string(each->getName());
      each = qb_next(each);
    } while (each != main_->getCards());
    EXPECT_EQ(order, c.order) << c.number;
    EXPECT_EQ(main_->getCurrentCard(), c2_);
  }
}

TEST_F(StackLookup, ControlOnCard) {
  // c3 is made current because it holds background 1013 and not button 1005, so the two checks
  // with an unknown card id show that it is the one being asked.
  main_->setCurrentCard(c3_);
  EXPECT_TRUE(main_->controlOnCard(1002, 1005));
  EXPECT_FALSE(main_->controlOnCard(1003, 1005));
  EXPECT_TRUE(main_->controlOnCard(1003, 1010));
  // No card with that id: the current one answers.
  EXPECT_TRUE(main_->controlOnCard(77, 1013));
  EXPECT_FALSE(main_->controlOnCard(77, 1005));
}

TEST(StackFiles, PathsOfTheListedStacks) {
  struct Case {
    const char* file;  // the stack's own file name
    const char* name;
    const char* expected;  // null: none
  };
  // Names match in full and in any case, so "tool" does not find "tools". A relative path is put
  // behind the folder of the stack's own file; a path with a drive letter or a leading slash stays
  // as it is. With no folder to go by, the listed path is returned unchanged.
  const std::vector<Case> cases = {
      {"/stacks/main.qb", "tools", "/stacks/lib/tools.qb"},
      {"/stacks/main.qb", "TOOLS", "/stacks/lib/tools.qb"},
      {"/stacks/main.qb", "tool", nullptr},
      {"/stacks/main.qb", "drive", "c:/x/drive.qb"},
      {"/stacks/main.qb", "root", "/abs/root.qb"},
      {"main.qb", "tools", "lib/tools.qb"},
      {nullptr, "tools", "lib/tools.qb"},
      {"/stacks/main.qb", "", nullptr},
  };
  for (const Case& c : cases) {
    QBStack stack;
    ASSERT_TRUE(stack.setStackFiles("tools,lib/tools.qb\ndrive,c:/x/drive.qb\nroot,/abs/root.qb\n"));
    // The file name is set after the list, so the folder must come from the name in force when the
    // path is asked for.
    stack.setFileName(c.file);
    char* path = stack.stackFilePath(text(c.name));
    if (c.expected == nullptr) {
      EXPECT_EQ(path, nullptr) << c.name;
    } else {
      ASSERT_NE(path, nullptr) << c.name;
      EXPECT_STREQ(path, c.expected) << c.name;
    }
    // The caller owns the returned path and releases it; the cases that expect none pass null
    // here.
    engine_delete(path);
  }
}

TEST(StackFiles, FileNamesAreNormalised) {
  QBStack stack;
  ASSERT_TRUE(stack.setFileName("/a/b/../c/./d//main.qb"));
  // "b/.." cancels out, "." is dropped and the double slash becomes one.
  EXPECT_STREQ(stack.getFileName(), "/a/c/d/main.qb");
  ASSERT_TRUE(stack.setFileName(""));
  EXPECT_EQ(stack.getFileName(), nullptr);
}

}  // namespace

// The lookups by id answer from an index once the objects stood still between two
// lookups and there are enough of them; each kind of change must reach it. Each case
// changes the fixture, then asks three times (the walk, the index made, the index
// used) for the same answers.
TEST_F(StackLookup, IndexedLookupsSeeEveryChange) {
  // Adds 100 controls and 100 cards, because a stack as small as the fixture's would be answered
  // by the walk alone. The new ids, 5000 to 5099 and 6000 to 6099, do not collide with the ones
  // asked for below.
  for (uint32_t i = 0; i < 100; ++i) {
    main_->addControl(button(5000 + i, "filler"));
    main_->appendCard(card(6000 + i, "filler"));
  }
  // Returns the first answer after checking that two more lookups agree with it. Nothing may
  // change between the three calls, or the index would not be made and used. The filler must be in
  // place before the first use.
  auto settled = [this](uint16_t type, uint32_t id) {
    QBObject* first = main_->findControlById(type, id);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(main_->findControlById(type, id), first) << id;
    return first;
  };
  auto card_settled = [this](uint32_t id) {
    QBCard* first = main_->findCardById(id);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(main_->findCardById(id), first) << id;
    return first;
  };
  EXPECT_EQ(settled(QB_TYPE_FIELD, 1011), notes_);
  // The id exists but belongs to a field, so the index must check the type as the walk does.
  EXPECT_EQ(settled(QB_TYPE_BUTTON, 1011), nullptr);
  EXPECT_EQ(settled(QB_TYPE_BUTTON, 9999), nullptr);
  EXPECT_EQ(card_settled(1003), c2_);

  // A new id, given to a control and to a card.
  go_->setId(1050);
  // Both sides of the change matter: the old id must stop answering and the new one must start.
  EXPECT_EQ(settled(QB_TYPE_BUTTON, 1005), nullptr);
  EXPECT_EQ(settled(QB_TYPE_BUTTON, 1050), go_);
  c2_->setId(1051);
  EXPECT_EQ(card_settled(1003), nullptr);
  EXPECT_EQ(card_settled(1051), c2_);

  // A control made inside a group nested in a background.
  QBGroup* inner = group(1060, "inner");
  bg_->addControl(inner);
  QBTestControl* deep = button(1061, "deep");
  // The button goes into a group two levels below the stack, and no method of the stack itself is
  // called, so the change has to be noticed from there.
  inner->addControl(deep);
  EXPECT_EQ(settled(QB_TYPE_BUTTON, 1061), deep);

  // Taken out but kept (as a cut keeps it), then destroyed: never a dangling answer.
  bg_->removeControl(inner);
  // The group still holds the button, but neither is in the stack any longer, so an index made
  // before the removal must not answer.
  EXPECT_EQ(settled(QB_TYPE_BUTTON, 1061), nullptr);
  bg_->addControl(inner);
  EXPECT_EQ(settled(QB_TYPE_BUTTON, 1061), deep);
  inner->removeControl(deep);
  // The button is taken out of its group before it is deleted. A stale index entry would now be a
  // pointer to freed memory, which the next lookup would return.
  delete deep;
  EXPECT_EQ(settled(QB_TYPE_BUTTON, 1061), nullptr);
  main_->removeCard(c3_);
  EXPECT_EQ(card_settled(1004), nullptr);
  // The card comes back at the end of the stack, behind the filler, and must be found there under
  // the same id.
  main_->appendCard(c3_);
  EXPECT_EQ(card_settled(1004), c3_);

  // Two objects of one id: each type finds its own, the first in order for any.
  QBTestControl* twin = field(1007, "twin");
  // The field gets the id of n77_, which was added to the stack long before it. An index that
  // keeps one object per id would lose one of the two; when any control will do, the earlier one
  // must win.
  main_->addControl(twin);
  EXPECT_EQ(settled(QB_TYPE_BUTTON, 1007), n77_);
  EXPECT_EQ(settled(QB_TYPE_FIELD, 1007), twin);
  EXPECT_EQ(settled(QB_TYPE_ANY_CONTROL, 1007), n77_);
}
