#include "commands/files/write.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "commands/files/socket.h"
#include "commands/files/streamio.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/engine/globals.h"
#include "core/engine/openfiles.h"
#include "core/engine/pending.h"
#include "core/script/globals.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "platform/os.h"
#include "platform/process.h"
#include "platform/stream.h"

namespace {

constexpr uint16_t kAt = 3;  // "at" of the main table

// An interrupted wait for a child to read.

const char kNotOpenForWrite[] = "file is not open for write";
const char kProcessNotOpenForWrite[] = "process is not open for write";

// A number truncated toward zero into 64 bits, saturated at the ends.
int64_t truncated(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9223372036854775807.0) return INT64_MAX;
  if (value <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(value);
}

uint64_t truncated_unsigned(double value) {
  if (value >= 18446744073709551615.0) return UINT64_MAX;
  if (value >= 9223372036854775808.0) return static_cast<uint64_t>(value);
  return static_cast<uint64_t>(truncated(value));
}

// Appends the value in `size` bytes, most significant first.
void put_big_endian(char* out, uint64_t value, uint32_t size) {
  for (uint32_t i = size; i-- > 0;) {
    out[i] = static_cast<char>(value & 0xFF);
    value >>= 8;
  }
}

// Encodes one number of the unit at `out` (room for 8 bytes); its byte count.
uint32_t encode(double value, uint32_t unit, char* out) {
  const uint32_t size = unit_size(unit);
  switch (unit) {
    case QB_UNIT_REAL4: {
      const float f = static_cast<float>(value);
      memcpy(out, &f, sizeof f);
      return 4;
    }
    case QB_UNIT_REAL8:
      memcpy(out, &value, sizeof value);
      return 8;
    case QB_UNIT_UINT1:
    case QB_UNIT_UINT2:
    case QB_UNIT_UINT4:
    case QB_UNIT_UINT8:
      put_big_endian(out, truncated_unsigned(value), size);
      return size;
    default:
      put_big_endian(out, static_cast<uint64_t>(truncated(value)), size);
      return size;
  }
}

// How long a write to a child whose input pipe is full waits before it tries again.
constexpr double kPipeWait = 0.05;

// Writes the bytes to the stream: the stream's status, or kInterrupted when a wait
// for a child's pipe was interrupted. A child's input takes what its pipe has room for;
// the rest goes as the child reads, the engine waiting in short steps (sockets and
// the like go on, messages wait) so that a child that reads slowly or not at all
// holds it in no system call.
QBIOStatus put_bytes(const char* bytes, uint32_t length, QBStream* stream, bool process) {
  if (!process) return os_write_file(bytes, 1, length, stream);
  uint32_t done = 0;
  while (done < length) {
    uint32_t written = 0;
    const QBIOStatus status = os_write_process(stream, bytes + done, length - done, written);
    if (status != QBIOStatus::kNormal) return status;
    done += written;
    if (done < length && written == 0 && (QBpending.wait(kPipeWait, false, true) || script_interrupted())) {
      return QBIOStatus::kInterrupted;
    }
  }
  return QBIOStatus::kNormal;
}

}  // namespace

