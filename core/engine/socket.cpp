/*
 * Connects, listens, reads and writes for scripts over stream and datagram sockets. socket_open
 * and socket_accept make a QBSocket that the caller owns; socket_poll or socket_notice then drives
 * it through readHandler, writeHandler and acceptHandler. Received bytes collect in one buffer per
 * socket, from which queued reads are served in order. A request with a message returns early and
 * its outcome is posted to QBpending; one without waits by serving QBpending itself, with the
 * waiting flag set so that deliverReads leaves the buffer alone. A handle of 0 marks a closed
 * socket, which may still hold unread bytes.
 */
#include "core/engine/socket.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/engine/event_wait.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/engine/sockettable.h"
#include "core/script/globals.h"
#include "core/script/parameter.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "platform/os.h"

namespace {

// The most one handler pass takes from a socket, so that a fast peer cannot hold the
// engine in one read.
constexpr size_t kMaxChunk = 65536;
// Room added beyond what a read needs when the buffer grows.
constexpr size_t kGrowSlack = 4096;
// The longest host name a name may hold (longer ones are no host).
constexpr size_t kMaxHostName = 255;
// How long a waiting read or write sleeps between two looks.
constexpr double kWaitStep = 0.25;
// How long a listener whose accept failed rests at first, and at most.
constexpr double kAcceptRestFirst = 0.1;
constexpr double kAcceptRestMost = 2.0;

void set_result(const char* text) {
  if (QBresult != nullptr) QBresult->setString(QBString::fromCString(text));
}

// The format must take exactly one int; the text is cut to 63 characters.
void set_error_result(const char* format, int code) {
  char text[64];
  snprintf(text, sizeof text, format, code);
  set_result(text);
}

// An owned copy of `length` bytes with a terminating zero; null when memory ran out.
char* copy_bytes(const char* bytes, size_t length) {
  // Refusing the limit itself leaves room for the terminating zero.
  if (length >= QB_MAX_ALLOCATION) return nullptr;
  char* copy = static_cast<char*>(engine_malloc(length + 1));
  if (copy == nullptr) return nullptr;
  if (length != 0) memcpy(copy, bytes, length);
  copy[length] = '\0';
  return copy;
}

// Null in gives null out, so a caller that allows a null text must test its input as well before
// it takes null for a memory failure, as socket_open does for message.
char* copy_text(const char* text) { return text == nullptr ? nullptr : copy_bytes(text, strlen(text)); }

// A text parameter owning a copy of the bytes.
QBParameter* bytes_parameter(const QBString& text) {
  QBParameter* param = new QBParameter;
  if (param == nullptr) return nullptr;
  char* copy = copy_bytes(text.sptr, text.length);
  if (copy == nullptr) {
    delete param;
    return nullptr;
  }
  param->buffer = copy;
  // The size of the buffer counts the terminating zero, while the text set below does not.
  param->bufferSize = text.length + 1;
  param->setText(QBString(copy, text.length));
  return param;
}

// Reads the queue's clock, so that deadlines here and the due times of posted messages share one
// time base, also when the queue was given another clock.
double now() { return QBpending.now(); }

// The part of `text` before the first of the stop characters.
size_t span_until(const char* text, const char* stops) { return strcspn(text, stops); }

}  // namespace

// The move empties the old node's own link before that node is deleted, so its destructor finds
// nothing further to unlink.
QBSocketRead::~QBSocketRead() {
  // A long queue is unlinked one by one rather than by recursion.
  while (next != nullptr) next = std::move(next->next);
}

QBSocketWrite::~QBSocketWrite() {
  while (next != nullptr) next = std::move(next->next);
}

// Decides whether a read can be served from the held bytes, without changing anything. A stop text
// takes precedence over a count; with neither, whatever is held will do. With "ab", a line feed
// and "cd" held and a line feed as the stop text, bytes is 3, the stop text included. A failed
// socket counts as still waiting, so that a short read is not passed off as a plain end of input.
QBSocketReadCheck socket_read_check(const char* buffer, size_t held, uint32_t count, const char* until,
                                    uint32_t untilLength, bool open, bool failed) {
  QBSocketReadCheck check;
  const bool waits = open || failed;
  if (until != nullptr) {
    // A lone byte 4 is not searched for: such a read completes once the socket has closed without
    // an error, and takes everything held.
    const bool to_end = untilLength == 1 && until[0] == '\x04';
    // An empty stop text completes at once with what is held, even if that is nothing.
    if (untilLength == 0) {
      check.complete = true;
      check.bytes = held;
      check.eof = !open;
      return check;
    }
    if (!to_end && held >= untilLength) {
      const char* at = buffer;
      const char* end = buffer + held;
      while (static_cast<size_t>(end - at) >= untilLength) {
        // The search stops where the whole stop text no longer fits: with 5 bytes left and a stop
        // text of 2, only the first 4 positions are tried, so the memcmp below stays inside the
        // held bytes.
        const char* hit = static_cast<const char*>(memchr(at, until[0], static_cast<size_t>(end - at) - untilLength + 1));
        if (hit == nullptr) break;
        if (memcmp(hit, until, untilLength) == 0) {
          check.complete = true;
          check.bytes = static_cast<size_t>(hit - buffer) + untilLength;
          return check;
        }
        at = hit + 1;
      }
    }
    // The connection ended before the stop text came: the rest is handed over, possibly zero
    // bytes, with eof set.
    if (!waits) {
      check.complete = true;
      check.bytes = held;
      check.eof = true;
    }
    return check;
  }
  if (count > 0) {
    if (held >= count) {
      check.complete = true;
      check.bytes = count;
    } else if (!waits) {
      check.complete = true;
      check.bytes = held;
      check.eof = true;
    }
    return check;
  }
  // With nothing held this stays incomplete even on a closed socket; socket_read then ends through
  // its own test of the handle.
  if (held > 0) {
    check.complete = true;
    check.bytes = held;
    check.eof = !open;
  }
  return check;
}

