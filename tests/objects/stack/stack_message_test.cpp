// The stack's part of the message path through real stacks and the real dispatcher:
// a substack, its main stack, the library stacks newest first, the home stack and
// the dispatcher, each hop seen in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/memory.h"
#include "core/script/globals.h"
#include "core/script/handlerlist.h"
#include "objects/base/globals.h"
#include "objects/control/control.h"
#include "objects/control/group.h"
#include "objects/stack/card.h"
#include "objects/dispatch/dispatch.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "support/object_tree.h"
#include "support/test_object.h"
#include "support/values.h"

namespace {

// A real stack that notes each arrival in a shared path before handling it.
class PathStack : public QBStack {
 public:
  PathStack(const char* name, std::vector<std::string>* path, const char* script = nullptr) : path_(path) {
    setName(name);
    setScript(script);
  }
  QBMessageStatus handleMessage(uint16_t kind, const QBString& name, QBParameter* params, bool pass,
                    bool visitBackgrounds) override {
    path_->push_back(getName());
    return QBStack::handleMessage(kind, name, params, pass, visitBackgrounds);
  }

 private:
  std::vector<std::string>* path_;
};

// A real card, group or control that notes each arrival in a shared path.
template <class T>
class Path : public T {
 public:
  Path(const char* name, uint32_t id, std::vector<std::string>* path) : path_(path) {
    this->setName(name);
    this->setId(id);
  }
  QBMessageStatus handleMessage(uint16_t kind, const QBString& name, QBParameter* params, bool pass,
                    bool visitBackgrounds) override {
    path_->push_back(this->getName());
    return T::handleMessage(kind, name, params, pass, visitBackgrounds);
  }

 private:
  std::vector<std::string>* path_;
};

class StackPathTest : public ObjectTreeFixture {
 protected:
  void SetUp() override {
    ObjectTreeFixture::SetUp();
    QBdispatcher = &dispatcher_;
    // The end of the path notes arrivals through a back script.
    back_ = new QBInsertedScript(&end_);
    QBListNode* head = QBbackscripts;
    back_->appendTo(head);
    QBbackscripts = static_cast<QBInsertedScript*>(head);
  }
  void TearDown() override {
    reset_stack_globals();
    ObjectTreeFixture::TearDown();
  }

  // A main stack in the list whose owner is `owner` (the home stack or the dispatcher).
  PathStack* mainStack(const char* name, QBObject* owner, const char* script = nullptr) {
    auto* stack = new PathStack(name, &path_, script);
    stack->setOwner(owner);
    QBStack::addMainStack(stack);
    return stack;
  }
  PathStack* substack(PathStack* main, const char* name, const char* script = nullptr) {
    auto* stack = new PathStack(name, &path_, script);
    main->addSubstack(stack);
    return stack;
  }
  void useAsLibraries(std::initializer_list<QBStack*> stacks) {
    QBlibrarystacks = engine_alloc_array<QBStack*>(stacks.size());
    for (QBStack* s : stacks) QBlibrarystacks[QBlibrarystackcount++] = s;
  }
  void homeLoaded() { dispatcher_.setFlag(true, QB_DISPATCH_HOME_LOADED); }