QBParseResult QBWrite::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (sp.parseExpression(false, false, data_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_WRITE_DATA, sp);
    return QBParseResult::kFailed;
  }
  QBTokenClass cls;
  const QBKeyword* row = nullptr;
  if (sp.next(cls) != QBScanResult::kOk || sp.lookup(QB_TABLE_MAIN, row) != QBScanResult::kOk ||
      row->type != QB_KT_TO) {
    QBparseerrors.addParse(QB_PE_WRITE_NO_TO, sp);
    return QBParseResult::kFailed;
  }
  if (sp.next(cls) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_WRITE_NOTHING, sp);
    return QBParseResult::kFailed;
  }
  if (sp.lookup(QB_TABLE_STREAM, row) != QBScanResult::kOk ||
      (row->code != QB_KIND_FILE && row->code != QB_KIND_DRIVER && row->code != QB_KIND_STDOUT &&
       row->code != QB_KIND_STDERR && row->code != QB_KIND_SOCKET &&
       row->code != QB_KIND_PROCESS)) {
    QBparseerrors.addParse(QB_PE_WRITE_NOT_A_KIND, sp);
    return QBParseResult::kFailed;
  }
  kind_ = row->code;
  if (kind_ == QB_KIND_SOCKET) {
    socket_.reset(new QBWriteSocket(std::move(data_), *this));
    return socket_ != nullptr ? socket_->parse(sp) : QBParseResult::kFailed;
  }
  if (kind_ == QB_KIND_FILE || kind_ == QB_KIND_DRIVER || kind_ == QB_KIND_PROCESS) {
    if (sp.parseExpression(false, false, name_) == QBScanResult::kError) {
      QBparseerrors.addParse(QB_PE_WRITE_NAME, sp);
      return QBParseResult::kFailed;
    }
    if (sp.skip(QB_TABLE_MAIN, QB_KT_PREPOSITION, kAt) == QBScanResult::kOk &&
        sp.parseExpression(false, false, position_) == QBScanResult::kError) {
      QBparseerrors.addParse(QB_PE_WRITE_POSITION, sp);
      return QBParseResult::kFailed;
    }
  }
  // A unit after a preposition ("as int2"); another word is given back.
  if (sp.skip(QB_TABLE_MAIN, QB_KT_PREPOSITION) == QBScanResult::kOk) {
    if (sp.next(cls) == QBScanResult::kOk) {
      if (sp.lookup(QB_TABLE_UNIT, row) == QBScanResult::kOk) {
        unit_ = row->code;
      } else {
        sp.backup();
      }
    }
  }
  return QBParseResult::kOk;
}

QBExecStatus QBWrite::exec(QBExecPoint& ep) {
  if (socket_ != nullptr) return socket_->exec(ep);
  written_ = false;
  QBStream* stream = nullptr;
  bool text = true;
  bool file = false;
  if (kind_ == QB_KIND_STDOUT || kind_ == QB_KIND_STDERR) {
    stream = kind_ == QB_KIND_STDOUT ? QBstdout : QBstderr;
    // What the message box printed through the C library goes first.
    fflush(stdout);
  } else {
    if (name_->eval(ep) == QBEvalStatus::kError) {
      QBexecerrors.addExec(QB_EE_WRITE_VALUE, line_, column_);
      return QBExecStatus::kError;
    }
    uint16_t index = 0;
    if (kind_ == QB_KIND_PROCESS) {
      char* name = name_copy(ep);
      if (name == nullptr) {
        QBexecerrors.addExec(QB_EE_WRITE_VALUE, line_, column_);
        return QBExecStatus::kError;
      }
      const bool found = io_find_process(name, index);
      engine_delete(name);
      if (!found || QBprocesses[index].write == nullptr) {
        set_io_result(kProcessNotOpenForWrite);
        return QBExecStatus::kNormal;
      }
      return writeProcess(ep, index);
    }
    QBString name;
    if (!name_text(ep, name)) {
      QBexecerrors.addExec(QB_EE_WRITE_VALUE, line_, column_);
      return QBExecStatus::kError;
    }
    if (!io_find_open_file(name.sptr, name.length, index) || QBopenfiles[index].write == nullptr) {
      set_io_result(kNotOpenForWrite);
      return QBExecStatus::kNormal;
    }
    stream = QBopenfiles[index].write;
    text = QBopenfiles[index].textmode;
    file = true;
    if (position_ != nullptr) {
      if (position_->eval(ep) == QBEvalStatus::kError) {
        QBexecerrors.addExec(QB_EE_WRITE_VALUE, line_, column_);
        return QBExecStatus::kError;
      }
      QBIOStatus status = QBIOStatus::kError;
      int64_t at = 0;
      if (ep.kind != QB_VALUE_NUMBER && ep.kind != QB_VALUE_ARRAY && position_is_end(ep.getString())) {
        status = os_seek_end(stream, 0);
      } else if (position_number(ep, at)) {
        // Write positions count from 0; a negative one counts back from the end.
        status = at >= 0 ? os_seek_set(stream, at) : os_seek_end(stream, at);
      }
      if (status != QBIOStatus::kNormal) {
        set_io_result(kSeekError);
        return QBExecStatus::kNormal;
      }
      // A write at a position counts as a seek: closing must not cut off what lies
      // after it.
      stream->flags |= QB_STREAM_REPOSITIONED;
    }
  }
  const QBExecStatus status = writeData(ep, stream, text, false);
  if (status == QBExecStatus::kNormal && file && written_) {
    stream->flags |= QB_STREAM_WRITTEN;
  }
  return status;
}

