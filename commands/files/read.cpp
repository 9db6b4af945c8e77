#include "commands/files/read.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

#include "commands/files/socket.h"
#include "commands/files/streamio.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/display/globals.h"
#include "core/engine/openfiles.h"
#include "core/engine/globals.h"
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
constexpr double kNoTimeOut = 4294967295.0;
// A source that has nothing yet is looked at again after this long.
constexpr double kPoll = 0.25;
constexpr uint32_t kStep = 512;
// The most a single read gathers: a value must fit a 32-bit length.
constexpr uint64_t kMaxRead = UINT32_MAX - 1;

const char kNotOpenForRead[] = "file is not open for read";
const char kProcessNotOpenForRead[] = "process is not open for read";
const char kReadError[] = "error reading file";
const char kTimedOutResult[] = "timed out";

struct EngineFree {
  void operator()(char* block) const { engine_delete(block); }
};

enum class Outcome { kDone, kEof, kTimedOut, kError, kInterrupted, kNoMemory };

// Where the bytes come from.
struct Source {
  QBStream* stream = nullptr;  // borrowed from the open-file or process table, or the engine
  const char* process = nullptr;  // borrowed: the name of a process being read
  bool text = true;
};

// A process has ended once it is gone from the system and all of its output was
// gathered and read; a file has no more to come.
bool source_ended(const Source& source) {
  if (source.process == nullptr) return true;
  uint16_t index = 0;
  if (!io_find_in_table(QBprocesses, QBnprocesses, source.process, index)) return true;
  QBProcess& record = QBprocesses[index];
  if (record.processid != 0 && os_process_ended(record.processid, record.process, record.exitcode)) {
    record.processid = 0;
  }
  return record.processid == 0 && os_is_eof(source.stream);
}

// The bytes read so far, in a block that grows by whole steps.
class ReadBuffer {
 public:
  // Room for `extra` more bytes; false when memory ran out or the value would pass
  // the largest text.
  bool reserve(uint64_t extra) {
    const uint64_t needed = length_ + extra;
    if (needed <= capacity_) return true;
    if (needed > kMaxRead) return false;
    // Doubling keeps a long read linear; whole steps keep small reads small.
    uint64_t grown = capacity_ < kStep ? kStep : capacity_ * 2;
    if (grown < needed) grown = needed;
    grown = (grown + kStep - 1) / kStep * kStep;
    if (grown > kMaxRead) grown = kMaxRead;
    if (!engine_realloc_block(data_, static_cast<size_t>(grown))) return false;
    capacity_ = grown;
    return true;
  }
  // An empty buffer takes the exec point's, so that a read after a read allocates
  // nothing; the exec point is left without a buffer.
  void takeFrom(QBExecPoint& ep) {
    if (data_ != nullptr) return;
    ep.clear();
    data_.reset(ep.buffer);
    capacity_ = ep.bufferSize;
    ep.buffer = nullptr;
    ep.text = nullptr;
    ep.bufferSize = 0;
  }
  char* end() { return data_.get() + length_; }
  void grow(uint64_t n) { length_ += n; }
  void drop(uint64_t n) { length_ -= n; }
  const char* data() const { return data_ != nullptr ? data_.get() : ""; }
  // Hands the bytes to the exec point as its text.
  bool giveTo(QBExecPoint& ep) {
    if (data_ == nullptr) return ep.copyString("", 0);
    ep.adoptBuffer(data_.release(), static_cast<uint32_t>(capacity_), static_cast<uint32_t>(length_));
    length_ = capacity_ = 0;
    return true;
  }
  uint64_t length() const { return length_; }

 private:
  QBOwnedText data_;  // given to the exec point in the end
  uint64_t length_ = 0;
  uint64_t capacity_ = 0;
};

// After a read that gave fewer bytes than asked: true to read on after a wait, false
// with the outcome set. A file is at its end; a source that is still being filled is
// waited for while the time allows.
bool wait_for_more(const Source& source, QBIOStatus status, double& timeout, Outcome& outcome, uint32_t line,
                   uint32_t column) {
  if (status == QBIOStatus::kError) {
    // A read the interrupt key ended stops the handler as an interrupted wait does.
    if (script_interrupted()) {
      QBexecerrors.addExec(QB_EE_READ_INTERRUPTED, line, column);
      outcome = Outcome::kInterrupted;
    } else {
      outcome = Outcome::kError;
    }
    return false;
  }
  if (status == QBIOStatus::kEof && source_ended(source)) {
    outcome = Outcome::kEof;
    return false;
  }
  if (timeout <= kPoll) {
    outcome = Outcome::kTimedOut;
    return false;
  }
  if (QBpending.wait(kPoll, false, true) || script_interrupted()) {
    QBexecerrors.addExec(QB_EE_READ_INTERRUPTED, line, column);
    outcome = Outcome::kInterrupted;
    return false;
  }
  timeout -= kPoll;
  return true;
}