// Messages already posted stay in QBpending: just the array that records their ids is freed here.
QBSocket::~QBSocket() {
  reads.reset();
  writes.reset();
  closeSystemSocket();
  engine_delete(queued);
}

// A queued read for more than the usual limit raises it. Otherwise input would stop at the limit
// and that read could not gather its count.
size_t QBSocket::heldLimit() const {
  size_t limit = QB_SOCKET_HELD_LIMIT;
  for (const QBSocketRead* r = reads.get(); r != nullptr; r = r->next.get()) {
    if (r->count > limit) limit = r->count;
  }
  return limit;
}

// A socket still connecting wants no input; it is watched for output instead. Once closePending is
// set, arriving bytes are no longer asked for, since the script has given up reading.
bool QBSocket::wantsInput(double at) const {
  if (listening) return datagram || at >= acceptResume;
  return connected && !closePending && held < heldLimit();
}

// Makes a free place in the ring of posted datagrams, giving up the oldest until both the number
// and the bytes fit. A datagram larger than the byte limit is still accepted, because the loop
// ends when the ring is empty. When the ring cannot be allocated, the new datagram itself counts
// as dropped.
bool QBSocket::makeRoomForDatagram(uint32_t bytes) {
  if (queued == nullptr) {
    queued = engine_alloc_array<QBQueuedDatagram>(QB_SOCKET_QUEUED_DATAGRAMS);
    if (queued == nullptr) {
      ++dropped;
      return false;
    }
  }
  // Entries whose message went out already only give their place back.
  while (queuedCount != 0 &&
         (queuedCount == QB_SOCKET_QUEUED_DATAGRAMS || queuedBytes + bytes > QB_SOCKET_QUEUED_DATAGRAM_BYTES)) {
    const QBQueuedDatagram oldest = queued[queuedFirst];
    queuedFirst = (queuedFirst + 1) % QB_SOCKET_QUEUED_DATAGRAMS;
    --queuedCount;
    queuedBytes -= oldest.bytes;
    // The cancel succeeds while the message is still queued, so dropped counts datagrams the
    // script did not get, not those already delivered.
    if (QBpending.cancelMessageId(oldest.id)) ++dropped;
  }
  return true;
}

// Call makeRoomForDatagram first: it allocates the ring and guarantees a free place. With the
// first entry at 3 and 2 in use, the new one goes to place 5, wrapped at the ring's size.
void QBSocket::noteQueuedDatagram(uint32_t id, uint32_t bytes) {
  queued[(queuedFirst + queuedCount) % QB_SOCKET_QUEUED_DATAGRAMS] = QBQueuedDatagram{id, bytes};
  ++queuedCount;
  queuedBytes += bytes;
}

bool QBSocket::hasPendingWork() const {
  // Once closed no byte comes any more: only bytes still held can serve a read.
  if (handle == 0) return held != 0 || waiting;
  // The waiting flag counts as work because a socket_read or socket_write further down the stack
  // is still using this object.
  return reads != nullptr || writes != nullptr || held != 0 || waiting;
}

// The copy is made first, so an earlier error text survives when memory runs out.
bool QBSocket::setError(const char* text) {
  QBOwnedText copy(copy_text(text));
  if (copy == nullptr) return false;
  error = std::move(copy);
  return true;
}

// The capacity never shrinks here, and a failed growth leaves the old block and its bytes in
// place.
bool QBSocket::growBuffer(size_t wanted) {
  if (wanted <= capacity) return true;
  if (wanted >= QB_MAX_ALLOCATION) return false;
  void* grown = engine_realloc(buffer.get(), wanted);
  if (grown == nullptr) return false;
  (void)buffer.release();  // the old block is now part of the grown one
  buffer.reset(static_cast<char*>(grown));
  capacity = wanted;
  return true;
}

// Removes bytes from the front. With 10 held and 4 taken, bytes 4 to 9 move to 0 to 5; the ranges
// overlap, hence memmove.
void QBSocket::takeBytes(size_t n) {
  if (n > held) n = held;
  memmove(buffer.get(), buffer.get() + n, held - n);
  held -= n;
}

