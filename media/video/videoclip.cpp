/*
 * Keeps a movie's bytes in memory as a clip, moves them to and from the stack file, and writes
 * them out as a temporary file for playing. Bytes come in by load, importFile or the text
 * property, and all three hand a finished buffer to takeData, which keeps data_ and size_ in step.
 * The flags word decides whether the frame rate and the scale are part of the stored record, so
 * load and save must test the same flags in the same order. The setters of those two properties
 * raise the flags. connect must run before the clip base class can read or make clips of this
 * kind.
 */
#include "media/video/videoclip.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "core/base/errorcodes.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/script/expression.h"
#include "core/script/propertyids.h"
#include "core/stackfile/iohelpers.h"
#include "core/stackfile/stackheader.h"
#include "core/values/execpoint.h"
#include "objects/base/object_properties.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/stream.h"

namespace {

// The scale is stored as a fixed-point number of this unit.
constexpr double kScaleUnit = 65535.0;
// Names taken by another between the choice and the creation are tried again.
constexpr int kTempAttempts = 8;

// scale × 65535 truncated, held within the 32-bit field.
int32_t stored_scale(double scale) {
  // Scale 1 is stored as 65535, and 0.5 gives 32767.5, which is cut to 32767 and reads back as
  // about 0.49999.
  const double stored = std::trunc(scale * kScaleUnit);
  // The comparison is negated so that a NaN, for which each comparison is false, ends here too.
  // Casting a NaN or an out-of-range double to int32_t would be undefined.
  if (!(stored > INT32_MIN)) return INT32_MIN;
  if (!(stored < INT32_MAX)) return INT32_MAX;
  return static_cast<int32_t>(stored);
}

// A copy of `size` bytes (at least one byte is allocated); null when memory ran out.
char* copy_bytes(const char* bytes, uint32_t size) {
  // An empty copy still gets a block, so null can only mean that memory ran out. The memcpy is
  // skipped for size 0, when the source may be null.
  char* copy = engine_alloc_array<char>(size == 0 ? 1 : uint64_t{size});
  if (copy != nullptr && size != 0) memcpy(copy, bytes, size);
  return copy;
}

}  // namespace

// A constructor cannot return a failure, so it is reported through ok, which is only ever set to
// false here. size_ is set last and stays 0 when the bytes could not be copied.
QBVideoClip::QBVideoClip(const QBVideoClip& source, bool& ok)
    : QBClip(source, ok), scale_(source.scale_), frame_rate_(source.frame_rate_) {
  if (source.data_ == nullptr) return;
  data_.reset(copy_bytes(source.data_.get(), source.size_));
  if (data_ == nullptr) {
    ok = false;
    return;
  }
  size_ = source.size_;
}

void QBVideoClip::connect() {
  QBClip::setReader(QB_TAG_VIDEO_CLIP, read);
  QBClip::setMaker(QB_TYPE_VIDEOCLIP, [] { return static_cast<QBClip*>(new QBVideoClip); });
}

void QBVideoClip::takeData(QBOwnedText bytes, uint32_t size) {
  // Null bytes force the size to 0, so size_ never counts bytes that are not there.
  size_ = bytes != nullptr ? size : 0;
  data_ = std::move(bytes);
}

QBClip* QBVideoClip::duplicate() const {
  bool ok = true;
  std::unique_ptr<QBVideoClip> copy(new QBVideoClip(*this, ok));
  if (copy == nullptr || !ok) return nullptr;
  // The copy constructor may carry over the source's owner. The copy belongs to nobody until its
  // receiver places it.
  copy->setOwner(nullptr);
  return copy.release();
}

QBIOStatus QBVideoClip::read(QBStream* stream, const char* version, QBObject* owner, QBClip*& clip) {
  std::unique_ptr<QBVideoClip> made(new QBVideoClip);
  if (made == nullptr) return QBIOStatus::kError;
  made->setOwner(owner);
  const QBIOStatus status = made->load(stream, version);
  if (status != QBIOStatus::kNormal) return status;
  // clip is written only on success. On the failures above, the unique_ptr deletes the half-read
  // object and the caller's pointer keeps its value.
  clip = made.release();
  return QBIOStatus::kNormal;
}

