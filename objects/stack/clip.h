// QBClip: the base of the stack's clips, audio (type 40) and video (type 41). A clip
// is no control: it sits in its stack's clip ring of its type, never on a card, and
// keeps its whole media in the stack file. The classes live in the media layer; they
// install their record readers and makers here, as controls do theirs.
#pragma once

#include <cstdint>

#include "objects/base/object.h"
#include "platform/io_status.h"

struct QBStream;
class QBClip;

using QBClipReader = QBIOStatus (*)(QBStream* stream, const char* version, QBObject* owner, QBClip*& clip);
using QBClipMaker = QBClip* (*)();

class QBClip : public QBObject {
 public:
  QBClip() = default;
  // The record with its tag; a status of the stack-file primitives.
  virtual QBIOStatus save(QBStream* stream) = 0;
  // A copy with its data for another stack (id 0, no owner); null when memory ran out.
  virtual QBClip* duplicate() const = 0;
  // The file read from `stream` becomes the clip, named after the part of `path`
  // after its last "/"; false when it cannot be read or is no clip of the class.
  virtual bool importFile(const char* path, QBStream* stream) = 0;

  // Editing, as for any clip: del takes it out of its stack; cut is del, then the
  // clipboard holds the clip itself; copy puts a copy there; paste adds a copy to the
  // default stack.
  bool del() override;
  bool cut(bool clearFirst) override;
  void copy(bool clearFirst) override;
  QBObject* paste() override;

  // The readers by tag (20, 21) and the makers by type (40, 41), installed by the
  // classes; null where a class is not built.
  static void setReader(uint8_t tag, QBClipReader reader);
  static void setMaker(uint16_t type, QBClipMaker maker);
  static bool isClipTag(uint8_t tag);
  // A fresh clip of the type, or null (no class, or memory ran out).
  static QBClip* make(uint16_t type);
  // Reads the record of the tag (already read) into a new clip owned by `owner`. A
  // class that is not built refuses the record with a result text: a stack saved
  // again would lose the clip.
  static QBIOStatus readByTag(uint8_t tag, QBStream* stream, const char* version, QBObject* owner, QBClip*& clip);

 protected:
  QBClip(const QBClip& source, bool& ok) : QBObject(source, ok) {}
};
