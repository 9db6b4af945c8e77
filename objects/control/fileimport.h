// QBFileImport: a control that the import command fills from a file (an EPS
// object). The control classes that take a whole file implement it.
#pragma once

struct QBStream;

class QBFileImport {
 public:
  virtual ~QBFileImport() = default;
  // Reads the file open on the stream; false (with the reason as the result) when
  // it is not one the control takes.
  virtual bool importFile(const char* path, QBStream* stream) = 0;
};