QBExecStatus QBWrite::writeProcess(QBExecPoint& ep, uint16_t index) {
  const QBExecStatus status = writeData(ep, QBprocesses[index].write, QBprocesses[index].textmode, true);
  // The end-of-file character closes the process's input.
  if (ep.kind != QB_VALUE_ARRAY && ep.text != nullptr && memchr(ep.text, kEofChar, ep.length) != nullptr) {
    QBProcess& record = QBprocesses[index];
    os_close_file(record.write);
    record.mode = record.mode == QB_OPEN_UPDATE ? QB_OPEN_READ : QB_OPEN_NEITHER;
  }
  return status;
}

QBExecStatus QBWrite::writeData(QBExecPoint& ep, QBStream* stream, bool text, bool process) {
  if (data_->eval(ep) == QBEvalStatus::kError || ep.kind == QB_VALUE_ARRAY || (ep.kind == QB_VALUE_NUMBER && !ep.numberToString())) {
    QBexecerrors.addExec(QB_EE_WRITE_VALUE, line_, column_);
    return QBExecStatus::kError;
  }
  set_io_result(nullptr);
  if (text && os_text_crlf() && !ep.lfToCrlf()) {
    QBexecerrors.addExec(QB_EE_OUT_OF_MEMORY, line_, column_);
    return QBExecStatus::kError;
  }
  QBString data = ep.getString();
  if (process) {
    const void* end = memchr(data.sptr, kEofChar, data.length);
    if (end != nullptr) data.length = static_cast<uint32_t>(static_cast<const char*>(end) - data.sptr);
  }
  QBIOStatus status = QBIOStatus::kNormal;
  bool bad_piece = false;
  if (!unit_is_number(unit_)) {
    if (unit_ != QB_UNIT_TOKEN && unit_ != QB_UNIT_ELEMENT && data.length != 0) {
      status = put_bytes(data.sptr, data.length, stream, process);
    }
  } else if (data.length != 0) {
    // Each piece between commas is one number; the pieces before a bad one are written.
    char* bytes = engine_alloc_array<char>((static_cast<uint64_t>(data.length) / 2 + 1) * 8);
    if (bytes == nullptr) {
      QBexecerrors.addExec(QB_EE_OUT_OF_MEMORY, line_, column_);
      return QBExecStatus::kError;
    }
    uint64_t used = 0;
    const char* piece = data.sptr;
    const char* end = data.sptr + data.length;
    for (;;) {
      const char* comma = static_cast<const char*>(memchr(piece, ',', static_cast<size_t>(end - piece)));
      const char* piece_end = comma != nullptr ? comma : end;
      const QBString text_piece(piece, static_cast<uint32_t>(piece_end - piece));
      double value = 0;
      if (!util_strtonum(text_piece, value, ep.convertOctals)) {
        QBexecerrors.add(QB_EE_LIST_PIECE_NOT_A_NUMBER, 0, 0, text_piece);
        bad_piece = true;
        break;
      }
      // Token and element pieces are checked but not written.
      if (unit_ != QB_UNIT_TOKEN && unit_ != QB_UNIT_ELEMENT) used += encode(value, unit_, bytes + used);
      if (comma == nullptr) break;
      piece = comma + 1;
    }
    if (used != 0) status = put_bytes(bytes, static_cast<uint32_t>(used), stream, process);
    engine_delete(bytes);
  }
  // Output that never reached its reader fails the program's exit status too.
  if (status == QBIOStatus::kError && stream == QBstdout) QBstdoutlost = true;
  if (status != QBIOStatus::kNormal || bad_piece) {
    set_io_result(kWriteError);
    written_ = false;
    if (status == QBIOStatus::kInterrupted) QBexecerrors.addExec(QB_EE_WAIT_INTERRUPTED, line_, column_);
    // A piece that is no number fails the write, not the handler.
    return status == QBIOStatus::kInterrupted ? QBExecStatus::kError : QBExecStatus::kNormal;
  }
  written_ = true;
  return QBExecStatus::kNormal;
}
