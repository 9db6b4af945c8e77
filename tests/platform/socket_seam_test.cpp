// The socket seam over the loopback interface.
#include "platform/socket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/stream.h"

namespace {

uint32_t loopback() {
  uint32_t address = 0;
  // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
  EXPECT_TRUE(socket_sys_parse_address("127.0.0.1", address));
  return address;
}

// Waits (at most about 5 s) until the socket is ready for the asked direction.
bool wait_ready(QBSocketHandle socket, bool write) {
  // Fifty waits of 0.1 s. The watch is built anew each time, so no flag is carried over from the
  // round before.
  for (int i = 0; i < 50; ++i) {
    QBSocketWatch watch;
    watch.socket = socket;
    watch.read = !write;
    watch.write = write;
    if (socket_sys_wait(&watch, 1, 0.1, -1) > 0 && (write ? watch.writable : watch.readable)) return true;
  }
  return false;
}

// A listener at a port of the system's choice with its port.
struct Listener {
  // A constructor can't use ASSERT, so the outcome goes into ok, which a test checks before it
  // uses the port. Asking for port 0 lets the system choose one, and socket_sys_local_port then
  // tells which.
  explicit Listener(bool datagram) {
    handle = socket_sys_create(datagram);
    ok = handle != 0 && socket_sys_listen(handle, 0, datagram) && socket_sys_local_port(handle, port);
  }
  // The listener owns its handle, so tests don't close it themselves; a copy would close it a
  // second time.
  ~Listener() { socket_sys_close(handle); }
  QBSocketHandle handle = 0;
  uint16_t port = 0;
  bool ok = false;
};

// A stream client connected to the listener and the connection the listener accepted
// for it, with the peer's address the accept gave.
struct Connection {
  // The listener turns readable when a connection is waiting, so the accept comes after that wait.
  // If a step fails, accepted stays 0, which the tests check. There is no destructor: the test
  // closes both ends.
  explicit Connection(const Listener& server) {
    client = socket_sys_create(false);
    if (client == 0 || !socket_sys_connect(client, loopback(), server.port) || !wait_ready(server.handle, false)) {
      return;
    }
    accepted = socket_sys_accept(server.handle, peer);
  }
  QBSocketHandle client = 0;
  QBSocketHandle accepted = 0;
  uint32_t peer = 0;
};

}  // namespace

TEST(SocketSeam, StreamConnectsSendsAndSeesThePeerClose) {
  ASSERT_TRUE(socket_sys_startup());
  Listener server(false);
  ASSERT_TRUE(server.ok);
  const Connection connection(server);
  const QBSocketHandle client = connection.client;
  const QBSocketHandle accepted = connection.accepted;
  ASSERT_NE(accepted, 0);
  EXPECT_EQ(connection.peer, loopback());
  ASSERT_TRUE(wait_ready(client, true));
  EXPECT_EQ(socket_sys_send(client, "hello", 5), 5);
  ASSERT_TRUE(wait_ready(accepted, false));
  EXPECT_EQ(socket_sys_pending(accepted), 5u);
  char got[16];
  ASSERT_EQ(socket_sys_recv(accepted, got, sizeof got), 5);
  EXPECT_EQ(std::string(got, 5), "hello");
  // An empty queue on an open connection gives the would-block code. It must differ from 0, which
  // further down means that the peer has closed.
  EXPECT_EQ(socket_sys_recv(accepted, got, sizeof got), QB_SOCKET_WOULD_BLOCK);
  uint32_t address = 0;
  EXPECT_TRUE(socket_sys_peer_address(accepted, address));
  EXPECT_EQ(address, loopback());
  socket_sys_close(client);
  ASSERT_TRUE(wait_ready(accepted, false));
  EXPECT_EQ(socket_sys_recv(accepted, got, sizeof got), 0);
  socket_sys_close(accepted);
}

// A child that the engine starts gets no copy of the engine's sockets: closing the
// client's end reaches the peer while the child still runs.
TEST(SocketSeam, AChildKeepsNoSocketOpen) {
  ASSERT_TRUE(socket_sys_startup());
  Listener server(false);
  ASSERT_TRUE(server.ok);
  const Connection connection(server);
  const QBSocketHandle client = connection.client;
  const QBSocketHandle accepted = connection.accepted;
  ASSERT_NE(accepted, 0);
  // The test program plays a child that copies its input until that ends.
  const std::string self = ::testing::internal::GetArgvs()[0];
  QBStream* read = nullptr;
  QBStream* write = nullptr;
  uint32_t pid = 0;
  intptr_t handle = 0;
  // Started after the connection is made, since a child can only inherit sockets that are already
  // open.
  ASSERT_TRUE(os_start_process(self.c_str(), "--child-cat", true, true, read, write, pid, handle));
  socket_sys_close(client);
  char got[16];
  // If the child held a copy of the client's socket, the connection would stay open and this wait
  // would run out.
  EXPECT_TRUE(wait_ready(accepted, false));
  EXPECT_EQ(socket_sys_recv(accepted, got, sizeof got), 0);
  socket_sys_close(accepted);
  int32_t code = 0;
  // The child's input is still open, so it must be running; the close seen above therefore did not
  // come from its exit.
  EXPECT_FALSE(os_process_ended(pid, handle, code));
  os_close_file(write);
  os_close_file(read);
  os_kill_process(pid, handle, 9);
  // Reaped after the kill, so that no ended child is left waiting for its parent.
  os_reap_process(pid, handle);
}