// Reads one byte; 1 when it came, 0 at a short read (status set).
uint32_t read_byte(const Source& source, char* place, QBIOStatus& status) {
  uint32_t count = 1;
  status = os_read_file(place, 1, count, source.stream);
  return count;
}

// The data ends with the delimiter; a line feed that begins it also accepts a
// carriage return.
bool ends_with(const ReadBuffer& buffer, const QBString& delimiter) {
  const uint64_t n = delimiter.length;
  if (buffer.length() < n) return false;
  const char* tail = buffer.data() + buffer.length() - n;
  for (uint64_t i = n; i-- > 0;) {
    if (tail[i] == delimiter.sptr[i]) continue;
    if (i == 0 && delimiter.sptr[0] == '\n' && tail[0] == '\r') continue;
    return false;
  }
  return true;
}

// The first byte of `bytes` that ends a piece: the delimiter byte, or also a carriage
// return when the delimiter is a line feed.
const char* find_end(const char* bytes, uint32_t n, char delimiter) {
  const char* hit = static_cast<const char*>(memchr(bytes, delimiter, n));
  if (delimiter != '\n') return hit;
  const uint32_t before = hit != nullptr ? static_cast<uint32_t>(hit - bytes) : n;
  const char* cr = static_cast<const char*>(memchr(bytes, '\r', before));
  return cr != nullptr ? cr : hit;
}

// Finds a delimiter of two bytes or more in linear time: its bytes after the first are
// matched by their failure table, and the byte before them must be the first, or a
// carriage return when the first is a line feed.
class DelimiterFinder {
 public:
  explicit DelimiterFinder(const QBString& delimiter) : delimiter_(delimiter) {}
  DelimiterFinder(const DelimiterFinder&) = delete;
  DelimiterFinder& operator=(const DelimiterFinder&) = delete;
  // A delimiter of one byte makes no table.
  ~DelimiterFinder() {
    if (failure_ != nullptr) engine_delete(failure_);
  }

  // Makes the table; false when memory ran out.
  bool prepare() {
    const uint32_t m = delimiter_.length - 1;
    const char* tail = delimiter_.sptr + 1;
    failure_ = engine_alloc_array<uint32_t>(m);
    if (failure_ == nullptr) return false;
    failure_[0] = 0;
    for (uint32_t i = 1, k = 0; i < m; ++i) {
      while (k != 0 && tail[i] != tail[k]) k = failure_[k - 1];
      if (tail[i] == tail[k]) ++k;
      failure_[i] = k;
    }
    return true;
  }
  // The last byte of the first match in the n bytes, or null.
  const char* find(const char* bytes, uint32_t n) const {
    const uint32_t m = delimiter_.length - 1;
    const char* tail = delimiter_.sptr + 1;
    const char head = delimiter_.sptr[0];
    uint32_t k = 0;
    for (uint32_t i = 1; i < n; ++i) {
      while (k != 0 && bytes[i] != tail[k]) k = failure_[k - 1];
      if (bytes[i] == tail[k]) ++k;
      if (k < m) continue;
      const char before = bytes[i - m];
      if (before == head || (head == '\n' && before == '\r')) return bytes + i;
      k = failure_[k - 1];
    }
    return nullptr;
  }

 private:
  QBString delimiter_;
  uint32_t* failure_ = nullptr;  // owned: for each length of the tail matched, the next
};

