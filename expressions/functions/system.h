// The functions that reach the host system: diskSpace, drives and driverNames,
// specialFolderPath, longFilePath, shortFilePath, aliasReference,
// alternateLanguages, shell, mciSendString and the resource functions. Those that
// read files or run programs are refused while file access is disabled, before any
// parameter is evaluated.
#pragma once

#include <cstdint>

#include "expressions/functions/function.h"

// diskSpace(): the bytes free on the current folder's drive.
class QBDiskspace final : public QBFunction { public: QBEvalStatus eval(QBExecPoint& ep) override; };

// drives() (the drives or mount points, one a line) and driverNames(), of which
// these systems list none; each takes an optional parameter that it evaluates only.
class QBDrives final : public QBFunction {
 public:
  explicit QBDrives(bool drivers) : drivers_(drivers) {}
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  Param which_;
  bool drivers_;
};

// specialFolderPath(name), longFilePath(path), shortFilePath(path) and
// aliasReference(path): a path the system gives for a text, empty with a result
// text when it has none.
enum class QBPathQuery : uint8_t { SpecialFolder, LongPath, ShortPath, Alias };
class QBPathFunction final : public QBFunction {
 public:
  explicit QBPathFunction(QBPathQuery query) : query_(query) {}
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  Param path_;
  QBPathQuery query_;
};

// alternateLanguages(): the other script languages the host offers, none here.
class QBAlternatelanguages final : public QBFunction { public: QBEvalStatus eval(QBExecPoint& ep) override; };

// shell(command): the standard output of the command line run by the system's
// shell; the result is its exit status when that is not 0.
class QBShell final : public QBFunction {
 public:
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  Param command_;
};

// mciSendString(command): there is no multimedia control interface, so every
// command fails with the interface's text for a device it does not know.
class QBMcisendstring final : public QBFunction {
 public:
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  Param command_;
};

// copyResource, deleteResource, getResource, getResources and setResource: files
// have no resource forks here; the parameters are checked and the result says
// "not supported".
class QBResourceFunction final : public QBFunction {
 public:
  explicit QBResourceFunction(uint16_t id) : id_(id) {}
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  Param params_[QB_MAX_PARAMS];
  uint16_t count_ = 0;
  uint16_t type_index_ = 1;  // which parameter is the four-character type
  uint16_t id_;
};