// Destroys the queued writes, so pointers to them are dead afterwards. Reads and held bytes stay,
// because what arrived before the close can still serve a read.
void QBSocket::closeSystemSocket() {
  socket_sys_close(handle);
  handle = 0;
  writes.reset();
}

// Queues a message with copies of its text and parameters, so the caller's buffers may change as
// soon as it returns. Gives 0 when there is no receiver, no message text or no memory, or when the
// queue refuses it.
uint32_t QBSocket::post(QBPendingTarget* to, const char* text, const QBString* params, int count) {
  if (to == nullptr || text == nullptr) return 0;
  QBParameterList list;
  for (int i = 0; i < count; ++i) {
    QBParameter* param = bytes_parameter(params[i]);
    if (param == nullptr) return 0;
    list.append(std::unique_ptr<QBParameter>(param));
  }
  char* copy = copy_text(text);
  if (copy == nullptr) return 0;
  const uint32_t id = QBpending.queueMessage(to, copy, now(), list.release());
  // Tells the next socket_poll that something happened, which ends a wait that returns on events.
  messageSent = true;
  return id;
}

// Serves queued reads from the buffer in order, stopping at the first that is not complete, even
// if a later one could be served. It does nothing while a waiting call owns the buffer.
void QBSocket::deliverReads() {
  if (waiting) return;
  readPending = false;
  bool took = false;
  while (reads != nullptr) {
    QBSocketRead* first = reads.get();
    const QBSocketReadCheck check =
        socket_read_check(buffer.get(), held, first->count, first->until.get(), first->untilLength, handle != 0,
                          error != nullptr);
    if (!check.complete) break;
    const QBString params[2] = {QBString::fromCString(name.get()), QBString(buffer.get(), static_cast<uint32_t>(check.bytes))};
    // Post before taking the bytes: the parameter points into the buffer and post copies it.
    post(first->object, first->message.get(), params, 2);
    takeBytes(check.bytes);
    if (check.bytes != 0) took = true;
    reads = std::move(first->next);
  }
  // closeHandler holds back "socketClosed" while bytes are unread; it is posted here once the last
  // of them has been taken.
  if (took && held == 0 && handle == 0 && error == nullptr) {
    const QBString params[1] = {QBString::fromCString(name.get())};
    post(object, "socketClosed", params, 1);
  }
}

// The error text must be set before closeHandler, which chooses between "socketError" and
// "socketClosed" by it.
void QBSocket::failReading() {
  char text[64];
  snprintf(text, sizeof text, "Error %d reading socket", socket_sys_error());
  setError(text);
  closeHandler();
}

// Takes one chunk of input, or one connection for a stream listener, then tries the queued reads.
// socket_poll also calls it for a closed socket with a read pending, which is then served from the
// held bytes.
void QBSocket::readHandler() {
  if (handle == 0) {
    deliverReads();
    return;
  }
  size_t amount = static_cast<size_t>(socket_sys_pending(handle)) + 1;
  // The extra byte makes the request at least 1, so that a peer's close shows up as a receive of
  // 0. With 100000 bytes pending the amount is cut to 65536.
  if (amount > kMaxChunk) amount = kMaxChunk;
  if (listening && !datagram) {
    acceptHandler();
    return;
  }
  // A full buffer takes nothing until the script reads: the bytes wait in the system
  // and the peer waits for room. A datagram is taken whole or not at all.
  const size_t limit = heldLimit();
  if (!listening && (held >= limit || (datagram && held != 0 && amount > limit - held))) {
    deliverReads();
    return;
  }
  // For a stream the test above has ruled out held >= limit, so this subtraction cannot wrap.
  if (!datagram && amount > limit - held) amount = limit - held;
  // Subtracting from the maximum avoids an overflow in the sum held + amount + slack.
  if (held > QB_MAX_ALLOCATION - amount - kGrowSlack) {
    setError("Out of memory");
    closeHandler();
    return;
  }
  // With nothing held and 100 bytes pending, amount is 101 and a first buffer gets 4197 bytes, so
  // that small reads after it need no new growth.
  if (held + amount > capacity && !growBuffer(held + amount + kGrowSlack)) {
    setError("Out of memory");
    closeHandler();
    return;
  }
  if (datagram) {
    uint32_t from = 0;
    uint16_t port = 0;
    const int64_t n = socket_sys_recvfrom(handle, buffer.get() + held, amount, from, port);
    if (n == QB_SOCKET_WOULD_BLOCK) return;
    if (n == QB_SOCKET_FAILED) {
      failReading();
      return;
    }
    if (listening) {
      // Each datagram goes to the listener's message with its sender, so that a reply
      // can name it; the first after some were dropped also says how many.
      const uint32_t bytes = static_cast<uint32_t>(n);
      // The system has already handed over the datagram, so without room it is lost. This comes
      // before the loss count is formatted, so that entries pushed out here are included.
      if (!makeRoomForDatagram(bytes)) return;
      char dotted[16];
      socket_sys_format_address(from, dotted, sizeof dotted);
      char sender[48];
      // The part after the bar is the listener's own handle; a reply through socket_write uses
      // just the address before it.
      snprintf(sender, sizeof sender, "%s|%lld", dotted, static_cast<long long>(handle));
      char lost[16];
      snprintf(lost, sizeof lost, "%u", static_cast<unsigned>(dropped));
      const QBString params[4] = {QBString::fromCString(sender), QBString(buffer.get() + held, bytes),
                                  QBString::fromCString(name.get()), QBString::fromCString(lost)};
      const uint32_t id = post(object, message.get(), params, dropped != 0 ? 4 : 3);
      // The loss count is cleared once a message carrying it is queued; after a failed post it is
      // kept for the next datagram.
      if (id != 0) {
        noteQueuedDatagram(id, bytes);
        dropped = 0;
      }
      return;
    }
    // A datagram of an opened socket waits in the buffer for the script's reads.
    held += static_cast<size_t>(n);
  } else {
    // Asks for all the room left in the buffer rather than just amount, so the slack gets used,
    // but stays within the limit.
    const int64_t n = socket_sys_recv(handle, buffer.get() + held, (capacity < limit ? capacity : limit) - held);
    if (n == QB_SOCKET_FAILED) {
      failReading();
      return;
    }
    if (n > 0) held += static_cast<size_t>(n);
    // A receive of 0 is the peer's orderly close. After a close notice that left bytes behind, the
    // socket closes once those are drained. The bytes just added survive this.
    if (n == 0 || (peerClosed && socket_sys_pending(handle) == 0)) closeHandler();
  }
  // Input restarts the time-out of the first read; those behind it keep the deadline set when they
  // were queued.
  if (reads != nullptr) reads->deadline = now() + QBsockettimeout;
  // This follows the close on purpose: with the handle at 0, a read still short of its count or
  // stop text completes with what is held.
  deliverReads();
}