// A delimiter other than the line feed over data in memory: each piece is found with
// memchr (or the finder of a longer delimiter) and copied whole; the outcome is the
// byte loop's. A file that another program cut while it was scanned ends at the cut:
// what was taken goes, and the scan runs again from the same place over what is left.
Outcome delimited_read_in_memory(const Source& source, ReadBuffer& buffer, int64_t count,
                                 const QBString& delimiter, const char* data, uint32_t available) {
  DelimiterFinder finder(delimiter);
  if (delimiter.length > 1 && !finder.prepare()) return Outcome::kNoMemory;
  const uint64_t kept = buffer.length();
  for (;;) {
    const char* const first = data;
    Outcome outcome = Outcome::kDone;
    for (int64_t matches = 0; matches < count;) {
      const char* end = delimiter.length > 1 ? finder.find(data, available)
                                             : find_end(data, available, delimiter.sptr[0]);
      const uint32_t n = end != nullptr ? static_cast<uint32_t>(end - data) + 1 : available;
      if (!buffer.reserve(n)) return Outcome::kNoMemory;
      // At the end of the data nothing is copied, and an empty buffer has no block.
      if (n != 0) memcpy(buffer.end(), data, n);
      buffer.grow(n);
      os_seek_cur(source.stream, n);
      data += n;
      available -= n;
      if (end == nullptr) {
        outcome = Outcome::kEof;
        break;
      }
      ++matches;
    }
    if (!os_peek_cut(source.stream, static_cast<uint64_t>(data - first))) return outcome;
    buffer.drop(buffer.length() - kept);
    data = os_peek_file(source.stream, available);
    if (data == nullptr) return Outcome::kError;
  }
}

// `count` lines over data in memory, each ended by a line feed, a carriage return or
// both: what delimited_read_in_memory does with the line feed, moving the position
// once for all the lines taken.
Outcome line_read_in_memory(const Source& source, ReadBuffer& buffer, int64_t count, const char* data,
                            uint32_t available) {
  const uint64_t kept = buffer.length();
  for (;;) {
    const char* const first = data;
    Outcome outcome = Outcome::kDone;
    for (int64_t lines = 0; lines < count;) {
      const char* end = find_end(data, available, '\n');
      const uint32_t n = end != nullptr ? static_cast<uint32_t>(end - data) + 1 : available;
      if (!buffer.reserve(n)) {
        os_seek_cur(source.stream, data - first);
        return Outcome::kNoMemory;
      }
      // At the end of the data nothing is copied, and an empty buffer has no block.
      if (n != 0) memcpy(buffer.end(), data, n);
      buffer.grow(n);
      data += n;
      available -= n;
      if (end == nullptr) {
        outcome = Outcome::kEof;
        break;
      }
      ++lines;
      // CR LF ends one line: the LF is taken and dropped.
      if (*end == '\r' && available != 0 && *data == '\n') {
        ++data;
        --available;
      }
    }
    const uint64_t taken = static_cast<uint64_t>(data - first);
    os_seek_cur(source.stream, static_cast<int64_t>(taken));
    if (!os_peek_cut(source.stream, taken)) return outcome;
    buffer.drop(buffer.length() - kept);
    data = os_peek_file(source.stream, available);
    if (data == nullptr) return Outcome::kError;
  }
}

