// QBStackLoader: what the stack lookups ask of the layer that reads stack files. A
// stack named by a script that no loaded stack answers may still be a file (a name
// listed in a stackFiles line, or a file name); the dispatcher reads it. It installs
// itself in QBstackloader (objects/stack/globals.h).
#pragma once

class QBStack;

class QBStackLoader {
 public:
  QBStackLoader() = default;
  QBStackLoader(const QBStackLoader&) = delete;
  QBStackLoader& operator=(const QBStackLoader&) = delete;

  // Reads the stack file of that name or path; the main stack read (now one of the
  // loaded main stacks), or null when no file of that name could be read.
  virtual QBStack* loadStackFile(const char* name) = 0;

 protected:
  ~QBStackLoader() = default;
};