  std::vector<std::string> path_;
  QBDispatch dispatcher_;
  QBTestObject end_{QB_TYPE_CONTROL, "control", nullptr, 0, "dispatcher", nullptr, &path_};
  QBInsertedScript* back_ = nullptr;
};

TEST_F(StackPathTest, SubstackMainStackLibrariesHomeDispatcher) {
  PathStack* home = mainStack("home", &dispatcher_);
  homeLoaded();
  PathStack* main = mainStack("main", home);
  PathStack* lib1 = mainStack("lib1", home);
  PathStack* lib2 = mainStack("lib2", home);
  PathStack* sub = substack(main, "sub");
  useAsLibraries({lib1, lib2});
  QBtargetobject = sub;
  EXPECT_EQ(send(*sub, "hello"), QBMessageStatus::kNotHandled);
  EXPECT_EQ(path_, (std::vector<std::string>{"sub", "main", "lib2", "lib1", "home", "dispatcher"}));
}

TEST_F(StackPathTest, EachHopCanHandleAndEndsThePath) {
  struct Case {
    const char* handler;  // the stack whose script handles "hello"
    std::vector<std::string> path;
  };
  const Case cases[] = {
      {"sub", {"sub"}},
      {"main", {"sub", "main"}},
      {"lib2", {"sub", "main", "lib2"}},
      {"lib1", {"sub", "main", "lib2", "lib1"}},
      {"home", {"sub", "main", "lib2", "lib1", "home"}},
  };
  const char* script = "on hello\n  return 1\nend hello\n";
  for (const Case& c : cases) {
    path_.clear();
    reset_stack_globals();
    auto pick = [&](const char* name) { return std::string(name) == c.handler ? script : nullptr; };
    PathStack* home = mainStack("home", &dispatcher_, pick("home"));
    homeLoaded();
    PathStack* main = mainStack("main", home, pick("main"));
    PathStack* lib1 = mainStack("lib1", home, pick("lib1"));
    PathStack* lib2 = mainStack("lib2", home, pick("lib2"));
    PathStack* sub = substack(main, "sub", pick("sub"));
    useAsLibraries({lib1, lib2});
    QBtargetobject = sub;
    EXPECT_EQ(send(*sub, "hello"), QBMessageStatus::kHandled) << c.handler;
    EXPECT_EQ(path_, c.path) << c.handler;
  }
}

TEST_F(StackPathTest, APassThatNobodyTakesStaysAPass) {
  PathStack* home = mainStack("home", &dispatcher_);
  homeLoaded();
  PathStack* main = mainStack("main", home, "on hello\n  pass hello\nend hello\n");
  PathStack* sub = substack(main, "sub");
  EXPECT_EQ(send(*sub, "hello"), QBMessageStatus::kPassed);
  EXPECT_EQ(path_, (std::vector<std::string>{"sub", "main", "home", "dispatcher"}));
}

TEST_F(StackPathTest, WithoutAHomeStackASecondMainStackGoesStraightToTheDispatcher) {
  PathStack* first = mainStack("first", &dispatcher_);
  PathStack* second = mainStack("second", first);
  PathStack* lib = mainStack("lib", first);
  useAsLibraries({lib});
  QBtargetobject = second;
  EXPECT_EQ(send(*second, "hello"), QBMessageStatus::kNotHandled);
  EXPECT_EQ(path_, (std::vector<std::string>{"second", "lib", "dispatcher"}));
  // The first main stack tries the libraries after its own handlers.
  path_.clear();
  QBtargetobject = first;
  EXPECT_EQ(send(*first, "hello"), QBMessageStatus::kNotHandled);
  EXPECT_EQ(path_, (std::vector<std::string>{"first", "lib", "dispatcher"}));
}

TEST_F(StackPathTest, TheHomeStackTriesTheLibrariesOnlyForItsOwnTargets) {
  PathStack* home = mainStack("home", &dispatcher_);
  homeLoaded();
  PathStack* lib = mainStack("lib", home);
  PathStack* main = mainStack("main", home);
  useAsLibraries({lib});
  QBtargetobject = home;
  send(*home, "hello");
  EXPECT_EQ(path_, (std::vector<std::string>{"home", "lib", "dispatcher"}));
  // Sent on from another stack, the libraries were tried before the home stack.
  path_.clear();
  QBtargetobject = main;
  send(*main, "hello");
  EXPECT_EQ(path_, (std::vector<std::string>{"main", "lib", "home", "dispatcher"}));
}

TEST_F(StackPathTest, AFailingHandlerNamesTheStack) {
  PathStack* home = mainStack("home", &dispatcher_);
  PathStack* main = mainStack("main", home, "on hello\n  get 1 / \"x\"\nend hello\n");
  EXPECT_EQ(send(*main, "hello"), QBMessageStatus::kError);
  EXPECT_EQ(QBerrorobject, main);
  EXPECT_EQ(path_, (std::vector<std::string>{"main"}));
  const std::vector<std::string> lines = execLines();
  ASSERT_FALSE(lines.empty());
  // By the stack's own long name: it has no file and is not open.
  EXPECT_EQ(lines.back(), "352,0,0,stack \"main\" of stack \"home\"");
}

TEST_F(StackPathTest, ADynamicPathSkipsTheCardsStackAndEndsAtTheCard) {
  PathStack* home = mainStack("home", &dispatcher_);
  homeLoaded();
  PathStack* main = mainStack("main", home, "on hello\n  return 1\nend hello\n");
  PathStack* other = mainStack("other", home);
  QBTestObject card(QB_TYPE_CARD, "card", main, 1002, "card", nullptr, &path_);
  QBdynamiccard = &card;
  QBdynamicpath = true;
  // The card's own stack is skipped while the dynamic path runs ...
  EXPECT_EQ(main->handleMessage(1, QBString::fromCString("hello"), nullptr, false, false), QBMessageStatus::kNotHandled);
  // ... and the path of another stack ends at the dynamic card, whose stack then
  // handles it as usual.
  path_.clear();
  EXPECT_EQ(send(*other, "hello"), QBMessageStatus::kHandled);
  EXPECT_EQ(path_, (std::vector<std::string>{"other", "card", "main"}));
  EXPECT_FALSE(QBdynamicpath);
}

// The whole path through real objects: a home stack, a main stack with a substack,
// and on the substack's card a card group holding a control, two backgrounds and a
// control placed on the card itself.
class FullPathTest : public StackPathTest {
 protected:
  void SetUp() override {
    StackPathTest::SetUp();
    home_ = mainStack("home", &dispatcher_);
    homeLoaded();
    main_ = mainStack("main", home_);
    sub_ = substack(main_, "sub");
    card_ = new Path<QBCard>("card", sub_->newObjectId(), &path_);
    sub_->appendCard(card_);
    lower_ = addGroup("lower background", false);
    group_ = addGroup("card group", true);
    grouped_ = new Path<QBControl>("grouped control", sub_->newObjectId(), &path_);
    group_->addControl(grouped_);
    upper_ = addGroup("upper background", false);
    direct_ = new Path<QBControl>("direct control", sub_->newObjectId(), &path_);
    sub_->addControl(direct_);
    ASSERT_NE(card_->addControl(direct_), nullptr);
    // An open card is the owner of the controls placed on it.
    direct_->setOwner(card_);
  }

