// QBFileReplacement: replacing a file so that the previous one is never lost. The old
// file becomes its "~" backup, the new one is written in its place, flushed and
// closed with every status checked, and only then the backup goes. Any failure, and
// a replacement dropped before it was committed, deletes the new file and renames the
// backup back; when even that fails the backup stays where it is.
#pragma once

#include <cstdint>

#include "core/base/memory.h"

struct QBStream;

enum QBReplaceStatus : int {
  QB_REPLACE_OK = 0,
  QB_REPLACE_BACKUP_FAILED = 1,  // the old file could not be moved to its backup
  QB_REPLACE_OPEN_FAILED = 2,    // the new file could not be created
  QB_REPLACE_WRITE_FAILED = 3,   // a write, the flush or the close failed
  QB_REPLACE_NO_MEMORY = 4,
};

class QBFileReplacement {
 public:
  QBFileReplacement() = default;
  QBFileReplacement(const QBFileReplacement&) = delete;
  QBFileReplacement& operator=(const QBFileReplacement&) = delete;
  // An unfinished replacement is undone.
  ~QBFileReplacement();

  // Moves an existing file at `path` to "path~" (an older backup is deleted first)
  // and opens `path` for writing. A backup left by an earlier run is kept when there
  // is no file to replace it with.
  QBReplaceStatus begin(const char* path);
  // The new file while the replacement runs; null otherwise.
  QBStream* stream() const { return stream_; }
  // Flushes and closes the new file; when both succeed the file gets the permissions
  // of a new file under the file-creation mask (readable ones also executable) and
  // the backup is deleted. Otherwise the replacement is undone.
  QBReplaceStatus commit();
  // Closes and deletes the new file and renames the backup back.
  void undo();

 private:
  void clear();

  char* path_ = nullptr;      // owned
  char* backup_ = nullptr;    // owned: path_ followed by "~"
  QBStream* stream_ = nullptr;  // owned while the replacement runs
  bool backed_up_ = false;    // the old file is at backup_
  bool created_ = false;      // the new file exists at path_
};
