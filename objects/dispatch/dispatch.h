// QBDispatch: the single object at the top of the object tree (QBdispatcher). It
// ends every message path (the back scripts, then the table of external commands
// and functions that a program embedding the engine may supply) and answers the
// engine defaults where an effective property climbs past the last stack.
#pragma once

#include <cstdint>

#include "objects/base/object.h"

class QBExecPoint;

// The callback of an external command or function. It receives the arguments as
// NUL-terminated texts and their count, a place for its result text (null on entry;
// the text stays the host's: the engine copies it and never frees it), a pass flag
// (offered, never read) and an error flag (true on entry; cleared on success).
using QBExternalCallback = void (*)(char** args, int count, char** result, bool* pass, bool* error);

// One row of the host's table; the table ends at the first row without a name.
struct QBExternalEntry {
  const char* name;
  const char* kind;  // "C" a command, "F" a function
  uint32_t reserved;  // not read
  QBExternalCallback callback;
  uint32_t reserved2;  // not read
};

class QBDispatch : public QBObject {
 public:
  // Named "dispatch", flags 0.
  QBDispatch();

  // The end of the path: the machine-stack guard, the back scripts, then the
  // external table (a row of kind "F" answers functions only, "C" everything else).
  int handleMessage(uint16_t kind, const QBString& name, QBParameter* params, bool pass,
                    bool visitBackgrounds) override;
  // An effective property that climbs this far gets the engine default
  // (defaultProperty); the part, index and effective flag do not matter here.
  int getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                  bool effective) override;
  // Takes every property and value and changes nothing: 1.
  int setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                  const QBString& index, bool effective) override;

  // The engine default of an inherited property into ep: black and white colours and
  // pixels, no patterns, textAlign "left", textFont "helvetica", textHeight 18,
  // textSize 14, textStyle "plain". 1, or 0 with execution error 347 for any other id.
  int defaultProperty(uint16_t property, QBExecPoint& ep) const;

 private:
  // Runs the external row: evaluates the parameters, calls the host, and puts the
  // text it returns into the result. 1, or 0 when a parameter failed or the host
  // left its error flag set.
  int callExternal(const QBExternalEntry& row, QBParameter* params);
};