// Reads the fields in the order save writes them: record, size, bytes, optional frame rate,
// optional scale, property sets. The tag is already consumed when this starts.
QBIOStatus QBVideoClip::load(QBStream* stream, const char* version) {
  QBIOStatus status = readRecord(stream, version);
  uint32_t size = 0;
  if (status == QBIOStatus::kNormal) status = io_read_u32(size, stream);
  if (status != QBIOStatus::kNormal) return status;
  // The stored size must be in the stream before a buffer of it is made.
  if (!io_stream_holds(stream, size)) return QBIOStatus::kError;
  QBOwnedText bytes(engine_alloc_array<char>(size == 0 ? 1 : uint64_t{size}));
  if (bytes == nullptr) return QBIOStatus::kError;
  uint32_t count = size;
  status = size != 0 ? io_read(bytes.get(), 1, count, stream) : QBIOStatus::kNormal;
  takeData(std::move(bytes), size);
  if (status != QBIOStatus::kNormal) return QBIOStatus::kError;
  // The flag tells whether the field is in the stream at all. Reading it unasked would swallow
  // bytes of the next field and shift the rest.
  if ((flags_ & QB_VCLIP_FRAME_RATE) != 0) {
    status = io_read_u16(frame_rate_, stream);
    if (status != QBIOStatus::kNormal) return status;
  }
  if ((flags_ & QB_VCLIP_SCALE) != 0) {
    int32_t scale = 0;
    status = io_read_i32(scale, stream);
    if (status != QBIOStatus::kNormal) return status;
    scale_ = scale / kScaleUnit;
  }
  return readPropertySets(stream);
}

// Each step runs only while the status is normal, so the first failure stops the writing and is
// the status returned.
QBIOStatus QBVideoClip::save(QBStream* stream) {
  QBIOStatus status = io_write_u8(QB_TAG_VIDEO_CLIP, stream);
  if (status == QBIOStatus::kNormal) status = writeRecord(stream);
  if (status == QBIOStatus::kNormal) status = io_write_u32(size_, stream);
  if (status == QBIOStatus::kNormal && size_ != 0) status = io_write(data_.get(), 1, size_, stream);
  if (status == QBIOStatus::kNormal && (flags_ & QB_VCLIP_FRAME_RATE) != 0) status = io_write_u16(frame_rate_, stream);
  if (status == QBIOStatus::kNormal && (flags_ & QB_VCLIP_SCALE) != 0)
    status = io_write_i32(stored_scale(scale_), stream);
  if (status == QBIOStatus::kNormal) status = writePropertySets(stream);
  return status;
}

bool QBVideoClip::importFile(const char* path, QBStream* stream) {
  // The stream may have been read from before, so it is put back to its start.
  if (stream == nullptr || os_seek_set(stream, 0) != QBIOStatus::kNormal) return false;
  const uint64_t length = os_file_size(stream);
  // The record's size field is 32 bits.
  if (length >= UINT32_MAX) return false;
  const auto size = static_cast<uint32_t>(length);
  QBOwnedText bytes(engine_alloc_array<char>(size == 0 ? 1 : uint64_t{size}));
  if (bytes == nullptr) return false;
  uint32_t count = size;
  if (size != 0 && io_read(bytes.get(), 1, count, stream) != QBIOStatus::kNormal) return false;
  const char* slash = path != nullptr ? strrchr(path, '/') : nullptr;
  // "/films/a.mov" gives the name "a.mov", and a path without a slash is used whole. The name is
  // set before the data, so a failure here leaves the old data in place.
  if (!setName(slash != nullptr ? slash + 1 : path)) return false;
  takeData(std::move(bytes), size);
  return true;
}

