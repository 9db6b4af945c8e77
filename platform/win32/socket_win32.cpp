// The socket seam on Windows: WinSock 1.1 sockets, non-blocking, waited on with
// select, or reporting their readiness as messages to a hidden window of their own
// (WSAAsyncSelect) while the event loop takes the thread's messages.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#define WIN32_LEAN_AND_MEAN
#include <winsock2.h>
#include <windows.h>

#include "core/base/memory.h"
#include "platform/os.h"
#include "platform/socket.h"

namespace {

bool started = false;
int last_error = 0;

constexpr const char* kNoticeClass = "QBSocketWinClass";
// The message of a socket's notice: the socket in wparam, the event and its error in
// lparam.
constexpr UINT kNoticeMessage = WM_USER;
// The hidden window the notices go to while they run, and who hears of them.
HWND notice_window = nullptr;
QBSocketNotify notify_engine = nullptr;

LRESULT CALLBACK notice_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != kNoticeMessage || notify_engine == nullptr) return DefWindowProcA(window, message, wparam, lparam);
  QBSocketNotice notice;
  switch (WSAGETSELECTEVENT(lparam)) {
    case FD_READ:
    case FD_OOB: notice = QBSocketNotice::read; break;
    case FD_WRITE: notice = QBSocketNotice::write; break;
    case FD_ACCEPT: notice = QBSocketNotice::accept; break;
    case FD_CONNECT: notice = QBSocketNotice::connect; break;
    case FD_CLOSE: notice = QBSocketNotice::close; break;
    default: return 0;
  }
  notify_engine(static_cast<QBSocketHandle>(wparam), notice, WSAGETSELECTERROR(lparam));
  return 0;
}

// The notices already queued for a socket that goes: a later socket given the same
// handle would take them for its own. The others keep their order.
void drop_queued_notices(SOCKET s) {
  if (notice_window == nullptr) return;
  WSAAsyncSelect(s, notice_window, 0, 0);
  MSG* kept = nullptr;
  size_t count = 0;
  size_t capacity = 0;
  MSG message;
  while (PeekMessageA(&message, notice_window, kNoticeMessage, kNoticeMessage, PM_REMOVE)) {
    if (static_cast<SOCKET>(message.wParam) == s) continue;
    if (count == capacity) {
      const size_t grown = capacity == 0 ? 16 : capacity * 2;
      MSG* larger = static_cast<MSG*>(engine_realloc(kept, grown * sizeof(MSG)));
      if (larger == nullptr) {
        // No room to keep more: this one goes back now and the rest stay queued.
        PostMessageA(notice_window, kNoticeMessage, message.wParam, message.lParam);
        break;
      }
      kept = larger;
      capacity = grown;
    }
    kept[count++] = message;
  }
  for (size_t i = 0; i < count; ++i) PostMessageA(notice_window, kNoticeMessage, kept[i].wParam, kept[i].lParam);
  engine_delete(kept);
}

int fail() {
  last_error = WSAGetLastError();
  os_set_error(last_error);
  return last_error;
}

sockaddr_in make_address(uint32_t address, uint16_t port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = address;
  return to;
}

SOCKET as_socket(QBSocketHandle socket) { return static_cast<SOCKET>(socket); }

int clamp_size(size_t size) { return size > 0x7fffffff ? 0x7fffffff : static_cast<int>(size); }

int64_t transfer_result(int n) {
  if (n != SOCKET_ERROR) return n;
  const int code = WSAGetLastError();
  if (code == WSAEWOULDBLOCK || code == WSAENOTCONN || code == WSAEINTR) return QB_SOCKET_WOULD_BLOCK;
  fail();
  return QB_SOCKET_FAILED;
}

// Non-blocking, and kept from the children the engine starts: a child holding a copy
// would keep a closed connection open and a closed listener's port taken.
bool prepare_socket(SOCKET s) {
  u_long on = 1;
  if (ioctlsocket(s, FIONBIO, &on) != 0) {
    fail();
    return false;
  }
  if (!SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0)) {
    last_error = static_cast<int>(GetLastError());
    os_set_error(last_error);
    return false;
  }
  return true;
}

}  // namespace

