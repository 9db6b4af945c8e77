/*
 * Checks a script by setting it on a button of a card, sending the button "trial" and reading the
 * variable that QBresult points to. Both checks share one helper, whose run builds the objects
 * anew and whose undo clears them with the result, the globals and the error lists, so that the
 * next run starts fresh. One check makes a single run; the other hands run, check and undo to the
 * allocation sweep as lambdas.
 */
#include "support/script_sweep.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/script/handlerlist.h"
#include "core/values/variable.h"
#include "objects/base/object.h"
#include "support/allocation_sweep.h"
#include "support/test_object.h"
#include "support/values.h"

namespace {

class ScriptRun {
 public:
  // QBresult borrows the address of a member, so the destructor has to null it before that member
  // goes.
  explicit ScriptRun(const char *script) : script_(script) { QBresult = &result_; }
  ~ScriptRun() { QBresult = nullptr; }

  // The script on a button of a card, so that it compiles; true when "trial"
  // ran.
  bool run() {
    card_.reset(new QBTestObject(QB_TYPE_CARD, "card", nullptr, 1, "cd"));
    if (card_ == nullptr || !card_->whole()) return false;
    button_.reset(new QBTestObject(QB_TYPE_BUTTON, "button", card_.get(), 2, "btn", script_));
    if (button_ == nullptr || !button_->whole()) return false;
    return button_->handleMessage(QB_HANDLER_MESSAGE, QBString::fromCString("trial"), nullptr, true,
                                  button_->visitsBackgrounds()) == QBMessageStatus::kHandled;
  }

  void undo() {
    // The button goes first because the card is its owner.
    button_.reset();
    card_.reset();
    result_.clear(true);
    while (QBglobals != nullptr) {
      // The link is read before the delete, since it lives in the node being freed.
      QBVariable *next = QBglobals->getNext();
      delete QBglobals;
      QBglobals = next;
    }
    QBparseerrors.clear();
    QBexecerrors.clear();
    QBabortall = false;
  }

  std::string value() { return value_of(&result_); }

 private:
  const char *script_;
  QBVariable result_{QBString::fromCString("result")};
  std::unique_ptr<QBTestObject> card_;
  std::unique_ptr<QBTestObject> button_;
};

}  // namespace

void qb_expect_script_result(const char *script, const char *expected) {
  ScriptRun whole(script);
  EXPECT_TRUE(whole.run()) << text_of(QBexecerrors.getText()) << text_of(QBparseerrors.getText());
  EXPECT_EQ(whole.value(), expected);
  whole.undo();
}

void qb_expect_script_survives_sweep(const char *script, const char *expected, bool failOnce,
                                     const char *caught) {
  ScriptRun swept(script);
  QBSweepSteps steps;
  steps.work = [&swept] { return swept.run(); };
  steps.checkSuccess = [&swept, expected, caught](const QBSweepRun &run) {
    const std::string value = swept.value();
    const char *fault = qb_fault_words(run.kind);
    // With `caught` "got " and the value "got 1,2,5", the list is "1,2,5" and the text before its
    // first comma is "1". A value equal to `expected` skips this branch even when it starts with
    // `caught`.
    if (caught != nullptr && value != expected && value.rfind(caught, 0) == 0) {
      // The catch took the error list: its first line is "1,line,column", out of memory.
      const std::string list = value.substr(strlen(caught));
      EXPECT_EQ(list.substr(0, list.find(',')), "1") << fault << run.failFrom << " caught " << list;
      return;
    }
    EXPECT_EQ(value, expected) << fault << run.failFrom;
  };
  steps.undo = [&swept] { swept.undo(); };
  steps.failOnce = failOnce;
  const uint64_t runs = qb_allocation_sweep("compiling and running the script", steps);
  // The script allocates: the sweep has failed something.
  EXPECT_GT(runs, 1u);
}
