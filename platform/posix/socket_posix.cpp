// The socket seam on Linux: BSD sockets, non-blocking, waited on with poll.
#include <arpa/inet.h>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/base/memory.h"
#include "platform/os.h"
#include "platform/socket.h"

namespace {

// Offers IPv4 sockets to the engine as handles that are the descriptors themselves, with 0 meaning
// no socket. Sockets are made non-blocking on creation and on accept, so connecting and transfers
// return at once and socket_sys_wait is the place to sleep until one is ready. Addresses cross
// this interface in network byte order, ports in host order. last_error is shared by all sockets,
// so a later failure replaces an earlier one.
int last_error = 0;

// Must run directly after the failing call, before anything else can change errno.
int fail() {
  last_error = errno;
  os_set_error(last_error);
  return last_error;
}

// Descriptor 0 would read as a closed record: such a socket moves to another one.
int off_zero(int fd) {
  if (fd != 0) return fd;
  // Takes the lowest free descriptor from 1 up and sets close-on-exec again, which a plain dup
  // would drop. Non-blocking mode belongs to the open socket and carries over.
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 1);
  // The error is recorded before close, which could overwrite errno. Descriptor 0 is closed either
  // way, and the callers turn the -1 into handle 0.
  if (moved < 0) fail();
  close(fd);
  return moved;
}

sockaddr_in make_address(uint32_t address, uint16_t port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  // The address is already in network order and is stored unchanged; only the port is converted.
  to.sin_addr.s_addr = address;
  return to;
}

// Zero passes through as a result; from a stream receive it means the peer has finished sending.
// ENOTCONN counts as "not yet" because socket_sys_connect reports success while the connection is
// still being made.
int64_t transfer_result(ssize_t n) {
  if (n >= 0) return n;
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ENOTCONN) {
    return QB_SOCKET_WOULD_BLOCK;
  }
  fail();
  return QB_SOCKET_FAILED;
}

}  // namespace

bool socket_sys_startup() { return true; }

int socket_sys_error() { return last_error; }

QBSocketHandle socket_sys_create(bool datagram) {
  const int fd = socket(AF_INET, (datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    fail();
    return 0;
  }
  const int moved = off_zero(fd);
  return moved < 0 ? 0 : moved;
}

bool socket_sys_connect(QBSocketHandle socket, uint32_t address, uint16_t port) {
  const sockaddr_in to = make_address(address, port);
  if (connect(static_cast<int>(socket), reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) return true;
  // True may only mean that the attempt has begun. Its outcome shows later in socket_sys_wait, as
  // writable or as failed with an error code.
  if (errno == EINPROGRESS || errno == EWOULDBLOCK) return true;
  fail();
  return false;
}

bool socket_sys_listen(QBSocketHandle socket, uint16_t port, bool datagram) {
  const int fd = static_cast<int>(socket);
  const int on = 1;
  // This has to come before bind to take effect; it lets a restarted server bind its port while
  // old connections are still timing out.
  if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
    fail();
    return false;
  }
  const sockaddr_in at = make_address(htonl(INADDR_ANY), port);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
    fail();
    return false;
  }
  // Datagram sockets have no connections to queue, so for them bind is enough.
  if (!datagram && listen(fd, 5) != 0) {
    fail();
    return false;
  }
  return true;
}

QBSocketHandle socket_sys_accept(QBSocketHandle socket, uint32_t& peer) {
  sockaddr_in from{};
  socklen_t size = sizeof from;
  // On Linux an accepted socket does not inherit non-blocking mode from the listener, so the flags
  // are given here.
  const int fd = accept4(static_cast<int>(socket), reinterpret_cast<sockaddr*>(&from), &size,
                         SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) {
    // A connection that went before it was taken leaves nothing to take either.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) {
      // Both outcomes return 0, so clearing the error is how a caller tells "nothing waiting" from
      // a real failure.
      last_error = 0;
    } else {
      fail();
    }
    return 0;
  }
  peer = from.sin_addr.s_addr;
  const int moved = off_zero(fd);
  return moved < 0 ? 0 : moved;
}