bool socket_sys_startup() {
  if (started) return true;
  WSADATA data;
  if (WSAStartup(MAKEWORD(1, 1), &data) != 0) return false;
  started = true;
  return true;
}

int socket_sys_error() { return last_error; }

QBSocketHandle socket_sys_create(bool datagram) {
  const SOCKET s = socket(AF_INET, datagram ? SOCK_DGRAM : SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) {
    fail();
    return 0;
  }
  if (!prepare_socket(s)) {
    closesocket(s);
    return 0;
  }
  return static_cast<QBSocketHandle>(s);
}

bool socket_sys_connect(QBSocketHandle socket, uint32_t address, uint16_t port) {
  const sockaddr_in to = make_address(address, port);
  if (connect(as_socket(socket), reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) return true;
  if (WSAGetLastError() == WSAEWOULDBLOCK) return true;
  fail();
  return false;
}

bool socket_sys_listen(QBSocketHandle socket, uint16_t port, bool datagram) {
  const SOCKET s = as_socket(socket);
  const BOOL on = TRUE;
  // No other program may bind the port while the engine listens on it.
  if (setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on) != 0) {
    fail();
    return false;
  }
  const sockaddr_in at = make_address(htonl(INADDR_ANY), port);
  if (bind(s, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
    fail();
    return false;
  }
  if (!datagram && listen(s, 5) != 0) {
    fail();
    return false;
  }
  return true;
}

QBSocketHandle socket_sys_accept(QBSocketHandle socket, uint32_t& peer) {
  sockaddr_in from{};
  int size = sizeof from;
  const SOCKET s = accept(as_socket(socket), reinterpret_cast<sockaddr*>(&from), &size);
  if (s == INVALID_SOCKET) {
    // A connection that went before it was taken leaves nothing to take either.
    if (fail() == WSAEWOULDBLOCK || last_error == WSAECONNRESET) last_error = 0;
    return 0;
  }
  if (!prepare_socket(s)) {
    closesocket(s);
    return 0;
  }
  peer = from.sin_addr.s_addr;
  return static_cast<QBSocketHandle>(s);
}

void socket_sys_close(QBSocketHandle socket) {
  if (socket == 0) return;
  drop_queued_notices(as_socket(socket));
  closesocket(as_socket(socket));
}

bool socket_sys_notify(QBSocketNotify notify) {
  notify_engine = notify;
  if (notify == nullptr) {
    // The sockets stay non-blocking and can be waited on with select again.
    if (notice_window != nullptr) DestroyWindow(notice_window);
    notice_window = nullptr;
    return true;
  }
  if (notice_window != nullptr) return true;
  WNDCLASSA described;
  memset(&described, 0, sizeof described);
  described.lpfnWndProc = notice_proc;
  described.hInstance = GetModuleHandleA(nullptr);
  described.lpszClassName = kNoticeClass;
  if (RegisterClassA(&described) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    notify_engine = nullptr;
    return false;
  }
  notice_window = CreateWindowExA(0, kNoticeClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
  if (notice_window == nullptr) notify_engine = nullptr;
  return notice_window != nullptr;
}

bool socket_sys_select(QBSocketHandle socket, bool input, bool output) {
  if (notice_window == nullptr) return false;
  long events = FD_CLOSE;
  if (input) events |= FD_READ | FD_OOB | FD_ACCEPT;
  if (output) events |= FD_WRITE | FD_CONNECT;
  // The system posts at once what has already happened of the newly selected events
  // (data waiting, a connection waiting, room to send).
  if (WSAAsyncSelect(as_socket(socket), notice_window, kNoticeMessage, events) != 0) {
    fail();
    return false;
  }
  return true;
}

uint32_t socket_sys_pending(QBSocketHandle socket) {
  u_long count = 0;
  if (ioctlsocket(as_socket(socket), FIONREAD, &count) != 0) return 0;
  return static_cast<uint32_t>(count);
}

int64_t socket_sys_recv(QBSocketHandle socket, char* buffer, size_t size) {
  return transfer_result(recv(as_socket(socket), buffer, clamp_size(size), 0));
}

int64_t socket_sys_recvfrom(QBSocketHandle socket, char* buffer, size_t size, uint32_t& address,
                            uint16_t& port) {
  sockaddr_in from{};
  int length = sizeof from;
  int n = recvfrom(as_socket(socket), buffer, clamp_size(size), 0, reinterpret_cast<sockaddr*>(&from), &length);
  // A datagram longer than the buffer is cut to it, as on other systems.
  if (n == SOCKET_ERROR && WSAGetLastError() == WSAEMSGSIZE) n = clamp_size(size);
  address = from.sin_addr.s_addr;
  port = ntohs(from.sin_port);
  return transfer_result(n);
}

int64_t socket_sys_send(QBSocketHandle socket, const char* data, size_t size) {
  return transfer_result(send(as_socket(socket), data, clamp_size(size), 0));
}

int64_t socket_sys_sendto(QBSocketHandle socket, const char* data, size_t size, uint32_t address,
                          uint16_t port) {
  const sockaddr_in to = make_address(address, port);
  return transfer_result(
      sendto(as_socket(socket), data, clamp_size(size), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to));
}

bool socket_sys_local_address(QBSocketHandle socket, uint32_t& address) {
  sockaddr_in at{};
  int size = sizeof at;
  if (getsockname(as_socket(socket), reinterpret_cast<sockaddr*>(&at), &size) != 0) return false;
  address = at.sin_addr.s_addr;
  return true;
}

bool socket_sys_peer_address(QBSocketHandle socket, uint32_t& address) {
  sockaddr_in at{};
  int size = sizeof at;
  if (getpeername(as_socket(socket), reinterpret_cast<sockaddr*>(&at), &size) != 0) return false;
  address = at.sin_addr.s_addr;
  return true;
}

bool socket_sys_local_port(QBSocketHandle socket, uint16_t& port) {
  sockaddr_in at{};
  int size = sizeof at;
  if (getsockname(as_socket(socket), reinterpret_cast<sockaddr*>(&at), &size) != 0) return false;
  port = ntohs(at.sin_port);
  return true;
}

int socket_sys_wait(QBSocketWatch* watches, size_t count, double seconds, int descriptor) {
  // Only sockets can be waited on here; the descriptor of a terminal is not one.
  (void)descriptor;
  const double wait = seconds > 0 ? seconds : 0.0;
  if (count == 0) {
    // select refuses empty sets: the wait is a sleep.
    const double ms = std::ceil(wait * 1000.0);
    Sleep(ms > 4000000000.0 ? 4000000000UL : static_cast<DWORD>(ms));
    return 0;
  }
  // WinSock's sets are a count and an array that select reads up to the count: sets
  // sized for the whole table serve every socket, however many (FD_SETSIZE is 64).
  const size_t set_bytes = offsetof(fd_set, fd_array) + count * sizeof(SOCKET);
  if (count > UINT32_MAX / 4 || set_bytes > SIZE_MAX / 3) return -1;
  char* memory = static_cast<char*>(engine_malloc(3 * set_bytes));
  if (memory == nullptr) return -1;
  fd_set& reads = *reinterpret_cast<fd_set*>(memory);
  fd_set& writes = *reinterpret_cast<fd_set*>(memory + set_bytes);
  fd_set& errors = *reinterpret_cast<fd_set*>(memory + 2 * set_bytes);
  // The arrays are written through pointers of their own: past 64 entries they lie
  // beyond the declared array.
  const auto array_of = [&](size_t set) {
    return reinterpret_cast<SOCKET*>(memory + set * set_bytes + offsetof(fd_set, fd_array));
  };
  SOCKET* read_array = array_of(0);
  SOCKET* write_array = array_of(1);
  SOCKET* error_array = array_of(2);
  u_int read_count = 0;
  u_int write_count = 0;
  for (size_t i = 0; i < count; ++i) {
    const SOCKET s = as_socket(watches[i].socket);
    if (watches[i].read) read_array[read_count++] = s;
    if (watches[i].write) write_array[write_count++] = s;
    error_array[i] = s;
  }
  reads.fd_count = read_count;
  writes.fd_count = write_count;
  errors.fd_count = static_cast<u_int>(count);
  timeval timeout{};
  const double whole = std::floor(wait);
  timeout.tv_sec = whole > 2000000000.0 ? 2000000000L : static_cast<long>(whole);
  timeout.tv_usec = static_cast<long>((wait - whole) * 1000000.0);
  const int n = select(0, &reads, &writes, &errors, &timeout);
  if (n == SOCKET_ERROR) {
    fail();
    engine_delete(memory);
    return -1;
  }
  int ready = 0;
  for (size_t i = 0; i < count; ++i) {
    const SOCKET s = as_socket(watches[i].socket);
    watches[i].readable = FD_ISSET(s, &reads) != 0;
    watches[i].writable = FD_ISSET(s, &writes) != 0;
    watches[i].failed = FD_ISSET(s, &errors) != 0;
    watches[i].error = 0;
    if (watches[i].failed) {
      int pending = 0;
      int size = sizeof pending;
      if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&pending), &size) == 0) {
        watches[i].error = pending;
      }
    }
    if (watches[i].readable || watches[i].writable || watches[i].failed) ++ready;
  }
  engine_delete(memory);
  return ready;
}

