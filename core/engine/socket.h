// QBSocket: one open socket of a script, with its queues of reads and writes and its
// receive buffer, and the socket operations of the commands: open, accept, read,
// write, close, and the poll that runs the sockets' handlers from every wait. The
// system calls go through the platform seam (platform/socket.h); messages to scripts
// go through the pending queue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "platform/socket.h"

class QBExecPoint;
class QBPendingTarget;

// A read request of a socket.
struct QBSocketRead : QBAllocated {
  QBSocketRead() = default;
  QBSocketRead(const QBSocketRead&) = delete;
  QBSocketRead& operator=(const QBSocketRead&) = delete;
  ~QBSocketRead();

  uint32_t count = 0;        // bytes to read; 0 with an until text or for what is there
  QBOwnedText until;         // the text that ends the read (kept), or null
  uint32_t untilLength = 0;
  double deadline = 0;       // renewed whenever data arrive
  QBPendingTarget* object = nullptr;  // borrowed: told when the read completes
  QBOwnedText message;       // the message of a read that does not wait, or null
  std::unique_ptr<QBSocketRead> next;  // owned: the next request
};

// A write request of a stream socket.
struct QBSocketWrite : QBAllocated {
  QBSocketWrite() = default;
  QBSocketWrite(const QBSocketWrite&) = delete;
  QBSocketWrite& operator=(const QBSocketWrite&) = delete;
  ~QBSocketWrite();

  double deadline = 0;       // renewed after each partial send
  QBPendingTarget* object = nullptr;  // borrowed: told when the write is done
  QBOwnedText message;       // the message of a write that does not wait, or null
  QBOwnedBlock<char> data;   // a copy of the bytes
  size_t length = 0;
  size_t sent = 0;
  std::unique_ptr<QBSocketWrite> next;  // owned: the next request
};

// What a peer can make the engine hold. A socket holds at most this many received
// bytes (more when a read asks for more); beyond them it reads no more until the
// script reads, and the peer waits.
inline constexpr size_t QB_SOCKET_HELD_LIMIT = size_t{4} << 20;
// Datagrams of a listener whose messages are still queued: past these the oldest is
// dropped, and the next message counts the dropped ones.
inline constexpr uint32_t QB_SOCKET_QUEUED_DATAGRAMS = 1024;
inline constexpr uint64_t QB_SOCKET_QUEUED_DATAGRAM_BYTES = uint64_t{4} << 20;

// A datagram message a listener queued, and its size.
struct QBQueuedDatagram {
  uint32_t id = 0;  // the pending queue's id of the message
  uint32_t bytes = 0;
};

// What a read request can do with the bytes a socket holds.
struct QBSocketReadCheck {
  bool complete = false;  // the request can be handed over now
  size_t bytes = 0;       // how many bytes it takes
  bool eof = false;       // it completes because the stream ended
};
// The rule of a read request: `until` null for a count read; the single byte 4 means
// the end of the stream. `open`: the socket's handle is open; `failed`: it has an
// error text.
QBSocketReadCheck socket_read_check(const char* buffer, size_t held, uint32_t count, const char* until,
                                    uint32_t untilLength, bool open, bool failed);

class QBSocket : public QBAllocated {
 public:
  QBSocket() = default;
  QBSocket(const QBSocket&) = delete;
  QBSocket& operator=(const QBSocket&) = delete;
  // Frees the texts, drops the requests and closes the system socket.
  ~QBSocket();

  // The handlers the poll runs.
  void readHandler();
  void writeHandler();
  void acceptHandler();
  // Closes the system socket and drops the writes; tells the object unless a waiting
  // read or write is in progress.
  void closeHandler();

  // Whether the socket still has work: requests, unread bytes or a waiting caller;
  // once closed only unread bytes or a waiting caller.
  bool hasPendingWork() const;
  // Sets the error text (a copy); false when memory ran out.
  bool setError(const char* text);

