// The socket forms of open, close, read and write, and accept, run from compiled
// handlers over the loopback interface; the card's handlers receive the messages.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "commands/files/socket.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/engine/sockettable.h"
#include "core/script/globals.h"
#include "core/script/handlerlist.h"
#include "core/script/nodefactory.h"
#include "core/values/variable.h"
#include "platform/globals.h"
#include "platform/socket.h"
#include "support/script_fixture.h"
#include "support/test_object.h"
#include "support/values.h"

namespace {

QBString str(const char* text) { return QBString::fromCString(text); }

// A port no one listens at now: the system's choice for a listener that is closed
// again.
uint16_t free_port() {
  // Port 0 asks the system for an unused one. If no socket can be made or the listen fails, the
  // port stays 0 and that is what the caller gets.
  const QBSocketHandle probe = socket_sys_create(false);
  uint16_t port = 0;
  if (probe != 0 && socket_sys_listen(probe, 0, false)) socket_sys_local_port(probe, port);
  // The port is read before this close, while the listener still holds it; the close then leaves
  // the number for a script to listen on.
  socket_sys_close(probe);
  return port;
}

// A test calls script() to compile handlers into the card, run() to send it h, and pumpUntil()
// when it waits for messages that arrive after h has returned.
class SocketCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QBparseerrors.clear();
    QBexecerrors.clear();
    // The engine writes the result into this fixture's own variable, so TearDown must unset the
    // pointer before the fixture goes.
    QBresult = &result_;
    port_ = std::to_string(free_port());
  }
  void TearDown() override {
    // Sockets close before the queue is cleared, so anything queued until then is dropped too and
    // cannot reach the next test's card.
    io_close_all_sockets();
    QBpending.clear();
    QBresult = nullptr;
    QBnofiles = false;
    QBparseerrors.clear();
    QBexecerrors.clear();
  }

  // Sets the card's script: handler h runs `body`, with @ standing for the port and
  // the other handlers given; "out" is a global the handlers append to.
  void script(const std::string& body, const std::string& handlers = "") {
    // The global line covers h alone; each handler passed in `handlers` needs its own "global out"
    // to append to it.
    std::string text = "on h\nglobal out\n" + body + "\nend h\n" + handlers;
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + port_.size())) {
      text.replace(at, 1, port_);
    }
    // Kept in a member so that the pointer handed to setScript stays valid until the next script()
    // call.
    script_ = text;
    card_.setScript(script_.c_str());
  }
  // Runs h; "out|result", or "<error ...>" when it failed.
  std::string run() {
    result_.clear(true);
    QBexecerrors.clear();
    const QBMessageStatus status = card_.handleMessage(QB_HANDLER_MESSAGE, str("h"), nullptr, false, false);
    if (status != QBMessageStatus::kHandled) {
      return "<error " + error_text(QBparseerrors) + "|" + error_text(QBexecerrors) + ">";
    }
    return out() + "|" + value_of(&result_);
  }
  std::string out() { return value_of(QBHandlerlist::findGlobal(str("out"))); }
  // Serves the queue and the sockets until "out" holds `text` (at most about 5 s).
  bool pumpUntil(const std::string& text) {
    // The text is looked for before each wait, so one already there costs no time; 250 waits of
    // 0.02 s make the limit.
    for (int i = 0; i < 250 && out().find(text) == std::string::npos; ++i) QBpending.wait(0.02, true, true);
    return out().find(text) != std::string::npos;
  }

  QBVariable result_{str("result")};
  std::string script_;
  std::string port_;
  // Each object takes a pointer to its owner, so the order root, stack, card matters; destruction
  // runs the other way, card first.
  QBTestObject root_{QB_TYPE_CONTROL, "control", nullptr, 100, "root"};
  QBTestObject stack_{QB_TYPE_STACK, "stack", &root_, 1, "s"};
  QBTestObject card_{QB_TYPE_CARD, "card", &stack_, 2, "c"};
};

struct Case {
  const char* body;
  const char* expected;  // out|result, or the errors
};

}  // namespace

TEST_F(SocketCommandsTest, FactoryMakesAccept) {
  std::unique_ptr<QBStatement> made(new_statement(QB_CMD_ACCEPT));
  EXPECT_NE(dynamic_cast<QBAccept*>(made.get()), nullptr);
}