void socket_sys_close(QBSocketHandle socket) {
  if (socket != 0) close(static_cast<int>(socket));
}

uint32_t socket_sys_pending(QBSocketHandle socket) {
  int count = 0;
  // A failed query reads as 0, the same as having nothing to read.
  if (ioctl(static_cast<int>(socket), FIONREAD, &count) != 0 || count < 0) return 0;
  return static_cast<uint32_t>(count);
}

int64_t socket_sys_recv(QBSocketHandle socket, char* buffer, size_t size) {
  return transfer_result(recv(static_cast<int>(socket), buffer, size, 0));
}

int64_t socket_sys_recvfrom(QBSocketHandle socket, char* buffer, size_t size, uint32_t& address,
                            uint16_t& port) {
  sockaddr_in from{};
  socklen_t length = sizeof from;
  const ssize_t n = recvfrom(static_cast<int>(socket), buffer, size, 0, reinterpret_cast<sockaddr*>(&from), &length);
  // On failure these come out as 0, since the structure starts zeroed. errno is still that of
  // recvfrom when transfer_result looks at it.
  address = from.sin_addr.s_addr;
  port = ntohs(from.sin_port);
  return transfer_result(n);
}

int64_t socket_sys_send(QBSocketHandle socket, const char* data, size_t size) {
  // A peer that went away gives an error here, never a signal.
  return transfer_result(send(static_cast<int>(socket), data, size, MSG_NOSIGNAL));
}

int64_t socket_sys_sendto(QBSocketHandle socket, const char* data, size_t size, uint32_t address,
                          uint16_t port) {
  const sockaddr_in to = make_address(address, port);
  return transfer_result(sendto(static_cast<int>(socket), data, size, MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(&to), sizeof to));
}

// A socket bound to no particular address and not connected gives 0 here.
bool socket_sys_local_address(QBSocketHandle socket, uint32_t& address) {
  sockaddr_in at{};
  socklen_t size = sizeof at;
  if (getsockname(static_cast<int>(socket), reinterpret_cast<sockaddr*>(&at), &size) != 0) return false;
  address = at.sin_addr.s_addr;
  return true;
}

bool socket_sys_peer_address(QBSocketHandle socket, uint32_t& address) {
  sockaddr_in at{};
  socklen_t size = sizeof at;
  if (getpeername(static_cast<int>(socket), reinterpret_cast<sockaddr*>(&at), &size) != 0) return false;
  address = at.sin_addr.s_addr;
  return true;
}

bool socket_sys_local_port(QBSocketHandle socket, uint16_t& port) {
  sockaddr_in at{};
  socklen_t size = sizeof at;
  if (getsockname(static_cast<int>(socket), reinterpret_cast<sockaddr*>(&at), &size) != 0) return false;
  port = ntohs(at.sin_port);
  return true;
}