// Reports the finished connection, sends queued data as far as the system takes it, and completes
// a close that was waiting for the last write. The first call on an unconnected socket is what
// marks it connected.
void QBSocket::writeHandler() {
  if (!connected && !listening) {
    connected = true;
    if (message != nullptr) {
      // Moving the message out means the connection is reported once.
      const QBOwnedText callback = std::move(message);
      const QBString params[1] = {QBString::fromCString(name.get())};
      post(object, callback.get(), params, 1);
    }
  }
  while (writes != nullptr && handle != 0) {
    QBSocketWrite* first = writes.get();
    if (first->sent < first->length) {
      const int64_t n = socket_sys_send(handle, first->data.get() + first->sent, first->length - first->sent);
      if (n == QB_SOCKET_WOULD_BLOCK) break;
      if (n == QB_SOCKET_FAILED) {
        char text[64];
        snprintf(text, sizeof text, "Error %d on socket", socket_sys_error());
        setError(text);
        closeHandler();
        // closeHandler has destroyed the queued writes, first among them, so nothing below may
        // run.
        return;
      }
      first->sent += static_cast<size_t>(n);
      first->deadline = now() + QBsockettimeout;
    }
    // A waiting writer takes its own finished request.
    if (first->sent < first->length || first->message == nullptr) break;
    std::unique_ptr<QBSocketWrite> done = std::move(writes);
    writes = std::move(done->next);
    const QBString params[1] = {QBString::fromCString(name.get())};
    post(done->object, done->message.get(), params, 1);
  }
  if (closePending && writes == nullptr && handle != 0) {
    // The script asked for this close itself: waiting is raised briefly so that closeHandler posts
    // no "socketClosed".
    const bool was = waiting;
    waiting = true;
    closeHandler();
    waiting = was;
  }
}

// Takes one waiting connection, adds it to the socket table and tells the listener's object.
// Failures make the listener rest, and wantsInput keeps it out of the poll until acceptResume.
void QBSocket::acceptHandler() {
  uint32_t peer = 0;
  const QBSocketHandle taken = socket_sys_accept(handle, peer);
  if (taken == 0) {
    const int failure = socket_sys_error();
    // No error means there was simply nothing to accept.
    if (failure == 0) return;
    // The connection stays waiting (no descriptor was free, say): taking it again at
    // once would fail again at once.
    acceptRest = acceptRest == 0 ? kAcceptRestFirst : acceptRest * 2;
    // Repeated failures rest 0.1, 0.2, 0.4, 0.8 and 1.6 seconds, then 2.0 each time, until an
    // accept succeeds.
    if (acceptRest > kAcceptRestMost) acceptRest = kAcceptRestMost;
    acceptResume = now() + acceptRest;
    // One "socketError" is posted for a run of failures, not one per attempt.
    if (!acceptFailed) {
      acceptFailed = true;
      char text[64];
      snprintf(text, sizeof text, "Error %d on socket", failure);
      const QBString params[2] = {QBString::fromCString(name.get()), QBString::fromCString(text)};
      post(object, "socketError", params, 2);
    }
    return;
  }
  acceptRest = 0;
  acceptFailed = false;
  char dotted[16];
  socket_sys_format_address(peer, dotted, sizeof dotted);
  char text[48];
  // The handle makes the name distinct from that of another open connection from the same address.
  snprintf(text, sizeof text, "%s|%lld", dotted, static_cast<long long>(taken));
  std::unique_ptr<QBSocket> accepted(new QBSocket);
  if (accepted == nullptr) {
    socket_sys_close(taken);
    return;
  }
  accepted->handle = taken;
  accepted->name.reset(copy_text(text));
  accepted->object = object;
  // Already connected, so writeHandler will not report a finished connection for it.
  accepted->connected = true;
  // On failure the unique_ptr destroys the socket, which closes the handle; after success the
  // table owns it.
  if (accepted->name == nullptr || !io_add_socket(accepted.get())) return;
  accepted.release();
  const QBString params[2] = {QBString::fromCString(text), QBString::fromCString(name.get())};
  post(object, message.get(), params, 2);
}

