// QBDispatch: the single object at the top of the object tree (QBdispatcher). It
// ends every message path (the back scripts, then the table of external commands
// and functions that a program embedding the engine may supply) and answers the
// engine defaults where an effective property climbs past the last stack.
#pragma once

#include <cstdint>

#include "objects/base/object.h"
#include "objects/stack/stack_loader.h"

class QBExecPoint;
class QBStack;
struct QBStream;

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

// What the reader of another program's stacks made of a file: none of that program's,
// a stack read from it (already listed among the main stacks), or one of its files
// that could not be read.
enum class QBForeignRead : uint8_t { kNotForeign, kRead, kFailed };

// How a stack file's read or save went; a failure leaves its reason in the result.
enum class QBStackFileStatus : uint8_t { kOk, kFailed };
// Such a reader: `name` is what the caller asked for; the stream is at its start.
using QBForeignStackReader = QBForeignRead (*)(const char* name, QBStream* stream, QBStack*& stack);

class QBDispatch : public QBObject, public QBStackLoader {
 public:
  // Named "dispatch", flags 0; reads the stack files that the stack lookups ask for
  // until it goes.
  QBDispatch();
  QBDispatch(const QBDispatch&) = delete;
  QBDispatch& operator=(const QBDispatch&) = delete;
  ~QBDispatch() override;

  // The end of the path: the machine-stack guard, the back scripts, then the
  // external table (a row of kind "F" answers functions only, "C" everything else).
  QBMessageStatus handleMessage(uint16_t kind, const QBString& name, QBParameter* params, bool pass,
                    bool visitBackgrounds) override;
  // Calls take the whole path that handleMessage makes.
  QBMessageStatus receiveCall(QBExecPoint& ep, uint16_t kind, const QBString& name, QBParameter* params,
                  QBHandlerCache* cache) override {
    return QBMessageTarget::receiveCall(ep, kind, name, params, cache);
  }
  QBEvalStatus callFunction(QBHandlerCall& call, QBExecPoint& ep) override {
    return QBMessageTarget::callFunction(call, ep);
  }
  // An effective property that climbs this far gets the engine default
  // (defaultProperty); the part, index and effective flag do not matter here.
  QBEvalStatus getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                           bool effective) override;
  // Takes every property and value and changes nothing: kOk.
  QBEvalStatus setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                           const QBString& index, bool effective) override;

  // The engine default of an inherited property into ep: black and white colours and
  // pixels, no patterns, textAlign "left", textFont "helvetica", textHeight 18,
  // textSize 14, textStyle "plain". kOk, or kError with QB_EE_NO_PROPERTY for any other
  // id.
  QBEvalStatus defaultProperty(uint16_t property, QBExecPoint& ep) const;

  // Stack files (stackfile.cpp). Statuses 0 success, 2 failure with the reason in
  // the result.

  // Reads the stack file open at `stream` (at its start) whose path is `path`; `name`
  // is what the caller asked for. The stack read joins the list of main stacks (the
  // home stack first) and is the answer; a stack of the same name that is open
  // already is kept instead. A file that is not a stack is offered to the foreign
  // reader; one it does not take is run as a script when no stack is loaded yet (the
  // engine then runs without a user interface). A file that cannot be read whole
  // leaves nothing behind.
  QBStackFileStatus readStackFile(const char* path, const char* name, QBStream* stream, QBStack*& stack);
  // Installs the reader of other programs' stacks (null: none), and the one installed.
  static void setForeignReader(QBForeignStackReader reader);
  static QBForeignStackReader foreignReader();
  // Finds the file (openStackFile), reads it and closes it.
  QBStackFileStatus loadStack(const char* name, QBStack*& stack);
  // loadStack for a stack lookup: the stack, or null.
  QBStack* loadStackFile(const char* name) override;
  // Writes the stack's main stack with its substacks to `path` (null or empty: the
  // stack's own file name) through a "~" backup, so that a failure at any point
  // leaves the previous file; on success the path becomes the stack's file name.
  QBStackFileStatus saveStack(QBStack* stack, const char* path);
  // Reads the main stack's own file again in its place: the file is read whole
  // first, and only then is the stack deleted (destroyed by the main loop) and the
  // one read listed and opened at its rectangle in its mode. A stack without a file,
  // whose file is gone or damaged, or whose script is running stays as it is, with the
  // reason in the result.
  QBStackFileStatus revertStack(QBStack* stack);
  // Deletes a stack with messages locked, after taking it out of the list of main
  // stacks when `takeOut` is set; the default stacks that name it move on.
  void deleteStack(QBStack* stack, bool takeOut);

  // The start-up stacks: the stack or script named on the command line, else the
  // home stack; then, with a user interface, the home stack as well when Control is
  // held, and the tools stack; "startUp" goes to the first card of the first stack
  // (to the script stack without a user interface). Failures are reported on
  // standard error with the program path. Opening windows comes with the window half
  // of the stacks.
  QBStackFileStatus startup(const char* stackName);

  // Opens a stack file for reading (stackfile_search.cpp). A name with a folder is
  // opened as given (relative to the current folder) and nothing else is tried. A
  // bare file name is looked for in the current folder, the start folder, the
  // program folder, each folder of QBPATH (";" between them), the home folder with
  // its "stacks" and "components" sub-folders, and the engine's install folder.
  // `path` becomes the path opened (owned by the caller); null when nothing opened.
  QBStream* openStackFile(const char* name, char*& path) const;

  // The current folder at start-up and the folder of the program; owned copies.
  const char* getStartFolder() const { return start_folder_.get(); }
  const char* getProgramFolder() const { return program_folder_.get(); }
  bool setFolders(const char* start, const char* program);

 private:
  // Runs the external row: evaluates the parameters, calls the host, and puts the
  // text it returns into the result. 1, or 0 when a parameter failed or the host
  // left its error flag set.
  QBMessageStatus callExternal(const QBExternalEntry& row, QBParameter* params);
  // readStackFile for a file without the stack header: a stack of another program,
  // else a script: the program's own stack while nothing is loaded, later a main
  // stack of its own (the one already made of that path, when there is one).
  QBStackFileStatus readOtherFile(const char* name, const char* path, QBStream* stream, QBStack*& stack);

  QBOwnedText start_folder_;
  QBOwnedText program_folder_;
};