// `count` delimiters read (the delimiter stays in the data). A delimiter that begins
// with the end-of-file character, or an empty one, reads to the end.
Outcome delimited_read(const Source& source, ReadBuffer& buffer, int64_t count,
                       const QBString& delimiter, double timeout, uint32_t line, uint32_t column) {
  const bool to_end = delimiter.length == 0 || delimiter.sptr[0] == kEofChar;
  const bool line_end = delimiter.length == 1 && delimiter.sptr[0] == '\n';
  uint32_t available = 0;
  const char* data = os_peek_file(source.stream, available);
  if (data != nullptr && !to_end) {
    if (line_end) return line_read_in_memory(source, buffer, count, data, available);
    return delimited_read_in_memory(source, buffer, count, delimiter, data, available);
  }
  int64_t matches = 0;
  Outcome outcome = Outcome::kDone;
  // Reading to the end asks at once for what the stream holds beyond its position.
  uint64_t rest = 0;
  if (to_end) {
    const uint64_t size = os_file_size(source.stream);
    const uint64_t at = os_tell(source.stream);
    if (size > at && size - at < kMaxRead) rest = size - at;
    // Room for the rest and for the read that finds the end. The buffer starts empty
    // here, and the read fills the block whole.
    if (rest != 0) {
      if (!buffer.reserve(rest + kStep)) return Outcome::kNoMemory;
      os_advise_fill(buffer.end(), static_cast<size_t>(rest));
    }
  }
  while (to_end || matches < count) {
    uint32_t ask = to_end ? kStep : 1;
    if (rest > ask) {
      ask = static_cast<uint32_t>(rest);
      rest = 0;
    }
    if (!buffer.reserve(ask)) return Outcome::kNoMemory;
    uint32_t got = ask;
    const QBIOStatus status = os_read_file(buffer.end(), 1, got, source.stream);
    buffer.grow(got);
    if (got < ask) {
      // An empty delimiter takes what is there.
      if (delimiter.length == 0) return status == QBIOStatus::kError ? Outcome::kError : Outcome::kEof;
      if (!wait_for_more(source, status, timeout, outcome, line, column)) return outcome;
      continue;
    }
    if (to_end || !ends_with(buffer, delimiter)) continue;
    ++matches;
    if (line_end && buffer.data()[buffer.length() - 1] == '\r') {
      // CR LF ends one line: the LF is taken and dropped; any other byte is put back.
      char next = 0;
      QBIOStatus status2 = QBIOStatus::kNormal;
      if (read_byte(source, &next, status2) == 1 && next != '\n') os_seek_cur(source.stream, -1);
    }
  }
  return outcome;
}

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// `count` words over data in memory, scanned in place and copied whole; a cut met
// meanwhile is handled as by delimited_read_in_memory.
Outcome word_read_in_memory(const Source& source, ReadBuffer& buffer, int64_t count, const char* data,
                            uint32_t available) {
  for (;;) {
    int64_t words = 0;
    bool in_word = false;
    uint32_t n = 0;
    while (n < available && words < count) {
      const char c = data[n++];
      if (!is_space(c)) {
        in_word = true;
      } else if (in_word) {
        in_word = false;
        ++words;
      }
    }
    if (!buffer.reserve(n)) return Outcome::kNoMemory;
    if (n != 0) memcpy(buffer.end(), data, n);
    buffer.grow(n);
    os_seek_cur(source.stream, n);
    if (!os_peek_cut(source.stream, n)) return words < count ? Outcome::kEof : Outcome::kDone;
    buffer.drop(n);
    data = os_peek_file(source.stream, available);
    if (data == nullptr) return Outcome::kError;
  }
}

// `count` words: white space before a word is kept, and the character that ends the
// last word stays in the data.
Outcome word_read(const Source& source, ReadBuffer& buffer, int64_t count, double timeout,
                  uint32_t line, uint32_t column) {
  uint32_t available = 0;
  const char* data = os_peek_file(source.stream, available);
  if (data != nullptr) return word_read_in_memory(source, buffer, count, data, available);
  int64_t words = 0;
  bool in_word = false;
  Outcome outcome = Outcome::kDone;
  while (words < count) {
    if (!buffer.reserve(1)) return Outcome::kNoMemory;
    QBIOStatus status = QBIOStatus::kNormal;
    if (read_byte(source, buffer.end(), status) == 0) {
      if (!wait_for_more(source, status, timeout, outcome, line, column)) return outcome;
      continue;
    }
    const char c = *buffer.end();
    buffer.grow(1);
    if (!is_space(c)) {
      in_word = true;
    } else if (in_word) {
      in_word = false;
      ++words;
    }
  }
  return outcome;
}

// `bytes` bytes, or fewer at the end.
Outcome byte_read(const Source& source, ReadBuffer& buffer, uint64_t bytes, double timeout,
                  uint32_t line, uint32_t column) {
  if (!buffer.reserve(bytes)) return Outcome::kNoMemory;
  // The buffer starts empty: the read fills the block from its start.
  os_advise_fill(buffer.end(), static_cast<size_t>(bytes));
  Outcome outcome = Outcome::kDone;
  while (buffer.length() < bytes) {
    const uint64_t want = bytes - buffer.length();
    uint32_t got = want > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(want);
    const uint32_t asked = got;
    const QBIOStatus status = os_read_file(buffer.end(), 1, got, source.stream);
    buffer.grow(got);
    if (got < asked && !wait_for_more(source, status, timeout, outcome, line, column)) return outcome;
  }
  return outcome;
}

uint64_t big_endian(const unsigned char* bytes, uint32_t size) {
  uint64_t value = 0;
  for (uint32_t i = 0; i < size; ++i) value = (value << 8) | bytes[i];
  return value;
}