// Closes the system side and reports it: with the error if one is set, otherwise "socketClosed"
// unless unread bytes remain, in which case deliverReads posts it later. A waiting call gets no
// message, as it finds the cause in error or handle and puts it in the result.
void QBSocket::closeHandler() {
  closeSystemSocket();
  if (waiting) return;
  if (error != nullptr) {
    const QBString params[2] = {QBString::fromCString(name.get()), QBString::fromCString(error.get())};
    post(object, "socketError", params, 2);
  } else if (held == 0) {
    const QBString params[1] = {QBString::fromCString(name.get())};
    post(object, "socketClosed", params, 1);
  }
  messageSent = true;
}

// Starts a connection to a name such as "host:8080|tag" and returns before it is reported
// finished: connected stays false until writeHandler runs. The caller owns the socket and must put
// it in the table. On null the result tells why, except when memory ran out.
QBSocket* socket_open(const char* name, bool datagram, QBPendingTarget* object, const char* message) {
  if (!socket_sys_startup()) {
    set_result("can't find a usable winsock.dll");
    return nullptr;
  }
  os_set_error(0);
  // What follows "|" names the socket only; the host and port come before it.
  const size_t lookup = span_until(name, "|");
  size_t host_length = span_until(name, ":");
  if (host_length > lookup) host_length = lookup;
  uint16_t port = 80;
  if (host_length < lookup) {
    const char* text = name + host_length + 1;
    const size_t length = lookup - host_length - 1;
    char word[32];
    // Five digits at most keep the sum below far from overflow; "70000" is then refused for
    // exceeding 65535. Other text is looked up as a service name.
    bool digits = length > 0 && length <= 5;
    for (size_t i = 0; digits && i < length; ++i) digits = text[i] >= '0' && text[i] <= '9';
    bool valid = false;
    if (digits) {
      uint32_t value = 0;
      for (size_t i = 0; i < length; ++i) value = value * 10 + static_cast<uint32_t>(text[i] - '0');
      valid = value <= UINT16_MAX;
      port = static_cast<uint16_t>(value);
    } else if (length < sizeof word) {
      memcpy(word, text, length);
      word[length] = '\0';
      valid = socket_service_port(word, port);
    }
    if (!valid) {
      set_result("not a valid port");
      return nullptr;
    }
  }
  char host[kMaxHostName + 1];
  uint32_t address = 0;
  bool found = host_length != 0 && host_length <= kMaxHostName;
  if (found) {
    memcpy(host, name, host_length);
    host[host_length] = '\0';
    // The name is resolved first, and read as a numeric address if that gives nothing.
    found = socket_sys_resolve(host, &address, 1) == 1 || socket_sys_parse_address(host, address);
  }
  if (!found) {
    set_result("can't find host");
    return nullptr;
  }
  const QBSocketHandle handle = socket_sys_create(datagram);
  if (handle == 0) {
    set_result("can't create socket");
    return nullptr;
  }
  if (!socket_sys_connect(handle, address, port)) {
    socket_sys_close(handle);
    set_result("can't connect to host");
    return nullptr;
  }
  // From here the handle belongs to the object, so the later failure return closes it through the
  // destructor.
  std::unique_ptr<QBSocket> socket(new QBSocket);
  if (socket == nullptr) {
    socket_sys_close(handle);
    return nullptr;
  }
  socket->handle = handle;
  socket->datagram = datagram;
  socket->object = object;
  socket->name.reset(copy_text(name));
  socket->message.reset(copy_text(message));
  if (socket->name == nullptr || (message != nullptr && socket->message == nullptr)) return nullptr;
  return socket.release();
}

