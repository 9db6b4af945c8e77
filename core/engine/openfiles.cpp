/*
 * Keeps two growable tables, one of open files and one of started processes, whose records own
 * their names and streams. Name lookups run from the end, so the newest of several records with
 * the same name is found. Closing a file removes its record at once, while a closed process keeps
 * its record until a check finds that it has ended. An index or record pointer can go stale as
 * soon as a table grows or loses a record.
 */
#include "core/engine/openfiles.h"

#include <cstring>
#include <memory>

#include "core/base/memory.h"
#include "platform/process.h"
#include "platform/stream.h"

QBOpenFile* QBopenfiles = nullptr;
uint16_t QBnopenfiles = 0;
// Goes up with each record added or closed and when the whole table is closed; a different value
// means that a remembered index may be stale.
uint32_t QBopenfilesstamp = 0;
QBProcess* QBprocesses = nullptr;
uint16_t QBnprocesses = 0;
QBStream* QBstdin = nullptr;
QBStream* QBstdout = nullptr;
QBStream* QBstderr = nullptr;

namespace {

// A write-only file is cut after what was written unless it was repositioned. False
// when written bytes did not reach the file.
bool close_record(QBOpenFile& record) {
  bool ok = true;
  if (record.read == nullptr) {
    QBStream* out = record.write;
    // With 40 bytes written over a file of 100, the cut drops the old last 60. It has to come
    // before the close, while the stream is still open.
    if (out != nullptr && (out->flags & QB_STREAM_WRITTEN) != 0 && (out->flags & QB_STREAM_REPOSITIONED) == 0 &&
        os_truncate_file(out) != QBIOStatus::kNormal) {
      ok = false;
    }
    // The close stands left of && so that it runs even when the cut failed.
    ok = os_close_file(record.write) == QBIOStatus::kNormal && ok;
  } else {
    // A file opened for both directions can share one stream, which must not be closed twice.
    if (record.write == record.read) record.write = nullptr;
    ok = os_close_file(record.read) == QBIOStatus::kNormal;
    ok = os_close_file(record.write) == QBIOStatus::kNormal && ok;
  }
  engine_delete(record.name);
  record.name = nullptr;
  return ok;
}

}  // namespace

bool io_find_in_table(const QBOpenFile* table, uint16_t count, const char* name, uint16_t& index) {
  // A null name would otherwise match a record without a name in the pointer comparison below.
  if (name == nullptr) return false;
  for (uint16_t i = count; i-- > 0;) {
    const char* own = table[i].name;
    if (own == name || (own != nullptr && strcmp(own, name) == 0)) {
      index = i;
      return true;
    }
  }
  return false;
}

bool io_find_open_file(const char* name, uint16_t& index) {
  return io_find_in_table(QBopenfiles, QBnopenfiles, name, index);
}

bool io_find_open_file(const char* name, uint32_t length, uint16_t& index) {
  for (uint16_t i = QBnopenfiles; i-- > 0;) {
    const char* own = QBopenfiles[i].name;
    // The check of own[length] rejects longer names: "data" with length 4 does not match
    // "data.txt", whose character 4 is a dot.
    if (own != nullptr && strncmp(own, name, length) == 0 && own[length] == '\0') {
      index = i;
      return true;
    }
  }
  return false;
}

// On success the table takes over the record's name and streams and closes them later; on false
// they are still the caller's.
bool io_add_open_file(const QBOpenFile& record) {
  // One more record would wrap the 16-bit count to 0.
  if (QBnopenfiles == UINT16_MAX) return false;
  const size_t bytes = (static_cast<size_t>(QBnopenfiles) + 1) * sizeof(QBOpenFile);
  auto* grown = static_cast<QBOpenFile*>(engine_realloc(QBopenfiles, bytes));
  if (grown == nullptr) return false;
  QBopenfiles = grown;
  QBopenfiles[QBnopenfiles++] = record;
  ++QBopenfilesstamp;
  return true;
}

QBCloseStatus io_close_open_file(const char* name) {
  uint16_t index = 0;
  if (!io_find_open_file(name, index)) return QB_CLOSE_NOT_OPEN;
  const bool closed = close_record(QBopenfiles[index]);
  // Closes the gap and keeps the order: removing index 1 of 5 moves 3 records down. The record
  // goes even when its last bytes were lost, which the returned status tells.
  memmove(QBopenfiles + index, QBopenfiles + index + 1,
          (static_cast<size_t>(QBnopenfiles) - index - 1) * sizeof(QBOpenFile));
  --QBnopenfiles;
  ++QBopenfilesstamp;
  return closed ? QB_CLOSE_OK : QB_CLOSE_WRITE_FAILED;
}

void io_close_all_open_files() {
  for (uint16_t i = 0; i < QBnopenfiles; ++i) close_record(QBopenfiles[i]);
  engine_delete(QBopenfiles);
  QBopenfiles = nullptr;
  QBnopenfiles = 0;
  ++QBopenfilesstamp;
}

