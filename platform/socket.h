// The platform seam of sockets: non-blocking IPv4 stream and datagram sockets, the
// readiness wait and the host-name services. platform/posix implements it with BSD
// sockets, platform/win32 with WinSock. Addresses are IPv4 in network byte order,
// ports in host order. The engine's socket records (core/engine/socket.h) use it.
#pragma once

#include <cstddef>
#include <cstdint>

// A system socket; 0 is never a valid one (it marks a closed record).
using QBSocketHandle = intptr_t;

// Results of the transfer calls.
inline constexpr int64_t QB_SOCKET_WOULD_BLOCK = -1;  // nothing now: try again later
inline constexpr int64_t QB_SOCKET_FAILED = -2;       // an error: socket_sys_error tells it

// Starts the socket services once; false when they cannot run.
bool socket_sys_startup();
// The code of the last failed socket call (errno, WSAGetLastError).
int socket_sys_error();

// A new non-blocking socket, datagram or stream; 0 on failure.
QBSocketHandle socket_sys_create(bool datagram);
// Starts connecting (a datagram socket only fixes its peer). True when connected or
// under way.
bool socket_sys_connect(QBSocketHandle socket, uint32_t address, uint16_t port);
// Allows the address to be reused, binds to any local address at the port and, for a
// stream socket, listens with a backlog of 5.
bool socket_sys_listen(QBSocketHandle socket, uint16_t port, bool datagram);
// Takes a waiting connection: a new non-blocking socket and its peer's address; 0
// when none could be taken, socket_sys_error then telling why (0: none was waiting).
QBSocketHandle socket_sys_accept(QBSocketHandle socket, uint32_t& peer);
void socket_sys_close(QBSocketHandle socket);

// Bytes waiting to be read (FIONREAD); 0 when unknown.
uint32_t socket_sys_pending(QBSocketHandle socket);
// Received bytes (0: the peer closed), or a QB_SOCKET_ result.
int64_t socket_sys_recv(QBSocketHandle socket, char* buffer, size_t size);
// One datagram with its sender; bytes beyond size are lost.
int64_t socket_sys_recvfrom(QBSocketHandle socket, char* buffer, size_t size, uint32_t& address,
                            uint16_t& port);
// Sent bytes, or a QB_SOCKET_ result (not yet connected counts as would-block).
int64_t socket_sys_send(QBSocketHandle socket, const char* data, size_t size);
int64_t socket_sys_sendto(QBSocketHandle socket, const char* data, size_t size, uint32_t address,
                          uint16_t port);

// The local or the peer address of a socket; false when it has none.
bool socket_sys_local_address(QBSocketHandle socket, uint32_t& address);
bool socket_sys_peer_address(QBSocketHandle socket, uint32_t& address);
// The local port a socket is bound to (a listener at port 0 got one of the system's).
bool socket_sys_local_port(QBSocketHandle socket, uint16_t& port);

// One socket of a readiness wait: what to watch, and what was found.
struct QBSocketWatch {
  QBSocketHandle socket = 0;
  bool read = false;  // watch for data, a connection or the peer's close
  bool write = false;  // watch for room to send or a finished connect
  bool readable = false;
  bool writable = false;
  bool failed = false;  // an error condition on the socket
  int error = 0;  // when failed, the socket's own error (a refused connect); 0 when it tells none
};
// Waits up to `seconds` for one of the sockets to be ready and fills in what each
// is; with `descriptor` >= 0 that descriptor also ends the wait when readable.
// The number of ready sockets, 0 when the time ran out, -1 when the wait failed.
int socket_sys_wait(QBSocketWatch* watches, size_t count, double seconds, int descriptor);

// Readiness the system reports by itself while the event loop takes its messages
// (WinSock's window messages), in place of socket_sys_wait: one notice a message.
enum class QBSocketNotice : uint8_t {
  read,     // data came, or urgent data
  write,    // room to send again
  accept,   // a connection waits to be taken
  connect,  // a connect finished (the error tells whether it failed)
  close,    // the peer closed or the connection broke
};
// Runs on the engine thread, from the event loop; `error` is the notice's error code.
using QBSocketNotify = void (*)(QBSocketHandle socket, QBSocketNotice notice, int error);
// Starts the notices (null stops them). False where the system gives none: the engine
// then waits with socket_sys_wait.
bool socket_sys_notify(QBSocketNotify notify);
// What a socket reports while the notices run: input (data, a connection, a datagram)
// and output (room to send, a finished connect); a stream socket always reports its
// close. False when the system refused.
bool socket_sys_select(QBSocketHandle socket, bool input, bool output);

// The IPv4 addresses of a host name, at most `capacity`; the number found (0: the
// name does not resolve). Names are cut at their first zero byte by the caller.
size_t socket_sys_resolve(const char* name, uint32_t* addresses, size_t capacity);
// A dotted address ("10.0.0.1"); false when the text is none.
bool socket_sys_parse_address(const char* text, uint32_t& address);
// The dotted text of an address into out (at least 16 bytes).
void socket_sys_format_address(uint32_t address, char* out, size_t size);
// The host name of an address into out; false when it has none.
bool socket_sys_address_to_name(uint32_t address, char* out, size_t size);
// This computer's host name into out; false when it cannot be read.
bool socket_sys_host_name(char* out, size_t size);