// Opens a listener on the port; datagram listeners use the same path and receive in readHandler
// instead of accepting. The caller owns the result and must put it in the table.
QBSocket* socket_accept(uint16_t port, QBPendingTarget* object, const char* message, bool datagram) {
  if (!socket_sys_startup()) {
    set_result("can't find a usable winsock.dll");
    return nullptr;
  }
  os_set_error(0);
  const QBSocketHandle handle = socket_sys_create(datagram);
  if (handle == 0 || !socket_sys_listen(handle, port, datagram)) {
    // The error is read before the close, which could replace it.
    set_error_result("Error %d on socket", socket_sys_error());
    socket_sys_close(handle);
    return nullptr;
  }
  std::unique_ptr<QBSocket> socket(new QBSocket);
  if (socket == nullptr) {
    socket_sys_close(handle);
    return nullptr;
  }
  socket->handle = handle;
  socket->datagram = datagram;
  socket->listening = true;
  socket->object = object;
  char text[8];
  // The name is the port in decimal; socket_write turns it back into a number to answer datagrams.
  snprintf(text, sizeof text, "%u", static_cast<unsigned>(port));
  socket->name.reset(copy_text(text));
  socket->message.reset(copy_text(message));
  if (socket->name == nullptr || (message != nullptr && socket->message == nullptr)) return nullptr;
  return socket.release();
}

void socket_close(QBSocket* socket) {
  socket->reads.reset();
  // The script is done with the socket: what it did not read goes.
  socket->held = 0;
  if (socket->writes != nullptr && socket->handle != 0) {
    // Queued data still goes out: writeHandler closes the socket after the last write. Until then
    // wantsInput asks for no input and socket_write refuses new data.
    socket->closePending = true;
  } else {
    socket->closeSystemSocket();
  }
}

namespace {

// Unlinks the request from the queue when it is still there.
template <class Request>
void remove_request(std::unique_ptr<Request>& queue, const Request* request) {
  // Walks the links rather than the nodes, so the head needs no special case. The request is
  // compared and not dereferenced, so it may already have been destroyed.
  std::unique_ptr<Request>* at = &queue;
  while (*at != nullptr && at->get() != request) at = &(*at)->next;
  if (*at == nullptr) return;
  std::unique_ptr<Request> taken = std::move(*at);
  *at = std::move(taken->next);
}

template <class Request>
void append_request(std::unique_ptr<Request>& queue, std::unique_ptr<Request> request) {
  std::unique_ptr<Request>* at = &queue;
  while (*at != nullptr) at = &(*at)->next;
  *at = std::move(request);
}

// One step of a waiting read or write: true when the wait must end, the result then
// telling why.
bool wait_step() {
  // Without dispatch the wait delivers engine timers but no script messages. It returns true just
  // for a quit, and returns early after socket activity so that the caller looks again.
  if (QBpending.wait(kWaitStep, false, true) || script_interrupted()) {
    set_result("interrupted");
    return true;
  }
  return false;
}

}  // namespace

// Queues a read and, given a message, returns to let deliverReads answer it. Otherwise it waits
// until the read completes, fails, times out or is interrupted. On a time-out value stays empty
// and the partial bytes remain held for a later read.
void socket_read(QBSocket* socket, QBExecPoint& value, QBPendingTarget* object, uint32_t count,
                 const QBString* until, const char* message) {
  value.clear();
  std::unique_ptr<QBSocketRead> request(new QBSocketRead);
  if (request == nullptr) return;
  request->count = count;
  request->deadline = now() + QBsockettimeout;
  request->object = object;
  if (until != nullptr) {
    request->until.reset(copy_bytes(until->sptr, until->length));
    if (request->until == nullptr) return;
    request->untilLength = until->length;
  }
  if (message != nullptr) {
    request->message.reset(copy_text(message));
    if (request->message == nullptr) return;
  }
  QBSocketRead* mine = request.get();
  append_request(socket->reads, std::move(request));
  if (message != nullptr) {
    // The wanted bytes may be held already, with no more input to trigger a handler, so the next
    // socket_poll is told to try.
    socket->readPending = true;
    return;
  }
  // Waits can nest, so the earlier value is put back at the end rather than false.
  const bool was = socket->waiting;
  socket->waiting = true;
  for (;;) {
    if (socket->reads.get() == mine) {
      const QBSocketReadCheck check =
          socket_read_check(socket->buffer.get(), socket->held, mine->count, mine->until.get(), mine->untilLength,
                            socket->handle != 0, socket->error != nullptr);
      if (check.complete) {
        // Copied before the bytes leave the buffer, so they stay held if memory runs out.
        if (!value.copyString(socket->buffer.get(), static_cast<uint32_t>(check.bytes))) {
          set_result("Out of memory");
          break;
        }
        socket->takeBytes(check.bytes);
        if (check.eof) set_result("eof");
        break;
      }
    }
    // Tested after completeness: bytes that arrived before the failure still satisfy the read.
    if (socket->error != nullptr) {
      set_result(socket->error.get());
      break;
    }
    if (socket->handle == 0) {
      set_result("eof");
      break;
    }
    if (now() > mine->deadline) {
      set_result("timeout");
      break;
    }
    if (wait_step()) break;
  }
  remove_request(socket->reads, mine);
  socket->waiting = was;
}

