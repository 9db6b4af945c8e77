// The benchmark of field text: each row times the same work done on a field and on a
// variable, interleaved (field, variable, field, ...) five times, in a stack of 1,000
// cards whose background field has a text on each card, on the display without
// windows, and prints the median
// seconds of each and their ratio.
//   qb_field_bench
// Rows: put 1 MB of lines into a field; get line k for 10,000 k of a 10,000-line
// text (and 20,000 k of a 20,000-line one, twice the time when a read costs the same
// however long the text is); repeat for
// each line over 10,000 lines; the htmlText of 1 MB out and back (against the plain
// text out and back); find over the 1,000 cards (against offset over the same texts).
#include <cstdio>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "controls/field/field.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/engine/connect.h"
#include "core/script/globals.h"
#include "core/script/handlerlist.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "objects/control/group.h"
#include "objects/dispatch/dispatch.h"
#include "objects/dispatch/engine_services.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/stack_services.h"

namespace {

constexpr int kRuns = 5;
constexpr int kCards = 1000;

const char kScript[] = R"(
global gLines, gDouble, gMB, gTexts, gSum

on setUp
  put empty into gLines
  repeat with i = 1 to 10000
    put "line number" && i && "of the text of the field" & return after gLines
  end repeat
  put gLines & gLines into gDouble
  put gLines into gMB
  repeat while the length of gMB < 1000000
    put gMB after gMB
  end repeat
  put char 1 to 1000000 of gMB into gMB
  repeat with n = 1 to the number of cards
    put "the text of card" && n & return & "and its second line" into field "f" of card n
    put field "f" of card n into gTexts[n]
  end repeat
end setUp

on fieldPut
  put gMB into field "f" of card 1
end fieldPut
on varPut
  put gMB into tV
  put tV into gSum
end varPut

on loadLines
  put gLines into field "f" of card 1
end loadLines
on loadDouble
  put gDouble into field "f" of card 1
end loadDouble
on fieldGetLine
  put 0 into tSum
  repeat with k = 1 to 10000
    add the length of line k of field "f" of card 1 to tSum
  end repeat
  put tSum into gSum
end fieldGetLine
on varGetLine
  put gLines into tV
  put 0 into tSum
  repeat with k = 1 to 10000
    add the length of line k of tV to tSum
  end repeat
  put tSum into gSum
end varGetLine
on fieldGetLineDouble
  put 0 into tSum
  repeat with k = 1 to 20000
    add the length of line k of field "f" of card 1 to tSum
  end repeat
  put tSum into gSum
end fieldGetLineDouble

on fieldEach
  put 0 into tSum
  repeat for each line l in field "f" of card 1
    add the length of l to tSum
  end repeat
  put tSum into gSum
end fieldEach
on varEach
  put gLines into tV
  put 0 into tSum
  repeat for each line l in tV
    add the length of l to tSum
  end repeat
  put tSum into gSum
end varEach

on fieldHtml
  put gMB into field "f" of card 1
  set the htmlText of field "f" of card 1 to the htmlText of field "f" of card 1
end fieldHtml
on fieldPlain
  put gMB into field "f" of card 1
  put field "f" of card 1 into field "f" of card 1
end fieldPlain

on fieldFind
  put "the text of card 1" into field "f" of card 1
  go card 1
  find "card 1000"
  put the result into gSum
end fieldFind
on varFind
  repeat for each element e in gTexts
    if offset("card 1000", e) > 0 then exit repeat
  end repeat
end varFind
)";

bool send(QBStack& stack, const char* message) {
  const QBMessageStatus status = stack.handleMessage(QB_HANDLER_MESSAGE, QBString::fromCString(message), nullptr, true, false);
  if (status != QBMessageStatus::kHandled) {
    const QBString errors = QBexecerrors.getText();
    fprintf(stderr, "%s: %d %.*s\n", message, static_cast<int>(status), static_cast<int>(errors.length), errors.sptr);
    return false;
  }
  return true;
}

// Median seconds of the two works, interleaved.
bool row(QBStack& stack, const char* name, const char* field_work, const char* other_work, const char* other_name,
         const char* before_field = nullptr, const char* before_other = nullptr) {
  std::vector<double> field_times;
  std::vector<double> other_times;
  bool ok = true;
  for (int i = 0; i < kRuns && ok; ++i) {
    if (before_field != nullptr) ok = send(stack, before_field) && ok;
    field_times.push_back(bench_seconds_of([&] { ok = send(stack, field_work) && ok; }));
    if (before_other != nullptr) ok = send(stack, before_other) && ok;
    other_times.push_back(bench_seconds_of([&] { ok = send(stack, other_work) && ok; }));
  }
  if (!ok) return false;
  const double f = bench_median(field_times);
  const double o = bench_median(other_times);
  printf("%-34s field %9.4f s   %-9s %9.4f s   x %.2f\n", name, f, other_name, o, o > 0 ? f / o : 0.0);
  return true;
}

}  // namespace

int main() {
  engine_restore_reserves();
  engine_connect_layers();
  stack_connect_services();
  controls_connect_readers();
  dispatch_connect_engine();
  QBVariable result(QBString::fromCString("result"));
  QBresult = &result;
  QBDisplay headless;
  QBscreen = &headless;
  QBnoui = true;
  int status = 0;
  {
    QBDispatch dispatcher;
    QBdispatcher = &dispatcher;
    auto* stack = new QBStack;
    stack->setName("bench");
    stack->setOwner(&dispatcher);
    QBStack::addMainStack(stack);
    // One background field, with a text of its own on each card.
    auto* background = new QBGroup;
    background->setFlag(false, QB_GROUP_CARD_GROUP);
    // Hidden: the background itself has nothing to draw here.
    background->setFlag(false, QB_FLAG_VISIBLE);
    background->setId(stack->newObjectId());
    stack->addControl(background);
    auto* field = new QBField;
    field->setName("f");
    field->setId(stack->newObjectId());
    background->addControl(field);
    for (int i = 0; i < kCards; ++i) {
      auto* card = new QBCard;
      card->setId(stack->newObjectId());
      card->addReference(background->getId());
      stack->appendCard(card);
    }
    QBdefaultstack = stack;
    if (!stack->setScript(kScript) || !stack->compileScript(true) ||
        !stack->openWindow(stack->getRect(), QB_MODE_AS_STYLE) || !send(*stack, "setUp")) {
      fprintf(stderr, "the bench stack does not start\n");
      status = 1;
    } else {
      const bool ok = row(*stack, "put 1 MB of lines", "fieldPut", "varPut", "variable") &&
                      row(*stack, "get line k, 10,000 k", "fieldGetLine", "varGetLine", "variable", "loadLines") &&
                      // Twice the reads of twice the text: x 2 when a read costs the same.
                      row(*stack, "get line k, 20,000 k of 20,000", "fieldGetLineDouble", "fieldGetLine", "10,000",
                          "loadDouble", "loadLines") &&
                      row(*stack, "repeat for each line, 10,000", "fieldEach", "varEach", "variable", "loadLines") &&
                      row(*stack, "htmlText of 1 MB out and back", "fieldHtml", "fieldPlain", "plain") &&
                      row(*stack, "find over 1,000 cards", "fieldFind", "varFind", "offset");
      if (!ok) status = 1;
    }
    stack->close();
    QBdefaultstack = nullptr;
    QBdispatcher = nullptr;
  }
  QBscreen = nullptr;
  QBresult = nullptr;
  engine_release_reserves();
  return status;
}
