// QBVideoClip: a whole movie file kept inside the stack (type 41, tag 21). It is never
// played itself: the play command writes its bytes to a temporary file (getFile) and
// hands the file to a player made for the purpose, which deletes the file when the
// play ends. Clips come from the import command and from the clipboard.
#pragma once

#include <cstdint>

#include "core/base/memory.h"
#include "objects/stack/clip.h"
#include "platform/io_status.h"

struct QBStream;

// Video clip flags (the object flags word).
enum QBVideoClipFlag : uint32_t {
  QB_VCLIP_FRAME_RATE = 0x4000,    // a frame rate is set (and stored)
  QB_VCLIP_SCALE = 0x8000,         // a scale is stored
  QB_VCLIP_DONT_REFRESH = 0x10000, // handed on to the player of the clip
};

class QBVideoClip : public QBClip {
 public:
  // Scale 1, no frame rate, no data.
  QBVideoClip() = default;
  QBVideoClip& operator=(const QBVideoClip&) = delete;

  uint16_t getType() const override { return QB_TYPE_VIDEOCLIP; }
  const char* getTypeName() const override { return "videoclip"; }
  // size, dontRefresh, frameRate, scale and text; the rest is the object's.
  QBEvalStatus getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                           bool effective) override;
  QBEvalStatus setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                           const QBString& index, bool effective) override;

  QBIOStatus save(QBStream* stream) override;
  QBClip* duplicate() const override;
  // The record after its tag; a status of the stack-file primitives.
  QBIOStatus load(QBStream* stream, const char* version);
  static QBIOStatus read(QBStream* stream, const char* version, QBObject* owner, QBClip*& clip);

  // The whole stream becomes the data and the name the part of `path` after its last
  // "/"; false when the stream cannot be read (or is too large for a clip).
  bool importFile(const char* path, QBStream* stream) override;
  // A new temporary file holding the data, created exclusively and readable by its
  // owner only: its path (owned by the caller, engine_delete), or null when there is
  // no data or the file could not be written (it is then removed).
  char* getFile() const;

  double getScale() const { return scale_; }
  bool dontRefresh() const { return (flags_ & QB_VCLIP_DONT_REFRESH) != 0; }
  const char* getData() const { return data_.get(); }
  uint32_t getSize() const { return size_; }

  // Installs the reader and maker of the class.
  static void connect();

 private:
  QBVideoClip(const QBVideoClip& source, bool& ok);
  // Takes `bytes` as the data.
  void takeData(QBOwnedText bytes, uint32_t size);

  double scale_ = 1.0;
  uint16_t frame_rate_ = 0;   // meaningful while QB_VCLIP_FRAME_RATE is set
  QBOwnedText data_;          // the movie file's bytes
  uint32_t size_ = 0;
};

// Installs the services through which the commands play players and video clips.
void media_connect_video();