  QBOwnedText name;          // "host:port[|id]", the port of a listener, or "peer|handle"
  bool waiting = false;      // a waiting read or write is in progress: no messages on close
  bool closePending = false; // closes once the last write went out
  bool datagram = false;
  bool listening = false;
  bool readPending = false;  // a read that does not wait is looked at by the next poll
  bool messageSent = false;  // a message went out since the last poll
  bool connected = false;
  QBPendingTarget* object = nullptr;  // borrowed: receives the messages; its sockets go with it
  QBOwnedText message;       // sent once connected, or for each connection or datagram
  std::unique_ptr<QBSocketRead> reads;
  std::unique_ptr<QBSocketWrite> writes;
  QBOwnedBlock<char> buffer; // received bytes not yet read
  size_t capacity = 0;
  size_t held = 0;
  QBOwnedText error;         // why the socket failed, or null
  QBSocketHandle handle = 0; // 0 once closed
  // The peer closed while the buffer was full: the stream ends once the system holds
  // none of its bytes any more.
  bool peerClosed = false;
  // What the socket was last set to report while the sockets' notices run.
  bool selected = false;
  bool selectedInput = false;
  bool selectedOutput = false;
  // A listener whose accept failed rests until acceptResume, the rest doubling while
  // it keeps failing; the script hears of the failure once until a connection is
  // taken again.
  double acceptResume = 0;
  double acceptRest = 0;
  bool acceptFailed = false;
  // A datagram listener's queued messages, oldest first: an owned ring of
  // QB_SOCKET_QUEUED_DATAGRAMS entries (made with the first datagram), the entries in
  // use, their bytes, and the datagrams dropped since the last message.
  QBQueuedDatagram* queued = nullptr;
  uint32_t queuedFirst = 0;
  uint32_t queuedCount = 0;
  uint64_t queuedBytes = 0;
  uint32_t dropped = 0;

  // The most received bytes the socket holds: QB_SOCKET_HELD_LIMIT, or the count of
  // a queued read that asks for more.
  size_t heldLimit() const;
  // Whether the next poll watches the socket for input (data, a connection, the
  // peer's close) at `now`: not while its buffer is full or its accept rests.
  bool wantsInput(double now) const;

  // Raises the buffer's capacity to at least `wanted`; false when that cannot be.
  bool growBuffer(size_t wanted);
  // Removes the first n received bytes (a read took them).
  void takeBytes(size_t n);
  // Closes the system socket now, dropping the writes.
  void closeSystemSocket();
  // Posts the message to `to` with text parameters (bytes kept as they are); sets
  // messageSent. Nothing without a receiver or a message. The message's id in the
  // pending queue, 0 when none was queued.
  uint32_t post(QBPendingTarget* to, const char* text, const QBString* params, int count);
  // Hands every request that can complete its bytes, by its message.
  void deliverReads();
  // A receive failed: the error text and the close handler.
  void failReading();
  // A listener's datagram of `bytes` came: drops the oldest queued ones until it fits
  // beside them; false when it cannot be kept (memory ran out), counted as dropped.
  bool makeRoomForDatagram(uint32_t bytes);
  // Notes the queued message of a datagram (room was made for it).
  void noteQueuedDatagram(uint32_t id, uint32_t bytes);
};

// Opens a connection (or a datagram socket) to "host[:port][|id]". Null with the
// result set when that cannot be.
QBSocket* socket_open(const char* name, bool datagram, QBPendingTarget* object, const char* message);
// A socket listening at the port for connections or datagrams. Null with the result
// "Error %d on socket" when that cannot be.
QBSocket* socket_accept(uint16_t port, QBPendingTarget* object, const char* message, bool datagram);
// Drops the reads; closes now, or after the last pending write.
void socket_close(QBSocket* socket);
// A read of `count` bytes or up to and including `until` (null: none), told to
// `object`. With a message the read is queued and the bytes arrive with the message; without one it
// waits and puts the bytes into value, the result telling why it ended early.
void socket_read(QBSocket* socket, QBExecPoint& value, QBPendingTarget* object, uint32_t count, const QBString* until,
                 const char* message);
// Sends the data: a datagram at once (to the dotted address of `target` for a
// listening datagram socket), else through the write queue, waiting unless a message
// is given.
void socket_write(const QBString& data, QBSocket* socket, QBPendingTarget* object, const char* message,
                  const char* target);
// Waits up to `seconds` for activity of the open sockets and runs their handlers
// (`descriptor` >= 0 also ends the wait). True when something was handled. While the
// window system's wait serves the events (QBeventwait) and the system reports the
// sockets' readiness as notices, the poll waits for nothing: it sets what each socket
// reports and the handlers run from the notices.
bool socket_poll(double seconds, int descriptor);
// Whether the sockets' readiness comes as notices from the window system's wait.
bool socket_notices_on();
// Runs the handlers of one notice of the socket with that handle (none: nothing).
void socket_notice(QBSocketHandle handle, QBSocketNotice notice, int error);

// The dotted local or peer address of the socket.
void socket_local_address(QBExecPoint& value, const QBSocket* socket);
void socket_peer_address(QBExecPoint& value, const QBSocket* socket);
// This computer's host name; empty when it cannot be read.
void socket_host_name(QBExecPoint& value);
// The addresses of the host named in value (up to its first "|" or ":"), one per
// line; empty with the result "invalid host address" when it does not resolve.
void socket_name_to_address(QBExecPoint& value);
// The host name of the dotted address in value (up to its first "|" or ":"); empty
// with the result "invalid host address" when it has none.
void socket_address_to_name(QBExecPoint& value);
// The port of a service name of the engine's table; false when it has none.
bool socket_service_port(const char* service, uint16_t& port);
