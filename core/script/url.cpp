// URLs: local files through the platform, the rest through the scripts.
#include "core/script/url.h"

#include <cstring>

#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/script/globals.h"
#include "core/script/messagetarget.h"
#include "core/script/parameter.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "platform/files.h"
#include "platform/os.h"

namespace {

constexpr QBString kGetUrl{"getURL", 6};
constexpr QBString kPutUrl{"putURL", 6};
constexpr QBString kDeleteUrl = "deleteURL"_qb;
constexpr char kCantOpen[] = "can't open file";
constexpr char kReadError[] = "error reading file";
constexpr char kWriteError[] = "error writing file";
constexpr char kNotSupported[] = "not supported";

// The file kinds go to the platform, a resource is refused, and a script URL becomes a message. A
// drive path or plain text is no URL to fetch, but a put or delete still sends it as a message.
enum class UrlKind { text_file, binary_file, resource, drive_path, script, plain };

bool starts_nocase(const QBString& text, const char* prefix, uint32_t n) {
  // The length is tested first because the comparison is told to look at n characters, and a
  // QBString carries its own length.
  return text.length >= n && util_compare_nocase(text.sptr, prefix, n) == 0;
}

// "file:" needs something after it, "binfile:" and "resfile:" more than 8 characters.
UrlKind classify(const QBString& url, uint32_t& skip) {
  // The number of characters before the path; it stays 0 for the kinds that have no scheme to cut
  // off.
  skip = 0;
  // "file:a" has 6 characters and gives skip 5. "file:" alone has 5, fails this test, and ends as
  // a script URL because of its colon.
  if (url.length > 5 && starts_nocase(url, "file:", 5)) {
    skip = 5;
    return UrlKind::text_file;
  }
  if (url.length > 8 && starts_nocase(url, "binfile:", 8)) {
    skip = 8;
    return UrlKind::binary_file;
  }
  if (url.length > 8 && starts_nocase(url, "resfile:", 8)) {
    skip = 8;
    return UrlKind::resource;
  }
  // Must come before the search for a colon, or "c:/x" would be taken for a script URL. The first
  // character is not looked at.
  if (url.length > 1 && url.sptr[1] == ':') return UrlKind::drive_path;
  if (url.length != 0 && memchr(url.sptr, ':', url.length) != nullptr) return UrlKind::script;
  return UrlKind::plain;
}

void set_result(const char* text) {
  if (QBresult == nullptr) return;
  // Null stands for success: it empties the result, so no earlier error text stays behind.
  if (text == nullptr) {
    QBresult->clear(false);
  } else {
    QBresult->setString(QBString::fromCString(text));
  }
}

// The value as text; false when memory ran out.
bool value_text(QBExecPoint& ep) {
  if (ep.kind == QB_VALUE_NUMBER) return ep.numberToString();
  // Kinds other than number and text, such as an array, become empty instead of failing.
  if (ep.kind != QB_VALUE_STRING && ep.kind != QB_VALUE_BOTH) ep.clear();
  return true;
}

// The path after the scheme as a NUL-terminated copy (engine allocator).
char* path_after(const QBString& url, uint32_t skip) {
  // Can't wrap below zero, because classify gives a skip only for a URL longer than it. "file:a"
  // leaves n = 1 and a block of 2 bytes; the caller frees it with engine_delete.
  const uint32_t n = url.length - skip;
  char* path = static_cast<char*>(engine_malloc(static_cast<size_t>(n) + 1));
  if (path == nullptr) return nullptr;
  memcpy(path, url.sptr + skip, n);
  path[n] = '\0';
  return path;
}

void read_local(QBExecPoint& ep, const QBString& url, uint32_t skip, bool binary) {
  char* path = path_after(url, skip);
  char* bytes = nullptr;
  uint32_t length = 0;
  // A path that could not be copied is reported as a read error.
  const QBUrlFileStatus status = path != nullptr ? os_read_url_file(path, bytes, length) : QBUrlFileStatus::kReadError;
  engine_delete(path);
  // The URL may still lie in this exec point's text, so the point is emptied only after the path
  // was copied and used.
  ep.clear();
  if (status != QBUrlFileStatus::kOk) {
    set_result(status == QBUrlFileStatus::kCantOpen ? kCantOpen : kReadError);
    return;
  }
  // A successful read without a block leaves the value empty as cleared above.
  if (bytes != nullptr) {
    // The exec point takes the block over instead of copying it, so its old buffer is freed first.
    // The buffer size counts one byte more than the text.
    engine_delete(ep.buffer);
    ep.buffer = bytes;
    ep.bufferSize = length + 1;
    ep.text = bytes;
    ep.length = length;
    ep.kind = QB_VALUE_STRING;
  }
  // Binary content skips this step. When it fails, the half-finished value is dropped and reported
  // as a read error.
  if (!binary && !ep.normalizeNewlines()) {
    ep.clear();
    set_result(kReadError);
    return;
  }
  set_result(nullptr);
}

void fetch_url_result(QBExecPoint& ep) {
  if (QBurlresult == nullptr) {
    ep.clear();
    return;
  }
  QBurlresult->fetch(ep, false);
  // The URL result changes with the next fetch: the value keeps its own copy.
  if (ep.kind != QB_VALUE_NUMBER && ep.kind != QB_VALUE_ARRAY && ep.length != 0 && !ep.grabString()) ep.clear();
}

}  // namespace