// The complete values of the bytes as text, joined by commas, in the byte order the
// write command uses: integers most significant byte first, reals as the machine
// holds them.
bool format_values(QBExecPoint& ep, const ReadBuffer& buffer, uint32_t unit) {
  const uint32_t size = unit_size(unit);
  const uint64_t values = buffer.length() / size;
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
  ep.clear();
  char* real_text = nullptr;
  uint32_t real_size = 0;
  bool ok = true;
  for (uint64_t i = 0; i < values && ok; ++i) {
    const unsigned char* at = bytes + i * size;
    char text[32];
    int n = 0;
    const uint64_t raw = big_endian(at, size);
    switch (unit) {
      case QB_UNIT_INT1:
        n = snprintf(text, sizeof text, "%d", static_cast<int>(static_cast<int8_t>(raw)));
        break;
      case QB_UNIT_INT2:
        n = snprintf(text, sizeof text, "%d", static_cast<int>(static_cast<int16_t>(raw)));
        break;
      case QB_UNIT_INT4:
        n = snprintf(text, sizeof text, "%" PRId32, static_cast<int32_t>(raw));
        break;
      case QB_UNIT_INT8:
        n = snprintf(text, sizeof text, "%" PRId64, static_cast<int64_t>(raw));
        break;
      case QB_UNIT_REAL4:
      case QB_UNIT_REAL8: {
        double value;
        if (unit == QB_UNIT_REAL4) {
          float f;
          memcpy(&f, at, sizeof f);
          value = f;
        } else {
          memcpy(&value, at, sizeof value);
        }
        const uint32_t length = util_format_real(real_text, real_size, value, ep.numberFormatWidth,
                                                 ep.numberFormatDecimals, ep.numberFormatForced);
        ok = length != 0 && ep.appendWithSeparator(QBString(real_text, length), QB_SEPARATOR_COMMA, i == 0);
        continue;
      }
      default:
        n = snprintf(text, sizeof text, "%" PRIu64, raw);
        break;
    }
    ok = ep.appendWithSeparator(QBString(text, static_cast<uint32_t>(n)), QB_SEPARATOR_COMMA, i == 0);
  }
  engine_delete(real_text);
  return ok;
}

}  // namespace

QBParseResult QBRead::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (sp.skip(QB_TABLE_MAIN, QB_KT_FROM) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_READ_NO_FROM, sp);
    return QBParseResult::kFailed;
  }
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_READ_NOTHING, sp);
    return QBParseResult::kFailed;
  }
  const QBKeyword* row = nullptr;
  if (sp.lookup(QB_TABLE_STREAM, row) != QBScanResult::kOk ||
      (row->code != QB_KIND_FILE && row->code != QB_KIND_DRIVER && row->code != QB_KIND_STDIN &&
       row->code != QB_KIND_SOCKET && row->code != QB_KIND_PROCESS)) {
    QBparseerrors.addParse(QB_PE_READ_NOT_A_KIND, sp);
    return QBParseResult::kFailed;
  }
  kind_ = row->code;
  if (kind_ == QB_KIND_SOCKET) {
    socket_.reset(new QBReadSocket(*this));
    return socket_ != nullptr ? socket_->parse(sp) : QBParseResult::kFailed;
  }
  if (kind_ != QB_KIND_STDIN && sp.parseExpression(false, false, name_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_READ_NAME, sp);
    return QBParseResult::kFailed;
  }
  if (sp.skip(QB_TABLE_MAIN, QB_KT_PREPOSITION, kAt) == QBScanResult::kOk &&
      sp.parseExpression(false, false, position_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_READ_POSITION, sp);
    return QBParseResult::kFailed;
  }
  if (sp.next(cls) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_READ_NO_FORM, sp);
    return QBParseResult::kFailed;
  }
  if (sp.lookup(QB_TABLE_REPEAT, row) != QBScanResult::kOk || (row->code != kFor && row->code != kUntil)) {
    QBparseerrors.addParse(QB_PE_READ_NOT_A_FORM, sp);
    return QBParseResult::kFailed;
  }
  form_ = row->code;
  if (parse_read_amount(sp, form_ == kFor, amount_, unit_, time_, timeUnit_) == QBParseResult::kFailed) return QBParseResult::kFailed;
  itVariable(sp, it_);
  if (it_ == nullptr) {
    QBparseerrors.addParse(QB_PE_READ_COUNT, sp);
    return QBParseResult::kFailed;
  }
  if (kind_ == QB_KIND_FILE && name_->constantText(fileName_)) {
    // The name ends at a zero byte, as a name found at run time does.
    const void* zero = fileName_.length != 0 ? memchr(fileName_.sptr, '\0', fileName_.length) : nullptr;
    if (zero != nullptr) fileName_.length = static_cast<uint32_t>(static_cast<const char*>(zero) - fileName_.sptr);
    if (fileName_.length == 0) fileName_ = ""_qb;
    nameWritten_ = true;
  }
  countWritten_ = form_ == kFor && amount_ != nullptr && amount_->writtenNumber(writtenCount_);
  return QBParseResult::kOk;
}

