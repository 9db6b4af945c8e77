#include "core/engine/pending.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/engine/event_wait.h"
#include "core/engine/globals.h"
#include "core/script/parameter.h"
#include "core/values/execpoint.h"

namespace {

double virtual_now = 0;
double virtual_clock() { return virtual_now; }

// Records every delivery as "name" or "name:first|second".
struct RecordingTarget : QBPendingTarget {
  explicit RecordingTarget(const char* id_text, std::vector<std::string>* log) : id(id_text), log(log) {}
  void pendingDue(const char* name, QBParameter* params, const char*) override {
    std::string line = name;
    for (QBParameter* p = params; p != nullptr; p = p->next) {
      line += p == params ? ":" : "|";
      line.append(p->text.sptr != nullptr ? p->text.sptr : "", p->text.length);
    }
    log->push_back(line);
    if (on_delivery) on_delivery(name);
  }
  bool appendLongId(QBExecPoint& ep) const override {
    return ep.appendWithSeparator(QBString::fromCString(id), QB_SEPARATOR_NONE, false);
  }
  const char* id;
  std::vector<std::string>* log;
  void (*on_delivery)(const char*) = nullptr;
};

const char kIdle[] = "idle";
const char kInternal[] = "internal";

class PendingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    virtual_now = 100;
    QBpending.setClock(virtual_clock);
  }
  // Queues a script message due `delay` seconds from now.
  uint32_t queue(RecordingTarget& target, const char* name, double delay) {
    return QBpending.queueMessage(&target, util_clone_cstring(name), virtual_now + delay, nullptr);
  }
  // Serves the queue at the virtual time; the next due time it reports.
  double serve(double at, bool dispatch = true) {
    virtual_now = at;
    double now = at;
    double next = at + 1000;
    QBpending.dispatchPending(now, next, dispatch);
    return next;
  }
  std::string listed() {
    QBExecPoint ep;
    EXPECT_TRUE(QBpending.listMessages(ep));
    return std::string(ep.text != nullptr ? ep.text : "", ep.length);
  }

  std::vector<std::string> log_;
  RecordingTarget a_{"button 1", &log_};
  RecordingTarget b_{"card 2", &log_};
};

TEST_F(PendingTest, DueMessagesArriveInTimeOrderAndEqualTimesInQueueOrder) {
  queue(a_, "third", 3);
  queue(b_, "first", 1);
  queue(a_, "second", 2);
  queue(b_, "second too", 2);
  EXPECT_EQ(serve(100.5), 101);  // nothing due yet: the earliest time is reported
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(serve(102), 103);
  EXPECT_EQ(log_, (std::vector<std::string>{"first", "second", "second too"}));
  serve(110);
  EXPECT_EQ(log_.back(), "third");
  EXPECT_EQ(QBpending.count(), 0u);
}

TEST_F(PendingTest, TimerOfTheSameNameTextKeepsOneEntryWithTheLaterTime) {
  ASSERT_TRUE(QBpending.addMessage(&a_, kIdle, 200));
  ASSERT_TRUE(QBpending.addMessage(&a_, kIdle, 500));
  ASSERT_EQ(QBpending.count(), 1u);
  EXPECT_DOUBLE_EQ(QBpending.entry(0).time, 100.5);
  EXPECT_EQ(QBpending.entry(0).id, 0u);
  // Another object, or an equal text at another address, is another timer.
  char copy[] = "idle";
  QBpending.addMessage(&b_, kIdle, 0);
  QBpending.addMessage(&a_, copy, 0);
  EXPECT_EQ(QBpending.count(), 3u);
}

