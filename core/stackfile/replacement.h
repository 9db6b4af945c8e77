// QBFileReplacement: replacing a file so that the previous one is never lost. The new
// file is written beside the old one under a fresh name, flushed to the disk and
// closed with every status checked, given the old file's permissions and owner, and
// only then renamed over it in one step: whatever interrupts a save, the name holds
// either the old file or the new one, whole. A link is replaced at its target, so
// the link stays. Any failure, and a replacement dropped before it was committed,
// deletes the new file and leaves the old one as it was.
#pragma once

#include <cstdint>

#include "core/base/memory.h"

struct QBStream;

enum QBReplaceStatus : int {
  QB_REPLACE_OK = 0,
  QB_REPLACE_OPEN_FAILED = 1,   // the new file could not be created
  QB_REPLACE_WRITE_FAILED = 2,  // a write, the flush, the close or the rename failed
  QB_REPLACE_NO_MEMORY = 3,
};

class QBFileReplacement {
 public:
  QBFileReplacement() = default;
  QBFileReplacement(const QBFileReplacement&) = delete;
  QBFileReplacement& operator=(const QBFileReplacement&) = delete;
  // An unfinished replacement is undone.
  ~QBFileReplacement();

  // Creates the new file beside the file `path` names (through its links) and opens
  // it for writing.
  QBReplaceStatus begin(const char* path);
  // The new file while the replacement runs; null otherwise.
  QBStream* stream() const { return stream_; }
  // Flushes and closes the new file; when both succeed it takes the old file's
  // permissions and owner (a file that did not exist gets those of a new file under
  // the file-creation mask, readable ones also executable), replaces it, and a "~"
  // backup of the name left by an earlier save goes, as do the new files of earlier
  // saves whose process no longer runs (it was killed). Otherwise the replacement is
  // undone.
  QBReplaceStatus commit();
  // Closes and deletes the new file.
  void undo();

 private:
  void clear();

  QBOwnedText target_;          // the file replaced, links followed
  QBOwnedText fresh_;           // the new file's name while it is written
  QBStream* stream_ = nullptr;  // owned while the replacement runs
};