int socket_sys_wait(QBSocketWatch* watches, size_t count, double seconds, int descriptor) {
  const size_t total = count + (descriptor >= 0 ? 1 : 0);
  // At least one element is requested, so null means a failed allocation even when there is
  // nothing to watch.
  pollfd* fds = engine_alloc_array<pollfd>(total == 0 ? 1 : total);
  if (fds == nullptr) return -1;
  for (size_t i = 0; i < count; ++i) {
    fds[i].fd = static_cast<int>(watches[i].socket);
    // With neither read nor write asked, poll still reports errors and hang-ups.
    fds[i].events = static_cast<short>((watches[i].read ? POLLIN : 0) | (watches[i].write ? POLLOUT : 0));
    fds[i].revents = 0;
  }
  // The extra descriptor sits behind the watches, at index count, where the loops over the watches
  // do not reach it.
  if (descriptor >= 0) fds[count] = pollfd{descriptor, POLLIN, 0};
  // Rounding up keeps a short wait from becoming a busy loop: 0.0004 seconds is 0.4 ms and waits 1
  // ms. Zero or negative seconds polls without waiting.
  const double ms = seconds > 0 ? std::ceil(seconds * 1000.0) : 0.0;
  // Caps the wait at the largest int, about 24.8 days, because converting a larger double would be
  // undefined.
  const int timeout = ms > 2147483647.0 ? 2147483647 : static_cast<int>(ms);
  const int n = poll(fds, total, timeout);
  if (n < 0) {
    const bool interrupted = errno == EINTR;
    if (!interrupted) fail();
    engine_delete(fds);
    // A signal looks like a timeout to the caller. The result fields of the watches are not
    // updated on this path.
    return interrupted ? 0 : -1;
  }
  int ready = 0;
  for (size_t i = 0; i < count; ++i) {
    const short got = fds[i].revents;
    // A peer's hang-up reads as readable, so that the read finds the end.
    watches[i].readable = (got & (POLLIN | POLLHUP)) != 0;
    watches[i].writable = (got & POLLOUT) != 0;
    watches[i].failed = (got & (POLLERR | POLLNVAL)) != 0;
    watches[i].error = 0;
    if (watches[i].failed) {
      int pending = 0;
      socklen_t size = sizeof pending;
      // Reading SO_ERROR also clears it in the socket, so the code must be kept in the watch now.
      if (getsockopt(fds[i].fd, SOL_SOCKET, SO_ERROR, &pending, &size) == 0) watches[i].error = pending;
    }
    if (got != 0) ++ready;
  }
  // This descriptor has no result fields; it shows only in the count, which can therefore be one
  // more than the number of ready watches.
  if (descriptor >= 0 && fds[count].revents != 0) ++ready;
  engine_delete(fds);
  return ready;
}

// The system reports no readiness by itself here: the engine waits with poll.
bool socket_sys_notify(QBSocketNotify) { return false; }

bool socket_sys_select(QBSocketHandle, bool, bool) { return false; }

size_t socket_sys_resolve(const char* name, uint32_t* addresses, size_t capacity) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Naming one socket type stops getaddrinfo from listing the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (name == nullptr || *name == '\0' || getaddrinfo(name, nullptr, &hints, &found) != 0) return 0;
  size_t n = 0;
  for (const addrinfo* at = found; at != nullptr && n < capacity; at = at->ai_next) {
    if (at->ai_family != AF_INET || at->ai_addrlen < sizeof(sockaddr_in)) continue;
    addresses[n++] = reinterpret_cast<const sockaddr_in*>(at->ai_addr)->sin_addr.s_addr;
  }
  freeaddrinfo(found);
  return n;
}

bool socket_sys_parse_address(const char* text, uint32_t& address) {
  in_addr parsed{};
  // inet_pton takes only the full four-part form, so "127.1" is refused. On failure address keeps
  // its old value.
  if (text == nullptr || inet_pton(AF_INET, text, &parsed) != 1) return false;
  address = parsed.s_addr;
  return true;
}

void socket_sys_format_address(uint32_t address, char* out, size_t size) {
  in_addr at{};
  at.s_addr = address;
  if (size == 0) return;
  if (inet_ntop(AF_INET, &at, out, static_cast<socklen_t>(size)) == nullptr) out[0] = '\0';
}

bool socket_sys_address_to_name(uint32_t address, char* out, size_t size) {
  const sockaddr_in at = make_address(address, 0);
  if (size == 0) return false;
  // NI_NAMEREQD makes an address without a name fail instead of returning its digits as text.
  return getnameinfo(reinterpret_cast<const sockaddr*>(&at), sizeof at, out, static_cast<socklen_t>(size), nullptr,
                     0, NI_NAMEREQD) == 0;
}

bool socket_sys_host_name(char* out, size_t size) {
  if (size == 0 || gethostname(out, size) != 0) return false;
  // gethostname may leave a name that was cut to fit without a terminator.
  out[size - 1] = '\0';
  return true;
}
