// The functions that report on the engine and its host: the environment it runs in,
// its version, the host system, the process, the clock, the last system error, memory figures, the
// pending messages and moves, interruption and waiting, and flushEvents, which discards
// waiting events.
#pragma once

#include <cstdint>

#include "expressions/functions/function.h"

// "command line", "helper application" or "development".
class QBEnvironment final : public QBFunction { public: QBEvalStatus eval(QBExecPoint& ep) override; };
// The text "2.4.2", which is also the number 2.4.
class QBVersion final : public QBFunction { public: QBEvalStatus eval(QBExecPoint& ep) override; };
class QBBuildnumber final : public QBFunction { public: QBEvalStatus eval(QBExecPoint& ep) override; };
class QBProcessid final : public QBFunction { public: QBEvalStatus eval(QBExecPoint& ep) override; };
class QBSyserror final : public QBFunction { public: QBEvalStatus eval(QBExecPoint& ep) override; };
// heapSpace and stackSpace: a fixed figure, as memory is not counted out to scripts.
class QBHeapspace final : public QBFunction { public: QBEvalStatus eval(QBExecPoint& ep) override; };
// hasMemory(n): whether a block of n bytes can be had from the C heap now.
class QBHasmemory final : public QBFunction {
 public:
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  Param size_;
};
// Whether an interrupt waits; reading it leaves the interrupt for the script's check.
class QBInterrupt final : public QBFunction { public: QBEvalStatus eval(QBExecPoint& ep) override; };
// The number of waits of the pending queue running now.
class QBWaitdepth final : public QBFunction { public: QBEvalStatus eval(QBExecPoint& ep) override; };
class QBPendingmessages final : public QBFunction { public: QBEvalStatus eval(QBExecPoint& ep) override; };
class QBMovingcontrols final : public QBFunction { public: QBEvalStatus eval(QBExecPoint& ep) override; };

// platform, systemVersion, machine, processor and tempName: a text the platform
// makes for each call.
class QBHostText final : public QBFunction {
 public:
  using Reader = char* (*)();
  explicit QBHostText(Reader read) : read_(read) {}
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  Reader read_;
};

// seconds, ticks and milliseconds: the clock in whole units of 1, 1/60 and 1/1000 of
// a second since 1970.
class QBSec : public QBFunction {
 public:
  explicit QBSec(double perSecond = 1) : per_second_(perSecond) {}
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  double per_second_;
};
class QBTick final : public QBSec { public: QBTick() : QBSec(60) {} };
class QBMillisec final : public QBSec { public: QBMillisec() : QBSec(1000) {} };

// flushEvents(name): the waiting events of the class named ("all", "mouseDown", ...).
class QBFlushevents final : public QBFunction {
 public:
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  Param name_;
};