char* QBVideoClip::getFile() const {
  if (data_ == nullptr || size_ == 0) return nullptr;
  // Only a failed open leads to another attempt, with a fresh name. A failed write gives up at
  // once.
  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    char* path = os_temp_name();
    if (path == nullptr) return nullptr;
    // Created new and private: a name another took meanwhile is never written into.
    QBStream* stream = os_open_file(path, "wxpb", false, false, 0);
    if (stream == nullptr) {
      engine_delete(path);
      continue;
    }
    QBIOStatus status = io_write(data_.get(), 1, size_, stream);
    // Buffered bytes may reach the disk only at the close, so a full disk can show up here after a
    // write that seemed to succeed.
    if (os_close_file(stream) != QBIOStatus::kNormal) status = QBIOStatus::kError;
    if (status == QBIOStatus::kNormal) return path;
    os_delete_file(path);
    engine_delete(path);
    return nullptr;
  }
  return nullptr;
}

QBEvalStatus QBVideoClip::getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                                      bool effective) {
  switch (property) {
    case QB_P_SIZE: ep.setNumberFormatted(size_, 0, 0, 0); return QBEvalStatus::kOk;
    case QB_P_DONT_REFRESH: return qb_answer_boolean(ep, dontRefresh());
    case QB_P_FRAME_RATE:
      // Without a rate the answer is empty rather than 0, and setting the property to empty brings
      // that state back.
      if ((flags_ & QB_VCLIP_FRAME_RATE) != 0) {
        ep.setInt(frame_rate_);
      } else {
        ep.clear();
      }
      return QBEvalStatus::kOk;
    case QB_P_SCALE: ep.setNumberFormatted(scale_, 8, 6, 0); return QBEvalStatus::kOk;
    case QB_P_TEXT:
      // The length goes along with the pointer because movie bytes can contain zeros.
      return qb_answer_text(ep, data_ != nullptr ? data_.get() : "", size_);
    default: return QBObject::getProperty(part, property, ep, index, effective);
  }
}

QBEvalStatus QBVideoClip::setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                                      const QBString& index, bool effective) {
  switch (property) {
    case QB_P_DONT_REFRESH: {
      bool on = false;
      if (!value.getBoolean(on, 0, 0, QB_EE_NOT_A_BOOLEAN)) return QBEvalStatus::kError;
      setFlag(on, QB_VCLIP_DONT_REFRESH);
      return QBEvalStatus::kOk;
    }
    case QB_P_FRAME_RATE: {
      // The kind is tested first so that a number is never taken for empty because of its text
      // part.
      if (value.kind != QB_VALUE_NUMBER && value.getString().length == 0) {
        setFlag(false, QB_VCLIP_FRAME_RATE);
        return QBEvalStatus::kOk;
      }
      uint16_t rate = 0;
      if (!value.getUInt16(rate, 0, 0, QB_EE_PROPERTY_NOT_A_NUMBER)) return QBEvalStatus::kError;
      // Stored only after the conversion succeeded, so a bad value leaves the old rate and its
      // flag alone.
      frame_rate_ = rate;
      setFlag(true, QB_VCLIP_FRAME_RATE);
      return QBEvalStatus::kOk;
    }
    case QB_P_SCALE: {
      double scale = 0;
      if (!value.getReal(scale, 0, 0, QB_EE_PROPERTY_NOT_A_NUMBER)) return QBEvalStatus::kError;
      scale_ = scale;
      // From now on save writes the scale, even when it was set to 1.
      setFlag(true, QB_VCLIP_SCALE);
      return QBEvalStatus::kOk;
    }
    case QB_P_TEXT: {
      if (value.kind == QB_VALUE_NUMBER && !value.numberToString()) return QBEvalStatus::kError;
      // An array counts as empty text. The clip then holds a one-byte block with size 0, for which
      // getFile returns null.
      const QBString bytes = value.kind == QB_VALUE_ARRAY ? QBString() : value.getString();
      QBOwnedText copy(copy_bytes(bytes.sptr, bytes.length));
      if (copy == nullptr) return QBEvalStatus::kError;
      takeData(std::move(copy), bytes.length);
      return QBEvalStatus::kOk;
    }
    default: return QBObject::setProperty(part, property, value, name, index, effective);
  }
}