namespace {

bool close_process_streams(QBProcess& record) {
  os_close_file(record.read);
  // Just the write side decides the result, since a failed close of the read side loses no written
  // bytes.
  const bool closed = os_close_file(record.write) == QBIOStatus::kNormal;
  record.mode = QB_OPEN_NEITHER;
  return closed;
}

void remove_process(uint16_t index) {
  // For a process already closed by io_close_process this is a second pass over the same streams.
  close_process_streams(QBprocesses[index]);
  engine_delete(QBprocesses[index].name);
  memmove(QBprocesses + index, QBprocesses + index + 1,
          (static_cast<size_t>(QBnprocesses) - index - 1) * sizeof(QBProcess));
  --QBnprocesses;
}

// Appends the record of a started process named `name`, run as `words`.
bool start_process(const char* name, uint32_t mode, bool text, const char* const* words) {
  if (QBnprocesses == UINT16_MAX || name == nullptr) return false;
  const bool reads = mode == QB_OPEN_READ || mode == QB_OPEN_UPDATE;
  const bool writes = mode == QB_OPEN_APPEND || mode == QB_OPEN_WRITE || mode == QB_OPEN_UPDATE;
  const size_t n = strlen(name);
  // The name and the table's room are obtained before the process starts, so that running out of
  // memory can't leave a running process without a record.
  char* own = static_cast<char*>(engine_malloc(n + 1));
  const size_t bytes = (static_cast<size_t>(QBnprocesses) + 1) * sizeof(QBProcess);
  auto* grown = own != nullptr ? static_cast<QBProcess*>(engine_realloc(QBprocesses, bytes)) : nullptr;
  if (grown == nullptr) {
    engine_delete(own);
    return false;
  }
  // The table may have moved, so the new pointer is kept even if the start fails below; the count
  // then stays the same.
  QBprocesses = grown;
  memcpy(own, name, n + 1);
  QBProcess record;
  if (!os_start_process_words(words, reads, writes, record.read, record.write, record.processid, record.process)) {
    engine_delete(own);
    return false;
  }
  record.name = own;
  record.mode = mode;
  record.textmode = text;
  QBprocesses[QBnprocesses++] = record;
  return true;
}

}  // namespace

bool io_open_process(const char* name, uint32_t mode, bool text, const char* argument) {
  // The name is one word here, blanks included. A null argument ends the list early, and the
  // process runs without arguments.
  const char* const words[3] = {name, argument, nullptr};
  return start_process(name, mode, text, words);
}

bool io_open_process_words(const char* name, uint32_t mode, bool text) {
  if (name == nullptr) return false;
  // Each word ends where its blank was, inside a copy of the text; a text of n bytes
  // has at most n / 2 + 1 words.
  const size_t n = strlen(name);
  std::unique_ptr<char, void (*)(void*)> copy(static_cast<char*>(engine_malloc(n + 1)), engine_delete);
  // One slot more than the words need, for the closing null: "a b c" has 5 bytes, 3 words and 4
  // slots.
  std::unique_ptr<char, void (*)(void*)> list(static_cast<char*>(engine_malloc((n / 2 + 2) * sizeof(char*))),
                                              engine_delete);
  if (copy == nullptr || list == nullptr) return false;
  auto** words = reinterpret_cast<const char**>(list.get());
  size_t count = 0;
  char* out = copy.get();
  const char* in = name;
  for (;;) {
    while (*in == ' ' || *in == '\t') ++in;
    if (*in == '\0') break;
    words[count++] = out;
    bool quoted = false;
    // Quotes group blanks and are dropped, even inside a word: a"b c"d becomes the one word ab cd.
    // An unclosed quote runs to the end of the text.
    for (; *in != '\0' && (quoted || (*in != ' ' && *in != '\t')); ++in) {
      if (*in == '"') {
        quoted = !quoted;
      } else {
        *out++ = *in;
      }
    }
    *out++ = '\0';
  }
  words[count] = nullptr;
  // A text of blanks alone starts nothing. The record is named by the whole text, not by its first
  // word.
  return count != 0 && start_process(name, mode, text, words);
}

bool io_find_process(const char* name, uint16_t& index) {
  // May remove records and shift the rest, so it has to run before the index is looked up.
  io_check_processes();
  return io_find_in_table(QBprocesses, QBnprocesses, name, index);
}

void io_note_ended_processes() {
  for (uint16_t i = 0; i < QBnprocesses; ++i) {
    QBProcess& record = QBprocesses[i];
    // A processid of 0 marks a process known to have ended, which is not asked about again; its
    // exit code stays in the record.
    if (record.processid != 0 && os_process_ended(record.processid, record.process, record.exitcode)) {
      record.processid = 0;
    }
  }
}

void io_check_processes() {
  io_note_ended_processes();
  // Runs backwards because a removal moves the later records down, and those have been looked at
  // already.
  for (uint16_t i = QBnprocesses; i-- > 0;) {
    QBProcess& record = QBprocesses[i];
    // An ended process stays listed while its output is not read to the end, so a script can still
    // fetch the rest.
    if (record.processid == 0 && (record.read == nullptr || os_is_eof(record.read))) remove_process(i);
  }
}

bool io_close_process(uint16_t index) {
  // An index past the end counts as closed. The record itself stays until io_check_processes
  // removes it.
  return index >= QBnprocesses || close_process_streams(QBprocesses[index]);
}

void io_close_all_processes() {
  for (uint16_t i = 0; i < QBnprocesses; ++i) {
    QBProcess& record = QBprocesses[i];
    close_process_streams(record);
    if (record.processid != 0) {
      int32_t code = 0;
      if (!os_process_ended(record.processid, record.process, code)) {
        os_kill_process(record.processid, record.process, 9);
        // Collects the killed process; one that os_process_ended reports as ended skips both
        // calls.
        os_reap_process(record.processid, record.process);
      }
    }
    engine_delete(record.name);
  }
  engine_delete(QBprocesses);
  QBprocesses = nullptr;
  QBnprocesses = 0;
}

bool io_open_standard_streams() {
  // Opens just the streams still missing, so a call after a partial failure keeps those it already
  // has.
  if (QBstdin == nullptr) QBstdin = os_open_standard_stream(0);
  if (QBstdout == nullptr) QBstdout = os_open_standard_stream(1);
  if (QBstderr == nullptr) QBstderr = os_open_standard_stream(2);
  return QBstdin != nullptr && QBstdout != nullptr && QBstderr != nullptr;
}