TEST_F(PendingTest, CancellingByIdByObjectAndByNameText) {
  const uint32_t one = queue(a_, "one", 1);
  const uint32_t two = queue(a_, "two", 1);
  queue(b_, "three", 1);
  QBpending.addMessage(&a_, kIdle, 0);
  QBpending.addMessage(&a_, kInternal, 0);
  EXPECT_EQ(two, one + 1);

  EXPECT_TRUE(QBpending.cancelMessageId(one));
  EXPECT_FALSE(QBpending.cancelMessageId(one));
  EXPECT_FALSE(QBpending.cancelMessageId(0));  // the id of every timer: never cancels one
  EXPECT_EQ(QBpending.count(), 4u);

  // A name text that is not the queued one removes nothing.
  char other_idle[] = "idle";
  QBpending.cancelMessage(&a_, other_idle);
  EXPECT_EQ(QBpending.count(), 4u);
  QBpending.cancelMessage(&a_, kIdle);
  EXPECT_EQ(QBpending.count(), 3u);
  // No name: everything of the object goes, nothing of the others.
  QBpending.cancelMessage(&a_, nullptr);
  ASSERT_EQ(QBpending.count(), 1u);
  serve(200);
  EXPECT_EQ(log_, (std::vector<std::string>{"three"}));
  // Ids only increase, whatever was removed.
  EXPECT_EQ(queue(a_, "later", 1), two + 2);
}

TEST_F(PendingTest, ListingShowsScriptAndPostedMessagesOnly) {
  EXPECT_EQ(listed(), "");
  queue(a_, "mouseUp", 2.25);
  QBpending.addMessage(&a_, kIdle, 0);
  QBpending.postMessage(&b_, util_clone_cstring("errorDialog"), "1,2,3", nullptr);
  EXPECT_EQ(listed(), "1,102.250000,mouseUp,button 1\n2,100.000000,errorDialog,card 2");
}

TEST_F(PendingTest, PostedTextsAreCopiesTheEntryOwns) {
  std::string first = "first";
  std::string second = "second";
  QBpending.postMessage(&a_, util_clone_cstring("both"), first.c_str(), second.c_str());
  QBpending.postMessage(&a_, util_clone_cstring("one"), first.c_str(), nullptr);
  QBpending.postMessage(&a_, util_clone_cstring("none"), nullptr, second.c_str());  // no second without a first
  first.assign("changed");
  second.assign("changed");
  serve(100);
  EXPECT_EQ(log_, (std::vector<std::string>{"both:first|second", "one:first", "none"}));
}

TEST_F(PendingTest, WithoutDispatchOnlyTimersRunAndIdleWaitsAnotherInterval) {
  QBidleinterval = 50;
  queue(a_, "script", 0);
  QBpending.addMessage(&a_, kIdle, 0);
  QBpending.addMessage(&b_, kInternal, 0);
  EXPECT_DOUBLE_EQ(serve(100, false), 100.05);
  EXPECT_EQ(log_, (std::vector<std::string>{"internal"}));
  EXPECT_EQ(QBpending.count(), 2u);
  // Dispatching delivers the script message now; idle is due again at 100.05.
  serve(100.01);
  EXPECT_EQ(log_.back(), "script");
  serve(100.05);
  EXPECT_EQ(log_.back(), "idle");
}

TEST_F(PendingTest, ReceiverMayQueueAndCancelWhileItRuns) {
  static RecordingTarget* self = nullptr;
  self = &a_;
  a_.on_delivery = [](const char* name) {
    if (std::string(name) == "rearm") {
      QBpending.addMessage(self, kIdle, 0);  // due at once: delivered in the same pass
      QBpending.cancelMessage(self, kInternal);
    }
  };
  QBpending.addMessage(&a_, kInternal, 10000);
  queue(a_, "rearm", 0);
  serve(100);
  EXPECT_EQ(log_, (std::vector<std::string>{"rearm", "idle"}));
  EXPECT_EQ(QBpending.count(), 0u);
}

TEST_F(PendingTest, WaitOfNoTimeDeliversWhatIsDueAndQuitEndsIt) {
  queue(a_, "due", 0);
  queue(a_, "later", 5);
  EXPECT_FALSE(QBpending.wait(0, true, false));
  EXPECT_EQ(log_, (std::vector<std::string>{"due"}));
  EXPECT_FALSE(QBpending.wait(-3, true, false));
  QBquit = true;
  EXPECT_TRUE(QBpending.wait(0, true, false));
}