QBExecStatus QBRead::exec(QBExecPoint& ep) {
  if (socket_ != nullptr) return socket_->exec(ep);
  double timeout = kNoTimeOut;
  if (time_ != nullptr) {
    if (time_->eval(ep) == QBEvalStatus::kError) {
      QBexecerrors.addExec(QB_EE_READ_TIME, line_, column_);
      return QBExecStatus::kError;
    }
    if (!ep.getReal(timeout, line_, column_, QB_EE_READ_TIME_NOT_A_NUMBER)) return QBExecStatus::kError;
    if (timeUnit_ == QB_UNIT_MILLISECONDS) timeout *= 0.001;
    if (timeUnit_ == QB_UNIT_TICKS) timeout *= 1.0 / 60.0;
  }
  set_io_result(nullptr);
  Source source;
  // The process's name, looked up again while its output is waited for.
  std::unique_ptr<char, EngineFree> processName;
  if (kind_ == QB_KIND_STDIN) {
    // A terminal of a program with windows has no one typing into it.
    if (!QBnoui && os_stdin_is_terminal()) {
      set_io_result(kEndOfFile);
      ep.clear();
      if (it_->store(ep, false) == 0) return QBExecStatus::kError;
      return QBExecStatus::kNormal;
    }
    source.stream = QBstdin;
  } else {
    if (nameWritten_) {
      // The index found last stands while no file was opened or closed since.
      uint16_t index = foundIndex_;
      if (!found_ || foundStamp_ != QBopenfilesstamp) {
        found_ = io_find_open_file(fileName_.sptr, fileName_.length, index);
        foundIndex_ = index;
        foundStamp_ = QBopenfilesstamp;
      }
      if (!found_ || QBopenfiles[index].read == nullptr) {
        set_io_result(kNotOpenForRead);
        return QBExecStatus::kNormal;
      }
      source.stream = QBopenfiles[index].read;
      source.text = QBopenfiles[index].textmode;
    } else if (name_->eval(ep) == QBEvalStatus::kError) {
      QBexecerrors.addExec(QB_EE_FILE_NAME, line_, column_);
      return QBExecStatus::kError;
    } else if (kind_ == QB_KIND_PROCESS) {
      char* name = name_copy(ep);
      if (name == nullptr) {
        QBexecerrors.addExec(QB_EE_FILE_NAME, line_, column_);
        return QBExecStatus::kError;
      }
      uint16_t index = 0;
      if (!io_find_process(name, index) || QBprocesses[index].read == nullptr) {
        engine_delete(name);
        set_io_result(kProcessNotOpenForRead);
        return QBExecStatus::kNormal;
      }
      processName.reset(name);
      source.stream = QBprocesses[index].read;
      source.process = name;
      source.text = QBprocesses[index].textmode;
    } else {
      QBString name;
      if (!name_text(ep, name)) {
        QBexecerrors.addExec(QB_EE_FILE_NAME, line_, column_);
        return QBExecStatus::kError;
      }
      uint16_t index = 0;
      if (!io_find_open_file(name.sptr, name.length, index) || QBopenfiles[index].read == nullptr) {
        set_io_result(kNotOpenForRead);
        return QBExecStatus::kNormal;
      }
      source.stream = QBopenfiles[index].read;
      source.text = QBopenfiles[index].textmode;
    }
    if (position_ != nullptr && kind_ != QB_KIND_PROCESS) {
      if (position_->eval(ep) == QBEvalStatus::kError) {
        QBexecerrors.addExec(QB_EE_READ_POSITION, line_, column_);
        return QBExecStatus::kError;
      }
      QBIOStatus status;
      int64_t at = 0;
      if (ep.kind != QB_VALUE_NUMBER && position_is_end(ep.getString())) {
        status = os_seek_end(source.stream, 0);
      } else if (!position_number(ep, at)) {
        QBexecerrors.add(QB_EE_READ_POSITION, line_, column_, ep.kind == QB_VALUE_ARRAY ? QBString() : ep.getString());
        return QBExecStatus::kError;
      } else {
        // Read positions count from 1; a negative one counts back from the end.
        status = at >= 0 ? os_seek_set(source.stream, at - 1) : os_seek_end(source.stream, at);
      }
      if (status != QBIOStatus::kNormal) {
        set_io_result(kSeekError);
        return QBExecStatus::kNormal;
      }
    } else if (source.stream->flags & QB_STREAM_WRITTEN) {
      source.stream->flags &= static_cast<uint16_t>(~QB_STREAM_WRITTEN);
      os_sync_file(source.stream);
    }
  }

  Outcome outcome = Outcome::kDone;
  bool binary = false;
  ReadBuffer buffer;
  if (form_ == kFor) {
    int64_t count = 0;
    if (amount_ != nullptr) {
      double number = writtenCount_;
      if (!countWritten_) {
        if (amount_->eval(ep) == QBEvalStatus::kError) {
          QBexecerrors.addExec(QB_EE_READ_COUNT, line_, column_);
          return QBExecStatus::kError;
        }
        if (!ep.getReal(number, line_, column_, QB_EE_READ_COUNT)) return QBExecStatus::kError;
      }
      // Rounded; nothing is read for less than one, and a count past any file is
      // refused below.
      count = !(number >= 0.5) ? 0 : number >= 9.0e18 ? INT64_MAX : static_cast<int64_t>(number + 0.5);
    }
    // The count's value is done with: its buffer holds the bytes.
    buffer.takeFrom(ep);
    if (count > 0) {
      switch (unit_) {
        case QB_UNIT_ITEM:
          outcome = delimited_read(source, buffer, count, ","_qb, timeout, line_, column_);
          break;
        case QB_UNIT_LINE:
          outcome = delimited_read(source, buffer, count, "\n"_qb, timeout, line_, column_);
          break;
        case QB_UNIT_WORD:
          outcome = word_read(source, buffer, count, timeout, line_, column_);
          break;
        default: {
          const uint64_t size = unit_size(unit_);
          // Counted in 64 bits: more bytes than a value can hold are refused.
          if (static_cast<uint64_t>(count) > kMaxRead / size) {
            QBexecerrors.addExec(QB_EE_READ_COUNT, line_, column_);
            return QBExecStatus::kError;
          }
          binary = unit_is_number(unit_);
          outcome = byte_read(source, buffer, static_cast<uint64_t>(count) * size, timeout, line_, column_);
          break;
        }
      }
    }
  } else {
    QBString delimiter;
    if (amount_ != nullptr) {
      if (amount_->eval(ep) == QBEvalStatus::kError || ep.kind == QB_VALUE_ARRAY ||
          (ep.kind == QB_VALUE_NUMBER && !ep.numberToString())) {
        QBexecerrors.addExec(QB_EE_READ_DELIMITER, line_, column_);
        return QBExecStatus::kError;
      }
      delimiter = ep.getString();
    }
    // The delimiter text may live in the exec point, which the read leaves alone.
    outcome = delimited_read(source, buffer, 1, delimiter, timeout, line_, column_);
  }
  switch (outcome) {
    case Outcome::kInterrupted:
      return QBExecStatus::kError;
    case Outcome::kNoMemory:
      QBexecerrors.addExec(QB_EE_OUT_OF_MEMORY, line_, column_);
      return QBExecStatus::kError;
    case Outcome::kEof:
      set_io_result(kEndOfFile);
      break;
    case Outcome::kTimedOut:
      set_io_result(kTimedOutResult);
      break;
    case Outcome::kError:
      set_io_result(kReadError);
      break;
    case Outcome::kDone:
      break;
  }
  if (binary) {
    if (!format_values(ep, buffer, unit_)) {
      QBexecerrors.addExec(QB_EE_OUT_OF_MEMORY, line_, column_);
      return QBExecStatus::kError;
    }
  } else {
    if (!buffer.giveTo(ep) ||
        (source.text && !ep.normalizeNewlines())) {
      QBexecerrors.addExec(QB_EE_OUT_OF_MEMORY, line_, column_);
      return QBExecStatus::kError;
    }
  }
  if (it_->storeTaking(ep) == 0) return QBExecStatus::kError;
  return QBExecStatus::kNormal;
}
