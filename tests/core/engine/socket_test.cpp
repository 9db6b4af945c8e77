// The engine's sockets over the loopback interface: a listener and a client in the
// same process, driven through the waits' poll, and on Windows also with a screen
// open, when the sockets' readiness comes as window messages.
#include "core/engine/socket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/engine/event_wait.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/engine/sockettable.h"
#include "core/script/globals.h"
#include "core/script/parameter.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#ifdef _WIN32
#include "platform/win32/display/win32_display.h"
#endif

namespace {

// Records every message as "name:first|second|...".
struct Recorder : QBPendingTarget {
  void pendingDue(const char* name, QBParameter* params, const char*) override {
    std::string line = name;
    for (QBParameter* p = params; p != nullptr; p = p->next) {
      line += p == params ? ":" : "|";
      line.append(p->text.sptr != nullptr ? p->text.sptr : "", p->text.length);
    }
    log.push_back(line);
  }
  bool appendLongId(QBExecPoint&) const override { return true; }
  bool has(const std::string& line) const {
    for (const std::string& l : log) {
      if (l == line) return true;
    }
    return false;
  }
  bool hasPrefix(const std::string& prefix) const {
    for (const std::string& l : log) {
      if (l.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
  }
  std::vector<std::string> log;
};

std::string text_of(QBVariable& v) {
  QBExecPoint ep;
  v.fetch(ep, false);
  const QBString t = ep.getString();
  return std::string(t.sptr != nullptr ? t.sptr : "", t.length);
}

// How the sockets' readiness reaches the engine.
enum class Served { polled, noticed };

class SocketTest : public ::testing::TestWithParam<Served> {
 protected:
  void SetUp() override {
    QBresult = &result_;
#ifdef _WIN32
    if (GetParam() == Served::noticed) {
      ASSERT_TRUE(screen_.open());
      ASSERT_TRUE(socket_notices_on());
    }
#endif
  }
  void TearDown() override {
    io_close_all_sockets();
#ifdef _WIN32
    if (GetParam() == Served::noticed) screen_.close(true);
#endif
    QBpending.clear();
    QBresult = nullptr;
  }

  // Runs the sockets' handlers for a while without delivering the queue; true when
  // one of them sent a message.
  bool serve(double seconds) {
    if (QBeventwait == nullptr) return socket_poll(seconds, -1);
    const bool before = socket_poll(0, -1);
    QBeventwait(seconds, false);
    return socket_poll(0, -1) || before;
  }

  // Serves the queue and the sockets until the condition holds (at most about 5 s).
  bool pump(const std::function<bool()>& done) {
    for (int i = 0; i < 250 && !done(); ++i) QBpending.wait(0.02, true, true);
    return done();
  }
  // Serves them a little while.
  void drain() {
    for (int i = 0; i < 5; ++i) QBpending.wait(0.02, true, true);
  }
  std::string result() { return text_of(result_); }

  // A stream listener at a port of the system's choice; its port into port_.
  QBSocket* listen(const char* message, bool datagram = false) {
    QBSocket* s = socket_accept(0, &server_, message, datagram);
    if (s == nullptr || !socket_sys_local_port(s->handle, port_) || !io_add_socket(s)) return nullptr;
    return s;
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  QBSocket* open(const std::string& name, const char* message, bool datagram = false) {
    QBSocket* s = socket_open(name.c_str(), datagram, &client_, message);
    if (s == nullptr || !io_add_socket(s)) return nullptr;
    return s;
  }
  // A connected pair: the client's socket and the accepted one.
  bool connectPair(QBSocket*& client, QBSocket*& accepted) {
    if (listen("newConnection") == nullptr) return false;
    client = open(address(), "connected");
    if (client == nullptr || !pump([&] { return client_.has("connected:" + address()) && QBnsockets == 3; })) {
      return false;
    }
    accepted = QBsockets[2];
    return true;
  }

  QBVariable result_{QBString::fromCString("result")};
#ifdef _WIN32
  QBWin32Display screen_;
#endif
  Recorder server_;
  Recorder client_;
  uint16_t port_ = 0;
};

}  // namespace

TEST_P(SocketTest, AcceptedConnectionIsNamedByPeerAndHandle) {
  QBSocket* client = nullptr;
  QBSocket* accepted = nullptr;
  ASSERT_TRUE(connectPair(client, accepted));
  const std::string name = "127.0.0.1|" + std::to_string(accepted->handle);
  EXPECT_EQ(accepted->name.get(), name);
  EXPECT_TRUE(server_.has("newConnection:" + name + "|0"));
  EXPECT_EQ(io_find_socket(name.c_str()), accepted);
  // Any name whose number after "|" is the handle finds it too.
  EXPECT_EQ(io_find_socket(("elsewhere|" + std::to_string(accepted->handle)).c_str()), accepted);
  EXPECT_EQ(io_find_socket(address().c_str()), client);
  EXPECT_EQ(io_find_socket("elsewhere|x"), nullptr);
  EXPECT_EQ(io_find_socket("nothing"), nullptr);
}

TEST_P(SocketTest, ReadUntilLineFeedWaitsForTheWholeLine) {
  QBSocket* client = nullptr;
  QBSocket* accepted = nullptr;
  ASSERT_TRUE(connectPair(client, accepted));
  QBExecPoint value;
  const QBString lf("\n", 1);
  socket_read(accepted, value, &server_, 0, &lf, "gotLine");
  socket_write("ab"_qb, client, &client_, nullptr, nullptr);
  EXPECT_EQ(result(), "");
  pump([&] { return accepted->held == 2; });
  EXPECT_FALSE(server_.hasPrefix("gotLine"));
  socket_write("c\r\nd"_qb, client, &client_, nullptr, nullptr);
  const std::string line = std::string("gotLine:") + accepted->name.get() + "|abc\r\n";
  ASSERT_TRUE(pump([&] { return server_.has(line); }));
  EXPECT_EQ(accepted->held, 1u);
  EXPECT_EQ(accepted->reads, nullptr);
}

TEST_P(SocketTest, WaitingReadsByCountAndUntilText) {
  QBSocket* client = nullptr;
  QBSocket* accepted = nullptr;
  ASSERT_TRUE(connectPair(client, accepted));
  socket_write("one|two|three"_qb, client, &client_, nullptr, nullptr);
  QBExecPoint value;
  socket_read(accepted, value, &server_, 4, nullptr, nullptr);
  EXPECT_EQ(std::string(value.getString().sptr, value.getString().length), "one|");
  const QBString bar("|", 1);
  socket_read(accepted, value, &server_, 0, &bar, nullptr);
  EXPECT_EQ(std::string(value.getString().sptr, value.getString().length), "two|");
  EXPECT_EQ(result(), "");
}

TEST_P(SocketTest, WaitingReadOfAPeerThatClosesGivesWhatCameAndEof) {
  QBSocket* client = nullptr;
  QBSocket* accepted = nullptr;
  ASSERT_TRUE(connectPair(client, accepted));
  socket_write("12345"_qb, client, &client_, nullptr, nullptr);
  socket_close(client);
  QBExecPoint value;
  const QBString lf("\n", 1);
  socket_read(accepted, value, &server_, 0, &lf, nullptr);
  EXPECT_EQ(std::string(value.getString().sptr, value.getString().length), "12345");
  EXPECT_EQ(result(), "eof");
  // The waiting read took the close: no message for it.
  drain();
  EXPECT_FALSE(server_.hasPrefix("socketClosed"));
}

TEST_P(SocketTest, PeerCloseIsReported) {
  QBSocket* client = nullptr;
  QBSocket* accepted = nullptr;
  ASSERT_TRUE(connectPair(client, accepted));
  const std::string name = accepted->name.get();
  socket_close(client);
  ASSERT_TRUE(pump([&] { return server_.has("socketClosed:" + name); }));
  // Closed and idle: the next round takes both out of the table.
  io_check_socket_timeouts(QBpending.now());
  EXPECT_EQ(QBnsockets, 1);
}

TEST_P(SocketTest, ClosingWithAQueuedWriteSendsItFirstAndSaysNothing) {
  ASSERT_NE(listen("newConnection"), nullptr);
  QBSocket* client = open(address(), nullptr);
  ASSERT_NE(client, nullptr);
  // Not connected yet: the write waits in the queue.
  socket_write("bye"_qb, client, &client_, "written", nullptr);
  socket_close(client);
  EXPECT_TRUE(client->closePending);
  // The client leaves the table once closed; the accepted socket holds the bytes.
  // The write's message may come in a later round than the bytes reach the peer.
  QBSocket* accepted = nullptr;
  ASSERT_TRUE(pump([&] {
    for (uint16_t i = 0; i < QBnsockets; ++i) {
      if (QBsockets[i]->name.get()[0] == '1' && strchr(QBsockets[i]->name.get(), '|') != nullptr && QBsockets[i]->held == 3) {
        accepted = QBsockets[i];
      }
    }
    return accepted != nullptr && accepted->handle == 0 && client_.has("written:" + address());
  }));
  EXPECT_EQ(std::string(accepted->buffer.get(), 3), "bye");
  drain();
  EXPECT_FALSE(client_.hasPrefix("socketClosed"));
  EXPECT_EQ(io_find_socket(address().c_str()), nullptr);
}

TEST_P(SocketTest, ReadTimeoutsPostSocketTimeoutAndMoveTheDeadline) {
  QBSocket* client = nullptr;
  QBSocket* accepted = nullptr;
  ASSERT_TRUE(connectPair(client, accepted));
  QBsockettimeout = 0.05;
  QBExecPoint value;
  socket_read(accepted, value, &server_, 10, nullptr, "gotData");
  const std::string timeout = std::string("socketTimeout:") + accepted->name.get();
  ASSERT_TRUE(pump([&] { return server_.has(timeout); }));
  EXPECT_GT(accepted->reads->deadline, QBpending.now() - 0.05);
  // A waiting read reports its own time-out.
  server_.log.clear();
  socket_read(client, value, &client_, 10, nullptr, nullptr);
  EXPECT_EQ(result(), "timeout");
  EXPECT_FALSE(client_.hasPrefix("socketTimeout"));
}

TEST_P(SocketTest, DatagramsReachTheListenersMessage) {
  QBSocket* listener = listen("gotDatagram", true);
  ASSERT_NE(listener, nullptr);
  QBSocket* client = open(address(), "ready", true);
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(pump([&] { return client_.has("ready:" + address()); }));
  socket_write("ping"_qb, client, &client_, "sent", nullptr);
  EXPECT_TRUE(pump([&] { return client_.has("sent:" + address()); }));
  const std::string tail = "|ping|0";
  ASSERT_TRUE(pump([&] {
    for (const std::string& l : server_.log) {
      if (l.compare(0, 22, "gotDatagram:127.0.0.1|") == 0 && l.size() > tail.size() &&
          l.compare(l.size() - tail.size(), tail.size(), tail) == 0) {
        return true;
      }
    }
    return false;
  }));
}

TEST_P(SocketTest, BadNamesGiveTheirResults) {
  struct Case {
    const char* name;
    const char* result;
  };
  const Case cases[] = {
      {"no-such-host.invalid", "can't find host"},
      {"no-such-host.invalid:www", "can't find host"},
      {"127.0.0.1:nosuchservice", "not a valid port"},
      {"127.0.0.1:99999", "not a valid port"},
      {"127.0.0.1:", "not a valid port"},
      {":80", "can't find host"},
      {"", "can't find host"},
  };
  for (const Case& c : cases) {
    result_.setString(QBString());
    EXPECT_EQ(socket_open(c.name, false, &client_, nullptr), nullptr) << c.name;
    EXPECT_EQ(result(), c.result) << c.name;
  }
  const std::string long_host(300, 'a');
  EXPECT_EQ(socket_open(long_host.c_str(), false, &client_, nullptr), nullptr);
  EXPECT_EQ(result(), "can't find host");
}

TEST_P(SocketTest, ServiceNamesAndPortsOpenTheirPort) {
  struct Case {
    const char* service;
    bool found;
    uint16_t port;
  };
  // The first entry of a name wins (echo is also listed at 4).
  const Case cases[] = {{"www", true, 80},  {"http", true, 80},  {"echo", true, 7},
                        {"swat", true, 901}, {"WWW", false, 0}, {"gopherx", false, 0}};
  for (const Case& c : cases) {
    uint16_t port = 0;
    EXPECT_EQ(socket_service_port(c.service, port), c.found) << c.service;
    if (c.found) {
      EXPECT_EQ(port, c.port) << c.service;
    }
  }
  // A host alone and a host with its port both reach the listener.
  ASSERT_NE(listen("newConnection"), nullptr);
  QBSocket* client = open("localhost:" + std::to_string(port_) + "|first", "connected");
  ASSERT_NE(client, nullptr);
  EXPECT_TRUE(pump([&] { return client_.has("connected:localhost:" + std::to_string(port_) + "|first"); }));
}

TEST_P(SocketTest, HostNameLookups) {
  QBExecPoint value;
  socket_host_name(value);
  EXPECT_GT(value.getString().length, 0u);

  value.copyString("localhost:80|x", 14);
  socket_name_to_address(value);
  EXPECT_EQ(result(), "");
  EXPECT_NE(std::string(value.getString().sptr, value.getString().length).find("127."), std::string::npos);

  const char* bad[] = {"no-such-host.invalid", "", "|"};
  for (const char* name : bad) {
    result_.setString(QBString());
    value.copyString(name, static_cast<uint32_t>(strlen(name)));
    socket_name_to_address(value);
    EXPECT_EQ(result(), "invalid host address") << name;
    EXPECT_EQ(value.getString().length, 0u);
  }
  const char* not_addresses[] = {"not an address", "300.1.2.3", ""};
  for (const char* text : not_addresses) {
    result_.setString(QBString());
    value.copyString(text, static_cast<uint32_t>(strlen(text)));
    socket_address_to_name(value);
    EXPECT_EQ(result(), "invalid host address") << text;
    EXPECT_EQ(value.getString().length, 0u);
  }
}

TEST_P(SocketTest, AnObjectsSocketsGoWithIt) {
  QBSocket* client = nullptr;
  QBSocket* accepted = nullptr;
  ASSERT_TRUE(connectPair(client, accepted));
  io_close_object_sockets(&server_);
  ASSERT_EQ(QBnsockets, 1);
  EXPECT_EQ(QBsockets[0], client);
}

TEST_P(SocketTest, ListeningTwiceAtOnePortFails) {
  QBSocket* first = listen("newConnection");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(socket_accept(port_, &server_, "again", false), nullptr);
  EXPECT_EQ(result().compare(0, 6, "Error "), 0) << result();
}

// A peer that sends without end fills the socket's buffer to its limit and then
// waits: the engine reads no more until the script reads. A read that asks for more
// than the limit still gets it all.
TEST_P(SocketTest, AFloodingPeerIsHeldAtTheLimit) {
  ASSERT_NE(listen("newConnection"), nullptr);
  const QBSocketHandle peer = socket_sys_create(false);
  ASSERT_NE(peer, 0);
  uint32_t loopback = 0;
  ASSERT_TRUE(socket_sys_parse_address("127.0.0.1", loopback));
  ASSERT_TRUE(socket_sys_connect(peer, loopback, port_));
  ASSERT_TRUE(pump([&] { return QBnsockets == 2; }));
  QBSocket* accepted = QBsockets[1];
  const std::string chunk(65536, 'x');
  // Sends while the system takes bytes, serving the engine in between; the number of
  // rounds in which the peer had to wait.
  size_t sent = 0;
  const auto flood = [&](size_t most) {
    int stalled = 0;
    for (int round = 0; round < 4000 && stalled < 40 && sent < most; ++round) {
      const int64_t n = socket_sys_send(peer, chunk.data(), chunk.size());
      if (n > 0) {
        sent += static_cast<size_t>(n);
        stalled = 0;
      } else {
        ++stalled;
      }
      serve(0.002);
    }
  };
  flood(QB_SOCKET_HELD_LIMIT * 8);
  EXPECT_EQ(accepted->held, QB_SOCKET_HELD_LIMIT);
  EXPECT_GT(sent, QB_SOCKET_HELD_LIMIT);
  EXPECT_LT(sent, QB_SOCKET_HELD_LIMIT * 8) << "the peer never had to wait";
  // A read of more than the limit lets the buffer grow to its count.
  const uint32_t count = static_cast<uint32_t>(QB_SOCKET_HELD_LIMIT + (QB_SOCKET_HELD_LIMIT >> 1));
  QBExecPoint value;
  socket_read(accepted, value, &server_, count, nullptr, "gotData");
  flood(count + QB_SOCKET_HELD_LIMIT * 8);
  ASSERT_TRUE(pump([&] { return server_.hasPrefix("gotData:"); }));
  for (const std::string& line : server_.log) {
    if (line.compare(0, 8, "gotData:") == 0) {
      EXPECT_EQ(line.size(), 8 + strlen(accepted->name.get()) + 1 + count);
    }
  }
  EXPECT_LE(accepted->held, QB_SOCKET_HELD_LIMIT);
  socket_sys_close(peer);
}

// Datagrams whose messages wait in the queue are bounded: the oldest go, and each
// message queued after a drop counts the datagrams dropped for it.
TEST_P(SocketTest, QueuedDatagramsDropTheOldest) {
  QBSocket* listener = listen("gotDatagram", true);
  ASSERT_NE(listener, nullptr);
  const QBSocketHandle peer = socket_sys_create(true);
  ASSERT_NE(peer, 0);
  uint32_t loopback = 0;
  ASSERT_TRUE(socket_sys_parse_address("127.0.0.1", loopback));
  ASSERT_TRUE(socket_sys_connect(peer, loopback, port_));
  const int total = static_cast<int>(QB_SOCKET_QUEUED_DATAGRAMS) + 100;
  // In batches the system keeps whole; the poll takes them without delivering.
  for (int sent = 0; sent < total;) {
    for (int i = 0; i < 50 && sent < total; ++i, ++sent) {
      const std::string text = "d" + std::to_string(sent);
      ASSERT_EQ(socket_sys_send(peer, text.data(), text.size()), static_cast<int64_t>(text.size()));
    }
    for (int idle = 0; idle < 3;) idle = serve(0.01) ? 0 : idle + 1;
  }
  EXPECT_EQ(QBpending.count(), QB_SOCKET_QUEUED_DATAGRAMS);
  drain();
  ASSERT_EQ(server_.log.size(), QB_SOCKET_QUEUED_DATAGRAMS);
  int dropped = 0;
  for (size_t i = 0; i < server_.log.size(); ++i) {
    const std::string& line = server_.log[i];
    const std::string datagram = "|d" + std::to_string(100 + i) + "|" + listener->name.get();
    const size_t at = line.find(datagram);
    ASSERT_NE(at, std::string::npos) << line;
    const std::string tail = line.substr(at + datagram.size());
    if (!tail.empty()) dropped += std::stoi(tail.substr(1));
  }
  EXPECT_EQ(dropped, 100);
  socket_sys_close(peer);
}

// However many events come after it, a socket that closed is reported closed once.
TEST_P(SocketTest, AClosedSocketIsReportedClosedOnce) {
  QBSocket* client = nullptr;
  QBSocket* accepted = nullptr;
  ASSERT_TRUE(connectPair(client, accepted));
  const std::string name = accepted->name.get();
  QBExecPoint value;
  socket_read(accepted, value, &server_, 0, nullptr, "gotData");
  socket_write("last"_qb, client, &client_, nullptr, nullptr);
  socket_close(client);
  ASSERT_TRUE(pump([&] { return server_.has("socketClosed:" + name); }));
  EXPECT_TRUE(server_.has("gotData:" + name + "|last"));
  // More traffic on another connection, and reads asked of the closed socket.
  QBSocket* other = open(address() + "|second", "connected");
  ASSERT_NE(other, nullptr);
  for (int i = 0; i < 5; ++i) {
    // Once its reads are done the closed socket leaves the table and is freed: its
    // name, and even its address, may then be a new connection's, but only the
    // closed one has no handle.
    bool listed = false;
    for (uint16_t k = 0; k < QBnsockets; ++k) listed = listed || (QBsockets[k] == accepted && accepted->handle == 0);
    if (listed) socket_read(accepted, value, &server_, 0, nullptr, "gotMore");
    socket_write("more"_qb, other, &client_, "wrote", nullptr);
    drain();
  }
  size_t closed = 0;
  for (const std::string& line : server_.log) closed += line == "socketClosed:" + name ? 1 : 0;
  EXPECT_EQ(closed, 1u);
  EXPECT_FALSE(server_.hasPrefix("gotMore"));
}

// More sockets than a WinSock set holds are all served, none left out.
TEST_P(SocketTest, ManySocketsAreServedAtOnce) {
  constexpr int kClients = 70;
  ASSERT_NE(listen("newConnection"), nullptr);
  std::vector<QBSocket*> clients;
  // A few at a time: the listener's backlog holds five waiting connections.
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(open(address() + "|" + std::to_string(i), nullptr));
    ASSERT_NE(clients.back(), nullptr) << i;
    if (i % 4 == 3 || i == kClients - 1) {
      ASSERT_TRUE(pump([&] { return QBnsockets == 1 + 2 * (i + 1); })) << i;
    }
  }
  const QBString lf("\n", 1);
  QBExecPoint value;
  for (uint16_t i = 1; i < QBnsockets; ++i) {
    if (QBsockets[i]->connected && strchr(QBsockets[i]->name.get(), ':') == nullptr) {
      socket_read(QBsockets[i], value, &server_, 0, &lf, "gotLine");
    }
  }
  for (int i = 0; i < kClients; ++i) {
    const std::string line = "line " + std::to_string(i) + "\n";
    socket_write(QBString(line.data(), static_cast<uint32_t>(line.size())), clients[i], &client_, "sent", nullptr);
  }
  const auto lines = [&] {
    int n = 0;
    for (const std::string& l : server_.log) n += l.compare(0, 8, "gotLine:") == 0 ? 1 : 0;
    return n;
  };
  ASSERT_TRUE(pump([&] { return lines() == kClients; })) << lines();
  for (int i = 0; i < kClients; ++i) {
    const std::string tail = "|line " + std::to_string(i) + "\n";
    bool found = false;
    for (const std::string& l : server_.log) {
      found = found || (l.size() > tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0);
    }
    EXPECT_TRUE(found) << i;
  }
  for (QBSocket* c : clients) socket_close(c);
  const auto closed = [&] {
    int n = 0;
    for (const std::string& l : server_.log) n += l.compare(0, 13, "socketClosed:") == 0 ? 1 : 0;
    return n;
  };
  EXPECT_TRUE(pump([&] { return closed() == kClients; })) << closed();
}

// A peer that sends more than the buffer holds and closes: the engine holds the
// limit, and the rest and the close come once the script reads.
TEST_P(SocketTest, APeerThatClosesPastTheLimitIsReadToItsEnd) {
  ASSERT_NE(listen("newConnection"), nullptr);
  const QBSocketHandle peer = socket_sys_create(false);
  ASSERT_NE(peer, 0);
  uint32_t loopback = 0;
  ASSERT_TRUE(socket_sys_parse_address("127.0.0.1", loopback));
  ASSERT_TRUE(socket_sys_connect(peer, loopback, port_));
  ASSERT_TRUE(pump([&] { return QBnsockets == 2; }));
  QBSocket* accepted = QBsockets[1];
  const std::string name = accepted->name.get();
  const size_t total = QB_SOCKET_HELD_LIMIT + 65536;
  const std::string chunk(65536, 'y');
  size_t sent = 0;
  for (int round = 0; round < 20000 && sent < total; ++round) {
    const size_t step = total - sent < chunk.size() ? total - sent : chunk.size();
    const int64_t n = socket_sys_send(peer, chunk.data(), step);
    if (n > 0) sent += static_cast<size_t>(n);
    serve(0.002);
  }
  ASSERT_EQ(sent, total);
  socket_sys_close(peer);
  for (int i = 0; i < 20; ++i) serve(0.01);
  EXPECT_EQ(accepted->held, QB_SOCKET_HELD_LIMIT);
  EXPECT_NE(accepted->handle, 0) << "closed with bytes of the peer still to read";
  EXPECT_FALSE(server_.hasPrefix("socketClosed"));
  QBExecPoint value;
  socket_read(accepted, value, &server_, static_cast<uint32_t>(total), nullptr, "gotAll");
  ASSERT_TRUE(pump([&] { return server_.hasPrefix("gotAll:") && server_.hasPrefix("socketClosed:"); }));
  for (const std::string& line : server_.log) {
    if (line.compare(0, 7, "gotAll:") == 0) {
      EXPECT_EQ(line.size(), 7 + name.size() + 1 + total);
    }
  }
  size_t closed = 0;
  for (const std::string& line : server_.log) closed += line == "socketClosed:" + name ? 1 : 0;
  EXPECT_EQ(closed, 1u);
}

// A listener resting after a failed accept takes no connection until its rest is
// over, and then takes the one that waited.
TEST_P(SocketTest, ARestingListenerTakesTheWaitingConnectionAfterItsRest) {
  QBSocket* listener = listen("newConnection");
  ASSERT_NE(listener, nullptr);
  const double rest = 0.3;
  const double start = QBpending.now();
  listener->acceptRest = rest;
  listener->acceptResume = start + rest;
  listener->acceptFailed = true;
  ASSERT_NE(open(address(), "connected"), nullptr);
  for (int i = 0; i < 5; ++i) serve(0.02);
  EXPECT_EQ(QBnsockets, 2);
  ASSERT_TRUE(pump([&] { return QBnsockets == 3; }));
  EXPECT_GE(QBpending.now() - start, rest - 0.01);
  EXPECT_FALSE(listener->acceptFailed);
  EXPECT_EQ(listener->acceptRest, 0);
}

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(Served, SocketTest, ::testing::Values(Served::polled, Served::noticed),
                         [](const ::testing::TestParamInfo<Served>& info) {
                           return info.param == Served::polled ? "Polled" : "Noticed";
                         });
#else
// The poll is the one way here: the system reports no readiness by itself.
INSTANTIATE_TEST_SUITE_P(Served, SocketTest, ::testing::Values(Served::polled),
                         [](const ::testing::TestParamInfo<Served>&) { return "Polled"; });
#endif

TEST(SocketReadCheck, Rules) {
  struct Case {
    const char* buffer;
    uint32_t count;
    const char* until;  // null: a count read
    bool open;
    bool failed;
    bool complete;
    size_t bytes;
    bool eof;
  };
  const Case cases[] = {
      {"abc\ndef", 0, "\n", true, false, true, 4, false},
      {"abc", 0, "\n", true, false, false, 0, false},
      {"abc", 0, "\n", false, true, false, 0, false},   // an error waits
      {"abc", 0, "\n", false, false, true, 3, true},    // closed: what is there
      {"a\r\nb", 0, "\r\n", true, false, true, 3, false},
      {"aab", 0, "ab", true, false, true, 3, false},    // a false start is stepped over
      {"ab", 0, "abc", true, false, false, 0, false},   // longer than the data
      {"abc", 0, "\x04", true, false, false, 0, false},  // to the end of the stream
      {"abc", 0, "\x04", false, false, true, 3, true},
      {"abc", 0, "", true, false, true, 3, false},      // what is there
      {"", 0, "", true, false, true, 0, false},
      {"", 0, "", false, false, true, 0, true},
      {"abcdef", 4, nullptr, true, false, true, 4, false},
      {"ab", 4, nullptr, true, false, false, 0, false},
      {"ab", 4, nullptr, false, false, true, 2, true},
      {"", 0, nullptr, true, false, false, 0, false},   // anything at all
      {"xy", 0, nullptr, true, false, true, 2, false},
      {"xy", 0, nullptr, false, false, true, 2, true},
  };
  for (const Case& c : cases) {
    const QBSocketReadCheck got = socket_read_check(c.buffer, strlen(c.buffer), c.count, c.until,
                                                    c.until != nullptr ? static_cast<uint32_t>(strlen(c.until)) : 0,
                                                    c.open, c.failed);
    SCOPED_TRACE(std::string(c.buffer) + " / " + (c.until != nullptr ? c.until : "count"));
    EXPECT_EQ(got.complete, c.complete);
    EXPECT_EQ(got.bytes, c.bytes);
    EXPECT_EQ(got.eof, c.eof);
  }
}
