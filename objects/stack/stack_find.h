// What finding text on the cards of a stack asks of the controls that hold text and
// of the command that names a field: the stack layer declares both, the field class
// and the find command implement them.
#pragma once

#include <cstdint>

#include "core/base/qbstring.h"

class QBExecPoint;
class QBObject;

// How the find command matches, as its keyword table numbers the modes.
enum QBFindMode : uint16_t {
  QB_FIND_MODE_NORMAL = 1,      // every word, each at the start of a word
  QB_FIND_MODE_WHOLE = 2,       // the whole text, as words
  QB_FIND_MODE_WORDS = 3,       // every word, each a whole word
  QB_FIND_MODE_CHARACTERS = 4,  // every word, anywhere
  QB_FIND_MODE_STRING = 5,      // the whole text, anywhere
};

// A control whose text the find command searches (the field), beside its control
// class.
class QBTextFinder {
 public:
  // Searches the control's text on the card of that id for the word under the mode,
  // after the text found last when continuing. True when found: the control then
  // shows the found box and is QBfoundfield.
  virtual bool findText(QBExecPoint& ep, uint32_t cardId, uint16_t mode, const QBString& word,
                        bool continuing) = 0;
  // Removes the found box; QBfoundfield forgets the control.
  virtual void clearFound() = 0;
  // Scrolls the found text to the middle of the control.
  virtual void centerFound() = 0;

 protected:
  QBTextFinder() = default;
  QBTextFinder(const QBTextFinder&) = default;
  QBTextFinder& operator=(const QBTextFinder&) = default;
  ~QBTextFinder() = default;
};

// The field a find is kept to ("find x in field 2"), named anew on each card the
// search visits.
class QBFieldReference {
 public:
  // The object the reference names with the card now current, or null; adds no error
  // (the caller suppresses them).
  virtual QBObject* resolveField(QBExecPoint& ep) = 0;

 protected:
  QBFieldReference() = default;
  QBFieldReference(const QBFieldReference&) = default;
  QBFieldReference& operator=(const QBFieldReference&) = default;
  ~QBFieldReference() = default;
};
