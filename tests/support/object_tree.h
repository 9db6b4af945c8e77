// A small tree of test objects for message-path tests, and a fixture that sets up
// what running handlers needs (the result variable, empty error lists) and puts the
// message-path globals back after each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/values/execpoint.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/script/handlerlist.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "support/test_object.h"
#include "support/values.h"

// root (the end of the path, no script) <- stack <- card <- button, and a group on
// the card holding a button of its own. Every object appends its name to `path`.
struct QBObjectTree {
  std::vector<std::string> path;
  QBTestObject root{QB_TYPE_CONTROL, "control", nullptr, 1, "root", nullptr, &path};
  QBTestObject stack{QB_TYPE_STACK, "stack", &root, 2, "stk", nullptr, &path};
  QBTestObject card{QB_TYPE_CARD, "card", &stack, 3, "cd", nullptr, &path};
  QBTestObject group{QB_TYPE_GROUP, "group", &card, 4, "grp", nullptr, &path};
  QBTestObject button{QB_TYPE_BUTTON, "button", &card, 5, "btn", nullptr, &path};
  QBTestObject inner{QB_TYPE_BUTTON, "button", &group, 6, "inner", nullptr, &path};
};

inline std::vector<std::string> qb_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

class ObjectTreeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    QBresult = &result_;
    reset();
  }
  void TearDown() override {
    reset();
    while (QBfrontscripts != nullptr) {
      QBInsertedScript* entry = QBfrontscripts;
      QBListNode* head = QBfrontscripts;
      entry->removeFrom(head);
      QBfrontscripts = static_cast<QBInsertedScript*>(head);
      delete entry;
    }
    while (QBglobals != nullptr) {
      QBVariable* next = QBglobals->getNext();
      delete QBglobals;
      QBglobals = next;
    }
    QBresult = nullptr;
  }
  void reset() {
    QBparseerrors.clear();
    QBexecerrors.clear();
    QBabortall = false;
    QBerrorobject = nullptr;
    QBcallpoint = nullptr;
    QBdynamiccard = nullptr;
    QBdynamicpath = false;
    QBfreescripts = true;
  }

  // Sends a message to `target` the way the start of a path does.
  static QBMessageStatus send(QBObject& target, const char* message) {
    return target.handleMessage(QB_HANDLER_MESSAGE, QBString::fromCString(message), nullptr, true,
                                target.visitsBackgrounds());
  }

  // Puts `object` at the end of the front-script ring.
  static QBInsertedScript* insertFront(QBObject& object) {
    QBInsertedScript* entry = new QBInsertedScript(&object);
    QBListNode* head = QBfrontscripts;
    entry->appendTo(head);
    QBfrontscripts = static_cast<QBInsertedScript*>(head);
    return entry;
  }

  static std::vector<std::string> execLines() { return qb_lines(text_of(QBexecerrors.getText())); }
  static std::string parseErrors() { return text_of(QBparseerrors.getText()); }

  static std::string globalValue(const char* name) {
    for (QBVariable* v = QBglobals; v != nullptr; v = v->getNext()) {
      if (text_of(v->getName()) == name) return value_of(v);
    }
    return "<none>";
  }

  QBVariable result_{QBString::fromCString("result")};
  QBObjectTree tree_;
};
