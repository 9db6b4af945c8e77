// QBExternals: the external libraries a stack loaded from its externals text, with
// their tables of commands and functions (the stack's externals, in load order).
#pragma once

#include <cstdint>

#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/script/messagetarget.h"
#include "objects/stack/external_table.h"

class QBExecPoint;
class QBStack;
struct QBLibrary;
class QBParameter;

class QBExternals : public QBAllocated {
 public:
  QBExternals() = default;
  QBExternals(const QBExternals&) = delete;
  QBExternals& operator=(const QBExternals&) = delete;
  // Frees every library (their code is gone afterwards).
  ~QBExternals();

  // Loads the libraries that the text names, one a line, stopping at the first empty
  // line. A line is an absolute path, or a path inside `folder` (the stack's own
  // folder; absolute) without "..": anything else, a file that is no library and one
  // without "getXtable" or a table is skipped silently. Nothing is loaded when the
  // engine was started without a user interface ("-u") or runs without file access
  // (secure mode). Null when no library
  // was loaded or memory ran out.
  static QBExternals* load(const char* text, const char* folder);

  // The entry of that kind ("F" for a function message, "C" for every other kind)
  // whose name equals `name` without regard to case, searched in load order; on
  // finding one it runs with the evaluated parameters (in the context of `stack`) and
  // `status` is its message status: an error, passed or handled. False when no entry
  // answers. `self` may be unloaded by the script the external runs: it is then freed
  // here once its last call returns.
  static bool call(QBExternals* self, QBStack* stack, uint16_t kind, const QBString& name, QBParameter* params,
                   QBMessageStatus& status);
  // Unloads now, or once the last running call returns.
  static void release(QBExternals* self);

  // One line per loaded library (its line of the externals text), or per entry of
  // the kind ("C" or "F") of every library; false when memory ran out.
  bool listLibraries(QBExecPoint& ep) const;
  bool listEntries(QBExecPoint& ep, const char* kind) const;
  uint16_t getCount() const { return count_; }

 private:
  struct Library {
    QBLibrary* handle;  // owned: freed with the QBExternals
    char* name;         // owned: the line that named it
    const QBXEntry* table;  // borrowed from the library
    QBXRelease release;     // the library's, for its result texts
    void* user;             // the library's third value, kept unused
  };
  // Loads one path; false when it was skipped.
  bool add(const char* path, const QBString& line);

  Library* libraries_ = nullptr;  // owned array of capacity_ entries, count_ in use
  uint16_t count_ = 0;
  uint16_t capacity_ = 0;
  uint32_t calls_ = 0;        // externals of these libraries running now
  bool released_ = false;     // unloaded by its stack while a call ran
};