TEST_F(SocketCommandsTest, SocketsThatAreNotThereOrCannotOpen) {
  // These failures are outcomes, not errors: the handler still counts as handled and the reason is
  // in the result, hence the empty part before the bar. The name under .invalid is reserved never
  // to resolve, and 70000 is above the highest port, 65535.
  const Case cases[] = {
      {"close socket \"nothing:1\"", "|socket is not open"},
      {"read from socket \"nothing:1\" for 3", "|socket is not open"},
      {"read from socket \"nothing:1\" with message \"m\"", "|socket is not open"},
      {"write \"x\" to socket \"nothing:1\"", "|socket is not open"},
      {"open socket to \"no-such-host.invalid:80\"", "|can't find host"},
      {"open socket \"127.0.0.1:nosuchservice\"", "|not a valid port"},
      {"accept connections on port 70000 with message \"m\"", "|not a valid port"},
  };
  for (const Case& c : cases) {
    script(c.body);
    EXPECT_EQ(run(), c.expected) << c.body;
  }
}

class SocketParseTest : public ScriptFixture {};

TEST_F(SocketParseTest, ParseErrors) {
  // Without the handler the statements have nowhere to be parsed, so a fatal failure there ends
  // the test.
  ASSERT_NO_FATAL_FAILURE(enterHandler("on h\nend h\n", "h"));
  expectParseErrors({
      {"open socket", "260"},
      {"open datagram", "263"},
      {"open socket \"a:1\" with message", "258"},
      {"read from socket", "307"},
      {"read from socket \"a:1\"", "309"},
      {"read from socket \"a:1\" by 3", "311"},
      {"read from socket \"a:1\" for", "305"},
      {"read from socket \"a:1\" for 3 with message", "306"},
      {"write \"x\" to socket", "454"},
      {"write \"x\" to socket \"a:1\" with message", "452"},
      {"accept connections on port 5", "4"},
      {"accept", "4"},
      {"close socket", "51"},
  });
}

TEST_F(SocketCommandsTest, AnEchoOverLoopback) {
  // Both ends live on this card. The client sends "hello" and a return, 6 characters; the server
  // reads up to the return and writes the line back, which satisfies the client's read for 6. The
  // client then closes, and socketClosed ends the exchange. run() leaves "out" alone, so h empties
  // it first.
  script(
      "put empty into out\n"
      "accept connections on port @ with message \"gotConnection\"\n"
      "open socket to \"127.0.0.1:@\" with message \"connected\"",
      "on gotConnection pSocket, pPort\nglobal out\nput \"accepted \" & pPort & \";\" after out\n"
      "read from socket pSocket until return with message \"gotLine\"\nend gotConnection\n"
      "on connected pSocket\nglobal out\nput \"connected;\" after out\n"
      "write \"hello\" & return to socket pSocket\n"
      "read from socket pSocket for 6 chars with message \"gotEcho\"\nend connected\n"
      "on gotEcho pSocket, pData\nglobal out\nput \"echo \" & pData after out\nclose socket pSocket\nend gotEcho\n"
      "on gotLine pSocket, pData\nwrite pData to socket pSocket\nend gotLine\n"
      "on socketClosed pSocket\nglobal out\nput \"closed\" after out\nend socketClosed\n");
  // Nothing has been appended yet when h returns; the messages are delivered only while
  // pumpUntil() waits.
  EXPECT_EQ(run(), "|");
  ASSERT_TRUE(pumpUntil("closed")) << out();
  EXPECT_EQ(out(), "accepted " + port_ + ";connected;echo hello\nclosed");
}

TEST_F(SocketCommandsTest, OpeningTwiceAndClosing) {
  script("accept connections on port @ with message \"c\"\n"
         "open socket to \"127.0.0.1:@\"\nopen socket to \"127.0.0.1:@\"");
  EXPECT_EQ(run(), "|socket is already open");
  // The connection is closed by its host and port, the listener by its port alone.
  script("close socket \"127.0.0.1:@\"\nclose socket @");
  EXPECT_EQ(run(), "|");
  // Closed and idle sockets leave the table at the next look.
  io_check_socket_timeouts(QBpending.now());
  EXPECT_EQ(QBnsockets, 0);
}

TEST_F(SocketCommandsTest, WaitingReadTimesOut) {
  QBsockettimeout = 0.05;
  // The read has no message, so h itself waits, and as nobody writes, only the timeout can end it.
  // h then goes on with "it" empty, which leaves nothing before the bar.
  script("accept connections on port @ with message \"c\"\nopen socket to \"127.0.0.1:@\"\n"
         "read from socket \"127.0.0.1:@\" until return\nput it into out");
  EXPECT_EQ(run(), "|timeout");
}

TEST_F(SocketCommandsTest, OpenIsRefusedWithoutFileAccess) {
  QBnofiles = true;
  script("open socket to \"127.0.0.1:@\"");
  // rfind from position 0 tests for a prefix. The empty part before the bar shows that the script
  // compiled, so 368 is an execution error.
  EXPECT_EQ(run().rfind("<error |368,", 0), 0u);
}