void util_get_url(QBExecPoint& ep) {
  if (!value_text(ep)) return;
  const QBString url = ep.getString();
  uint32_t skip = 0;
  switch (classify(url, skip)) {
    case UrlKind::text_file:
      read_local(ep, url, skip, false);
      return;
    case UrlKind::binary_file:
      read_local(ep, url, skip, true);
      return;
    case UrlKind::resource:
      ep.clear();
      set_result(kNotSupported);
      return;
    // The value stays the text it was, and the result is left untouched.
    case UrlKind::drive_path:
    case UrlKind::plain:
      return;
    case UrlKind::script:
      break;
  }
  // Without an object no message is sent, but the value still becomes whatever the URL result
  // holds.
  if (ep.object != nullptr) {
    QBParameter param;
    param.setText(url);
    ep.object->sendUnlocked(kGetUrl, &param, true);
  }
  fetch_url_result(ep);
}

void util_put_url(QBExecPoint& url_ep, QBExecPoint& value) {
  // Both must be text before either is used; a failure here returns without touching the result.
  if (!value_text(url_ep) || !value_text(value)) return;
  const QBString url = url_ep.getString();
  uint32_t skip = 0;
  const UrlKind kind = classify(url, skip);
  if (kind == UrlKind::text_file || kind == UrlKind::binary_file) {
    // Runs before the write so that the pointer and length passed below are those of the converted
    // text.
    if (kind == UrlKind::text_file && os_text_crlf() && !value.lfToCrlf()) {
      set_result(kWriteError);
      return;
    }
    char* path = path_after(url, skip);
    // A failed path copy ends as a write error without the platform being called.
    const QBUrlFileStatus status = path != nullptr ? os_write_url_file(path, value.text, value.length) : QBUrlFileStatus::kWriteError;
    engine_delete(path);
    set_result(status == QBUrlFileStatus::kOk ? nullptr : status == QBUrlFileStatus::kCantOpen ? kCantOpen : kWriteError);
    return;
  }
  if (kind == UrlKind::resource) {
    set_result(kNotSupported);
    return;
  }
  // The URL's own object goes first and the value's is the fallback; with neither, nothing is
  // sent.
  QBMessageTarget* target = url_ep.object != nullptr ? url_ep.object : value.object;
  if (target == nullptr) return;
  QBParameter first;
  QBParameter second;
  // The order matters to the receiving handler: the value is the first parameter and the URL the
  // second.
  first.setText(value.getString());
  second.setText(url);
  first.next = &second;
  target->sendUnlocked(kPutUrl, &first, false);
  first.next = nullptr;  // the second is not the first's to delete
}

void util_delete_url(QBExecPoint& ep) {
  if (!value_text(ep)) return;
  const QBString url = ep.getString();
  uint32_t skip = 0;
  // No other kind is singled out, so a "file:" URL given here is sent as a message too.
  if (classify(url, skip) == UrlKind::resource) {
    ep.clear();
    set_result(kNotSupported);
    return;
  }
  if (ep.object != nullptr) {
    QBParameter param;
    param.setText(url);
    ep.object->sendUnlocked(kDeleteUrl, &param, true);
  }
  fetch_url_result(ep);
}
