// The arguments handed to an external command or function: each parameter evaluated
// and copied into a NUL-terminated engine text of its own, freed on every way out.
#pragma once

#include <cstdint>

#include "core/base/qbstring.h"

class QBMessageTarget;
class QBParameter;

class QBExternalArguments {
 public:
  QBExternalArguments() = default;
  QBExternalArguments(const QBExternalArguments&) = delete;
  QBExternalArguments& operator=(const QBExternalArguments&) = delete;
  ~QBExternalArguments();

  // Evaluates every parameter in the context of `object` (numbers in their text form,
  // arrays and undefined values empty) and copies it; false after an evaluation error
  // or when memory ran out.
  bool evaluate(QBMessageTarget* object, QBParameter* params);
  // The copies (owned here; the external may change them but not keep them).
  char** args() { return args_; }
  int count() const { return static_cast<int>(count_); }

 private:
  bool add(const QBString& text);

  char** args_ = nullptr;  // owned array of capacity_ entries, count_ of them owned texts
  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
};