// Sends a datagram at once, or queues stream data, which a call without a message then waits to
// see sent. Datagrams have no queue: one the system does not take is reported as an error.
void socket_write(const QBString& data, QBSocket* socket, QBPendingTarget* object, const char* message,
                  const char* target) {
  if (socket->datagram) {
    int64_t sent = QB_SOCKET_FAILED;
    const char* told = socket->name.get();
    if (socket->handle != 0 && socket->listening) {
      // A listener answers the dotted address of the target at its own port.
      const size_t length = target == nullptr ? 0 : span_until(target, "|");
      char dotted[16];
      uint32_t address = 0;
      if (length != 0 && length < sizeof dotted) {
        memcpy(dotted, target, length);
        dotted[length] = '\0';
        if (socket_sys_parse_address(dotted, address)) {
          sent = socket_sys_sendto(socket->handle, data.sptr, data.length, address,
                                   static_cast<uint16_t>(strtoul(socket->name.get(), nullptr, 10)));
        }
      }
      told = target;
    } else if (socket->handle != 0) {
      sent = socket_sys_send(socket->handle, data.sptr, data.length);
    }
    if (sent < 0) {
      set_result("error sending datagram");
      return;
    }
    if (message != nullptr) {
      const QBString params[1] = {QBString::fromCString(told)};
      socket->post(object, message, params, 1);
    }
    return;
  }
  if (socket->handle == 0 || socket->closePending) {
    // Nothing can go out any more; a queued request would only wait for its time-out.
    set_result("socket closed");
    return;
  }
  std::unique_ptr<QBSocketWrite> request(new QBSocketWrite);
  if (request == nullptr) return;
  request->deadline = now() + QBsockettimeout;
  request->object = object;
  request->length = data.length;
  // The queue needs its own copy, since the data may go out long after this call.
  request->data.reset(copy_bytes(data.sptr, data.length));
  if (request->data == nullptr) return;
  if (message != nullptr) {
    request->message.reset(copy_text(message));
    if (request->message == nullptr) return;
  }
  QBSocketWrite* mine = request.get();
  append_request(socket->writes, std::move(request));
  if (socket->connected) socket->writeHandler();
  // writeHandler may have finished and freed the request by now, so mine must not be used on this
  // path.
  if (message != nullptr) return;
  const bool was = socket->waiting;
  socket->waiting = true;
  for (;;) {
    // A finished request without a message stays at the head of the queue, so mine is alive
    // whenever the comparison holds.
    if (socket->writes.get() == mine && mine->sent == mine->length) break;
    if (socket->error != nullptr) {
      set_result(socket->error.get());
      break;
    }
    // Must come before the deadline test: closing destroyed the queued writes, and mine would be
    // read after its end.
    if (socket->handle == 0) {
      set_result("socket closed");
      break;
    }
    if (now() > mine->deadline) {
      set_result("timeout");
      break;
    }
    if (wait_step()) break;
  }
  // After a time-out or interruption this stops the rest from going out; bytes already sent stay
  // sent.
  remove_request(socket->writes, mine);
  socket->waiting = was;
}

namespace {

// Whether notices are switched on now; update_notices keeps it in step with QBeventwait.
bool notices_on = false;

// Starts the notices while the window system's wait serves the events, and stops
// them once it does not; every socket's selection is made anew after a change.
bool update_notices() {
  const bool wanted = QBeventwait != nullptr;
  if (wanted == notices_on) return notices_on;
  // A failed switch leaves the state as it was, so the next call tries again.
  if (wanted ? !socket_sys_notify(socket_notice) : !socket_sys_notify(nullptr)) return notices_on;
  notices_on = wanted;
  for (uint16_t i = 0; i < QBnsockets; ++i) QBsockets[i]->selected = false;
  return notices_on;
}

void fail_on_socket(QBSocket* s, int code) {
  char text[64];
  snprintf(text, sizeof text, "Error %d on socket", code);
  s->setError(text);
  s->closeHandler();
}

// Sets what each open socket reports, as the poll's wait would watch it: a full
// buffer or a resting listener asks for no input until it can take some again.
void renew_selections() {
  const double at = now();
  for (uint16_t i = 0; i < QBnsockets; ++i) {
    QBSocket* s = QBsockets[i];
    if (s->handle == 0) continue;
    const bool input = s->wantsInput(at);
    const bool output = (!s->connected && !s->listening) || s->writes != nullptr;
    // The system is asked again just when the wanted events differ from those last set.
    if (s->selected && s->selectedInput == input && s->selectedOutput == output) continue;
    if (!socket_sys_select(s->handle, input, output)) {
      // A socket whose events cannot come would wait for ever.
      fail_on_socket(s, socket_sys_error());
      continue;
    }
    s->selected = true;
    s->selectedInput = input;
    s->selectedOutput = output;
  }
}

}  // namespace

// More than a query: it may switch the notices on or off. QBPendingQueue::wait uses the answer to
// choose whether the poll or the window system's wait does the sleeping.
bool socket_notices_on() { return update_notices(); }

