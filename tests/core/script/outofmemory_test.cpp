// The script compiler and interpreter under the out-of-memory sweep: a script that
// uses a function handler, repeat, switch, try/throw and for-each is compiled and run
// with each allocation failing in turn.
#include <gtest/gtest.h>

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

const char kScript[] =
    "function addUp a, b\n"
    "  return a + b\n"
    "end addUp\n"
    "on trial\n"
    "  global gSeen\n"
    "  get 0\n"
    "  repeat with i = 1 to 4\n"
    "    get addUp(it, i)\n"
    "  end repeat\n"
    "  repeat for each word w in \"alpha beta gamma\"\n"
    "    switch w\n"
    "      case \"beta\"\n"
    "        get it & \"b\"\n"
    "        break\n"
    "      default\n"
    "        get it & \"-\"\n"
    "    end switch\n"
    "  end repeat\n"
    "  try\n"
    "    throw \"oops\" && it\n"
    "  catch problem\n"
    "    get it & \",\" & problem\n"
    "  end try\n"
    "  return it\n"
    "end trial\n";

const char kExpected[] = "10-b-,oops 10-b-";

class OutOfMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { QBresult = &result_; }
  void TearDown() override { QBresult = nullptr; }

  // The script on a button of a card, so that it compiles; true when "trial" ran.
  bool runScript() {
    card_.reset(new QBTestObject(QB_TYPE_CARD, "card", nullptr, 1, "cd"));
    if (card_ == nullptr) return false;
    button_.reset(new QBTestObject(QB_TYPE_BUTTON, "button", card_.get(), 2, "btn", kScript));
    if (button_ == nullptr) return false;
    return button_->handleMessage(QB_HANDLER_MESSAGE, QBString::fromCString("trial"), nullptr, true,
                                  button_->visitsBackgrounds()) == QB_MESSAGE_HANDLED;
  }

  void undo() {
    button_.reset();
    card_.reset();
    result_.clear(true);
    while (QBglobals != nullptr) {
      QBVariable* next = QBglobals->getNext();
      delete QBglobals;
      QBglobals = next;
    }
    QBparseerrors.clear();
    QBexecerrors.clear();
    QBabortall = false;
  }

  QBVariable result_{QBString::fromCString("result")};
  std::unique_ptr<QBTestObject> card_;
  std::unique_ptr<QBTestObject> button_;
};

TEST_F(OutOfMemoryTest, ScriptRunsWholeWithoutFailures) {
  ASSERT_TRUE(runScript()) << text_of(QBexecerrors.getText()) << text_of(QBparseerrors.getText());
  EXPECT_EQ(value_of(&result_), kExpected);
  undo();
}

TEST_F(OutOfMemoryTest, EveryAllocationFailingInTurn) {
  QBSweepSteps steps;
  steps.work = [this] { return runScript(); };
  steps.checkSuccess = [this](const QBSweepRun& run) {
    EXPECT_EQ(value_of(&result_), kExpected) << "failing from allocation " << run.failFrom;
  };
  steps.undo = [this] { undo(); };
  const uint64_t runs = qb_allocation_sweep("compiling and running the script", steps);
  // The script allocates: the sweep has failed something.
  EXPECT_GT(runs, 1u);
}

}  // namespace