// A wait counts itself while it runs, a wait inside a delivery counts once more, and
// every way out (the time up, an event, quit) gives the outer depth back.
TEST_F(PendingTest, WaitDepthCountsNestedWaits) {
  static std::vector<int> depths;
  depths.clear();
  a_.on_delivery = [](const char* name) {
    depths.push_back(QBwaitdepth);
    if (std::string(name) != "outer") return;
    QBpending.wait(0, true, false);  // delivers "inner"
    depths.push_back(QBwaitdepth);
    QBquit = true;
    EXPECT_TRUE(QBpending.wait(0, true, false));
    QBquit = false;
    depths.push_back(QBwaitdepth);
  };
  queue(a_, "outer", 0);
  queue(a_, "inner", 0);
  EXPECT_EQ(QBwaitdepth, 0);
  EXPECT_FALSE(QBpending.wait(5, true, true));  // ends after the pass that delivered
  EXPECT_EQ(log_, (std::vector<std::string>{"outer", "inner"}));
  EXPECT_EQ(depths, (std::vector<int>{1, 2, 1, 1}));
  EXPECT_EQ(QBwaitdepth, 0);
}

TEST_F(PendingTest, AppendsThatFailTakeTheirTextsAndLeaveNothingQueued) {
  engine_fail_next_allocations(1);
  EXPECT_EQ(QBpending.postMessage(&a_, util_clone_cstring("m"), "text", nullptr), 0u);
  engine_fail_next_allocations(2);
  EXPECT_EQ(QBpending.postMessage(&a_, util_clone_cstring("m"), "text", "more"), 0u);
  EXPECT_EQ(QBpending.queueMessage(&a_, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(QBpending.count(), 0u);
}

// A second thread posts while the engine thread delivers: every message arrives once,
// in the order it was posted. Run it under the sanitizer build.
TEST_F(PendingTest, AnotherThreadMayAppendWhileTheEngineDelivers) {
  constexpr int kPosts = 2000;
  std::atomic<bool> started{false};
  std::thread poster([&] {
    started = true;
    for (int i = 0; i < kPosts; ++i) {
      const std::string text = std::to_string(i);
      while (QBpending.postMessage(&a_, util_clone_cstring("socket"), text.c_str(), nullptr) == 0) {
      }
    }
  });
  while (!started) std::this_thread::yield();
  while (log_.size() < static_cast<size_t>(kPosts)) {
    double now = virtual_now;
    double next = now + 1;
    QBpending.dispatchPending(now, next, true);
  }
  poster.join();
  ASSERT_EQ(log_.size(), static_cast<size_t>(kPosts));
  for (int i = 0; i < kPosts; ++i) ASSERT_EQ(log_[i], "socket:" + std::to_string(i));
  EXPECT_EQ(QBpending.count(), 0u);
}

}  // namespace

// A window system's event wait takes the place of the sleep: it is asked to wait the
// time a sleep would, told whether input may be dispatched, and an event it handled
// ends a wait for any event.
TEST_F(PendingTest, AnEventWaitServesTheWindowsInPlaceOfTheSleep) {
  struct Call {
    double seconds;
    bool dispatch;
  };
  static std::vector<Call> calls;
  static int event_on_call;
  calls.clear();
  auto event_wait = [](double seconds, bool dispatch) {
    calls.push_back(Call{seconds, dispatch});
    virtual_now += seconds;
    return static_cast<int>(calls.size()) == event_on_call;
  };
  QBeventwait = event_wait;

  event_on_call = 3;
  EXPECT_FALSE(QBpending.wait(5, false, true));
  ASSERT_EQ(calls.size(), 3u);
  for (const Call& call : calls) {
    EXPECT_FALSE(call.dispatch);
    EXPECT_GT(call.seconds, 0);
    EXPECT_LE(call.seconds, 0.25);
  }
  EXPECT_LT(virtual_now, 101);

  // Without an event the wait lasts its time, and a message due meanwhile comes.
  calls.clear();
  event_on_call = 0;
  queue(a_, "due", 0.5);
  EXPECT_FALSE(QBpending.wait(1, true, false));
  EXPECT_EQ(log_, (std::vector<std::string>{"due"}));
  EXPECT_GE(virtual_now, 101.75);
  ASSERT_FALSE(calls.empty());
  EXPECT_TRUE(calls.front().dispatch);
  QBeventwait = nullptr;
}