size_t socket_sys_resolve(const char* name, uint32_t* addresses, size_t capacity) {
  if (name == nullptr || *name == '\0' || !socket_sys_startup()) return 0;
  const hostent* host = gethostbyname(name);
  if (host == nullptr || host->h_addrtype != AF_INET || host->h_length != 4) return 0;
  size_t n = 0;
  for (char** at = host->h_addr_list; at != nullptr && *at != nullptr && n < capacity; ++at) {
    uint32_t address = 0;
    memcpy(&address, *at, sizeof address);
    addresses[n++] = address;
  }
  return n;
}

bool socket_sys_parse_address(const char* text, uint32_t& address) {
  if (text == nullptr || *text == '\0') return false;
  const unsigned long parsed = inet_addr(text);
  // inet_addr's failure value is also the broadcast address.
  if (parsed == INADDR_NONE && strcmp(text, "255.255.255.255") != 0) return false;
  address = static_cast<uint32_t>(parsed);
  return true;
}

void socket_sys_format_address(uint32_t address, char* out, size_t size) {
  if (size == 0) return;
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&address);
  char text[16];
  int n = 0;
  for (int i = 0; i < 4; ++i) {
    unsigned v = b[i];
    if (i > 0) text[n++] = '.';
    if (v >= 100) text[n++] = static_cast<char>('0' + v / 100);
    if (v >= 10) text[n++] = static_cast<char>('0' + v / 10 % 10);
    text[n++] = static_cast<char>('0' + v % 10);
  }
  text[n] = '\0';
  const size_t copy = static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size - 1;
  memcpy(out, text, copy);
  out[copy] = '\0';
}

bool socket_sys_address_to_name(uint32_t address, char* out, size_t size) {
  if (size == 0 || !socket_sys_startup()) return false;
  const hostent* host = gethostbyaddr(reinterpret_cast<const char*>(&address), sizeof address, AF_INET);
  if (host == nullptr || host->h_name == nullptr) return false;
  const size_t n = strlen(host->h_name);
  const size_t copy = n < size ? n : size - 1;
  memcpy(out, host->h_name, copy);
  out[copy] = '\0';
  return true;
}

bool socket_sys_host_name(char* out, size_t size) {
  if (size == 0 || !socket_sys_startup()) return false;
  const int length = size > 0x7fffffff ? 0x7fffffff : static_cast<int>(size);
  if (gethostname(out, length) != 0) return false;
  out[size - 1] = '\0';
  return true;
}