TEST(SocketSeam, DatagramsCarryTheirSender) {
  ASSERT_TRUE(socket_sys_startup());
  Listener server(true);
  ASSERT_TRUE(server.ok);
  const QBSocketHandle client = socket_sys_create(true);
  ASSERT_NE(client, 0);
  ASSERT_EQ(socket_sys_sendto(client, "ping", 4, loopback(), server.port), 4);
  ASSERT_TRUE(wait_ready(server.handle, false));
  char got[16];
  uint32_t from = 0;
  uint16_t port = 0;
  ASSERT_EQ(socket_sys_recvfrom(server.handle, got, sizeof got, from, port), 4);
  EXPECT_EQ(std::string(got, 4), "ping");
  EXPECT_EQ(from, loopback());
  // The client was never bound to a port; the system gave it one at its first send.
  EXPECT_NE(port, 0);
  socket_sys_close(client);
}

TEST(SocketSeam, AcceptWithoutAConnectionTakesNothing) {
  Listener server(false);
  ASSERT_TRUE(server.ok);
  uint32_t peer = 0;
  // With nobody connecting the call returns 0 at once and does not wait.
  EXPECT_EQ(socket_sys_accept(server.handle, peer), 0);
}

TEST(SocketSeam, DottedAddresses) {
  struct Case {
    const char* text;
    bool valid;
    const char* formatted;
  };
  // Only dotted numbers are parsed: 300 doesn't fit a byte, and a name such as "localhost" is left
  // to socket_sys_resolve.
  const Case cases[] = {
      {"127.0.0.1", true, "127.0.0.1"}, {"10.200.3.45", true, "10.200.3.45"}, {"0.0.0.0", true, "0.0.0.0"},
      {"255.255.255.255", true, "255.255.255.255"}, {"300.1.1.1", false, ""},  {"localhost", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    uint32_t address = 0;
    EXPECT_EQ(socket_sys_parse_address(c.text, address), c.valid) << c.text;
    if (!c.valid) continue;
    // Room for the longest address, 15 characters, and its terminator.
    char out[16];
    socket_sys_format_address(address, out, sizeof out);
    EXPECT_STREQ(out, c.formatted);
  }
}

TEST(SocketSeam, LocalhostResolvesToTheLoopback) {
  ASSERT_TRUE(socket_sys_startup());
  uint32_t addresses[8];
  const size_t n = socket_sys_resolve("localhost", addresses, 8);
  ASSERT_GE(n, 1u);
  bool loop = false;
  for (size_t i = 0; i < n; ++i) loop = loop || (addresses[i] & 0xff) == 127;
  EXPECT_TRUE(loop);
  EXPECT_EQ(socket_sys_resolve("", addresses, 8), 0u);
  // The ending .invalid is reserved and never names a real host.
  EXPECT_EQ(socket_sys_resolve("no-such-host.invalid", addresses, 8), 0u);
}

TEST(SocketSeam, HostNameIsReadable) {
  char name[256];
  ASSERT_TRUE(socket_sys_host_name(name, sizeof name));
  EXPECT_GT(strlen(name), 0u);
}

TEST(SocketSeam, AWaitServesManySocketsAndAPortHasOneListener) {
  ASSERT_TRUE(socket_sys_startup());
  // More sockets than a default WinSock set holds; the datagram goes to the last.
  constexpr size_t kCount = 100;
  // Held by pointer because a Listener closes its handle when destroyed, and copies made as the
  // vector grows would close handles still in use.
  std::vector<std::unique_ptr<Listener>> listeners;
  std::vector<QBSocketWatch> watches(kCount);
  for (size_t i = 0; i < kCount; ++i) {
    listeners.push_back(std::make_unique<Listener>(true));
    ASSERT_TRUE(listeners.back()->ok) << i;
    watches[i].socket = listeners.back()->handle;
    watches[i].read = true;
  }
  const QBSocketHandle sender = socket_sys_create(true);
  ASSERT_NE(sender, 0);
  EXPECT_EQ(socket_sys_sendto(sender, "x", 1, loopback(), listeners.back()->port), 1);
  int ready = 0;
  // Stops at the first wait that finds something. Exactly one socket may be ready, and it must be
  // the last one, so the flags have to land on the right watches.
  for (int i = 0; i < 50 && ready == 0; ++i) ready = socket_sys_wait(watches.data(), kCount, 0.1, -1);
  EXPECT_EQ(ready, 1);
  EXPECT_TRUE(watches.back().readable);
  EXPECT_FALSE(watches.front().readable);
  socket_sys_close(sender);

  Listener first(false);
  ASSERT_TRUE(first.ok);
  const QBSocketHandle second = socket_sys_create(false);
  ASSERT_NE(second, 0);
  // The first listener still holds the port, so the second must be refused and not share it.
  EXPECT_FALSE(socket_sys_listen(second, first.port, false));
  socket_sys_close(second);
}