  Path<QBGroup>* addGroup(const char* name, bool cardGroup) {
    auto* group = new Path<QBGroup>(name, sub_->newObjectId(), &path_);
    group->setFlag(cardGroup, QB_GROUP_CARD_GROUP);
    sub_->addControl(group);
    EXPECT_NE(card_->addControl(group), nullptr);
    group->setOwner(card_);
    return group;
  }

  PathStack* home_ = nullptr;
  PathStack* main_ = nullptr;
  PathStack* sub_ = nullptr;
  Path<QBCard>* card_ = nullptr;
  Path<QBGroup>* lower_ = nullptr;
  Path<QBGroup>* group_ = nullptr;
  Path<QBGroup>* upper_ = nullptr;
  Path<QBControl>* grouped_ = nullptr;
  Path<QBControl>* direct_ = nullptr;
};

TEST_F(FullPathTest, AControlInAGroupGoesThroughGroupCardAndStacks) {
  QBtargetobject = grouped_;
  EXPECT_EQ(grouped_->sendMessage(QBString::fromCString("hello"), nullptr, false, false), QBMessageStatus::kNotHandled);
  // A control in a group does not let the card visit its backgrounds.
  EXPECT_EQ(path_, (std::vector<std::string>{"grouped control", "card group", "card", "sub", "main", "home",
                                             "dispatcher"}));
}

TEST_F(FullPathTest, AControlOnTheCardVisitsTheBackgroundsTopLayerFirst) {
  QBtargetobject = direct_;
  EXPECT_EQ(direct_->sendMessage(QBString::fromCString("hello"), nullptr, false, false), QBMessageStatus::kNotHandled);
  EXPECT_EQ(path_, (std::vector<std::string>{"direct control", "card", "upper background", "lower background",
                                             "sub", "main", "home", "dispatcher"}));
}

TEST_F(FullPathTest, EachHopHandlesAndEndsThePath) {
  const char* script = "on hello\n  return 1\nend hello\n";
  const std::vector<std::string> full = {"direct control", "card", "upper background", "lower background",
                                         "sub", "main", "home"};
  std::vector<QBObject*> hops = {direct_, card_, upper_, lower_, sub_, main_, home_};
  for (size_t i = 0; i < hops.size(); ++i) {
    hops[i]->setScript(script);
    path_.clear();
    QBtargetobject = direct_;
    EXPECT_EQ(direct_->sendMessage(QBString::fromCString("hello"), nullptr, false, false), QBMessageStatus::kHandled);
    EXPECT_EQ(path_, std::vector<std::string>(full.begin(), full.begin() + static_cast<long>(i) + 1)) << i;
    hops[i]->setScript(nullptr);
  }
}

// A handler of a control, card or stack that calls a handler of its own script twice
// from one statement, as a command and as a function, so that the second call finds
// it in the statement's cache: what follows the caller on the path hears each call as
// it would hear the message.
TEST_F(FullPathTest, ACallInTheOwnScriptGoesOnAlongTheRestOfThePath) {
  struct Case {
    QBObject* caller;
    const char* body;  // of the handler "hello"
    QBMessageStatus status;
    std::vector<std::string> after;  // the path without the caller's own arrivals
  };
  const char* passes = "  pass hello\n";
  const std::vector<std::string> card_rest = {"upper background", "lower background", "sub", "main", "home",
                                              "dispatcher"};
  std::vector<std::string> card_twice = card_rest;
  card_twice.insert(card_twice.end(), card_rest.begin(), card_rest.end());
  std::vector<std::string> control_rest = {"card"};
  control_rest.insert(control_rest.end(), card_rest.begin(), card_rest.end());
  std::vector<std::string> control_twice = control_rest;
  control_twice.insert(control_twice.end(), control_rest.begin(), control_rest.end());
  const Case cases[] = {
      {direct_, passes, QBMessageStatus::kHandled, control_twice},
      {direct_, "  return 1\n", QBMessageStatus::kHandled, {}},
      {card_, passes, QBMessageStatus::kHandled, card_twice},
      {card_, "  return 1\n", QBMessageStatus::kHandled, {}},
      {card_, "  get 1 / \"x\"\n", QBMessageStatus::kError, {}},
      {sub_, passes, QBMessageStatus::kHandled, {"main", "home", "dispatcher", "main", "home", "dispatcher"}},
      {sub_, "  get 1 / \"x\"\n", QBMessageStatus::kError, {}},
      {main_, passes, QBMessageStatus::kHandled, {"home", "dispatcher", "home", "dispatcher"}},
  };
  struct Form {
    const char* handler;
    const char* call;
  };
  const Form forms[] = {{"on", "hello"}, {"function", "get hello()"}};
  for (const Form& form : forms) {
    for (const Case& c : cases) {
      const std::string script = std::string(form.handler) + " hello\n" + c.body + "end hello\n" +
                                 "on twice\n  repeat 2\n    " + form.call + "\n  end repeat\nend twice\n";
      c.caller->setScript(script.c_str());
      path_.clear();
      QBerrorobject = nullptr;
      QBexecerrors.clear();
      QBtargetobject = c.caller;
      const std::string name = c.caller->getName();
      EXPECT_EQ(c.caller->sendMessage(QBString::fromCString("twice"), nullptr, false, true), c.status) << script;
      std::vector<std::string> after;
      for (const std::string& hop : path_) {
        if (hop != name) after.push_back(hop);
      }
      EXPECT_EQ(after, c.after) << name << ": " << script;
      if (c.status == QBMessageStatus::kError) {
        EXPECT_EQ(QBerrorobject, c.caller) << script;
      }
      c.caller->setScript(nullptr);
    }
  }
}

}  // namespace