// Passes a window system's notice to the socket with that handle. One for a handle no longer in
// the table is ignored, as it may arrive after the close.
void socket_notice(QBSocketHandle handle, QBSocketNotice notice, int error) {
  if (handle == 0) return;
  QBSocket* s = nullptr;
  for (uint16_t i = 0; i < QBnsockets && s == nullptr; ++i) {
    if (QBsockets[i]->handle == handle) s = QBsockets[i];
  }
  if (s == nullptr) return;
  switch (notice) {
    case QBSocketNotice::read: s->readHandler(); break;
    case QBSocketNotice::write: s->writeHandler(); break;
    case QBSocketNotice::accept:
      // A resting listener leaves the connection waiting until its rest is over.
      if (s->wantsInput(now())) s->acceptHandler();
      break;
    case QBSocketNotice::connect:
      if (error != 0) {
        fail_on_socket(s, error);
        break;
      }
      s->writeHandler();
      // The write above may have failed and closed the socket.
      if (s->handle != 0) s->readHandler();
      break;
    case QBSocketNotice::close: {
      // What the peer sent before it closed is taken first, as far as the buffer
      // holds it.
      s->readHandler();
      for (;;) {
        if (s->handle == 0) return;
        const uint32_t waiting = socket_sys_pending(s->handle);
        if (waiting == 0 || s->held >= s->heldLimit()) break;
        s->readHandler();
        // No progress was made, so another turn would loop without end.
        if (s->handle != 0 && socket_sys_pending(s->handle) >= waiting) break;
      }
      if (s->handle == 0) return;
      if (socket_sys_pending(s->handle) != 0) {
        // Bytes are left that the buffer cannot take now; readHandler closes the socket once they
        // have been read.
        s->peerClosed = true;
      } else {
        s->closeHandler();
      }
      break;
    }
  }
}

// Serves the sockets for up to the given seconds and tells whether something happened, counting
// messages posted since the last poll. With notices on it does not sleep: it gathers those flags
// and renews what the sockets report.
bool socket_poll(double seconds, int descriptor) {
  bool handled = false;
  for (uint16_t i = 0; i < QBnsockets; ++i) {
    if (QBsockets[i]->readPending) QBsockets[i]->readHandler();
  }
  if (update_notices()) {
    for (uint16_t i = 0; i < QBnsockets; ++i) {
      if (QBsockets[i]->messageSent) {
        QBsockets[i]->messageSent = false;
        handled = true;
      }
    }
    renew_selections();
    return handled;
  }
  // The count is fixed here, since accepting a connection during the handlers lengthens the table
  // beyond the watches.
  const uint16_t count = QBnsockets;
  QBSocketWatch* watches = count != 0 ? engine_alloc_array<QBSocketWatch>(count) : nullptr;
  uint16_t* owners = count != 0 ? engine_alloc_array<uint16_t>(count) : nullptr;
  if (count != 0 && (watches == nullptr || owners == nullptr)) {
    engine_delete(watches);
    engine_delete(owners);
    return handled;
  }
  size_t watched = 0;
  const double at = now();
  for (uint16_t i = 0; i < count; ++i) {
    QBSocket* s = QBsockets[i];
    if (s->messageSent) {
      s->messageSent = false;
      handled = true;
      // A message is already waiting for delivery, so the system is looked at without sleeping.
      seconds = 0;
    }
    if (s->handle == 0) continue;
    // A resting listener is watched again once its rest is over.
    if (s->listening && !s->datagram && s->acceptResume > at && s->acceptResume - at < seconds) {
      // With a poll of 1 second and a listener resting 0.1 more, the wait is cut to 0.1.
      seconds = s->acceptResume - at;
    }
    const bool input = s->wantsInput(at);
    const bool output = (!s->connected && !s->listening) || s->writes != nullptr;
    // A full buffer or a resting listener waits for nothing: the peer's close, which
    // the system reports however it is watched, would end every wait at once.
    if (!input && !output) continue;
    QBSocketWatch& w = watches[watched];
    w = QBSocketWatch{};
    w.socket = s->handle;
    w.read = input;
    w.write = output;
    // Skipped sockets leave no gap in watches, so owners maps each watch back to its table index.
    owners[watched++] = i;
  }
  const int ready = socket_sys_wait(watches, watched, seconds, descriptor);
  if (ready > 0) {
    // Handlers only append to the table (accepted connections), so the indices hold.
    for (size_t k = 0; k < watched; ++k) {
      QBSocket* s = QBsockets[owners[k]];
      const QBSocketWatch& w = watches[k];
      if (s->handle == 0) continue;
      if (w.failed && !s->waiting) {
        // A refused or broken connection names its own error.
        char text[64];
        if (w.error != 0) snprintf(text, sizeof text, "Error %d on socket", w.error);
        s->setError(w.error != 0 ? text : "select error");
        s->closeHandler();
        continue;
      }
      if (w.writable) s->writeHandler();
      // Writing goes first so that a new connection is marked before its input is read; it may
      // also have closed the socket, hence the second look at the handle.
      if (w.readable && s->handle != 0) s->readHandler();
    }
    handled = true;
  }
  engine_delete(watches);
  engine_delete(owners);
  return handled;
}
