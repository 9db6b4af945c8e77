// The socket and host-name functions over the loopback interface.
#include "expressions/functions/sockets.h"

#include <gtest/gtest.h>

#include <string>

#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/engine/socket.h"
#include "core/engine/sockettable.h"
#include "core/script/globals.h"
#include "core/values/variable.h"
#include "support/expression_eval.h"

namespace {

// A receiver that keeps nothing: the functions only read the sockets.
struct Quiet : QBPendingTarget {
  void pendingDue(const char*, QBParameter*, const char*) override {}
  bool appendLongId(QBExecPoint&) const override { return true; }
};

class SocketFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override { QBresult = &result_; }
  void TearDown() override {
    // The sockets were given the address of object_ and QBresult points to result_, so these
    // globals are emptied while both members still exist.
    io_close_all_sockets();
    QBpending.clear();
    QBresult = nullptr;
  }
  QBVariable result_{QBString::fromCString("result")};
  Quiet object_;
};

}  // namespace

TEST_F(SocketFunctionsTest, AddressesOfAnOpenSocket) {
  // Port 0 lets the system choose a free port, so the test cannot collide with one in use; the
  // real number is then read from the handle.
  QBSocket* listener = socket_accept(0, &object_, "m", false);
  ASSERT_NE(listener, nullptr);
  ASSERT_TRUE(io_add_socket(listener));
  uint16_t port = 0;
  ASSERT_TRUE(socket_sys_local_port(listener->handle, port));
  const std::string name = "127.0.0.1:" + std::to_string(port);
  QBSocket* client = socket_open(name.c_str(), false, &object_, nullptr);
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(io_add_socket(client));
  // Waits for the listener to accept the connection, which adds the third socket after the
  // listener and the client. The loop ends as soon as it appears, or after 100 waits of 0.02
  // seconds, about two seconds in all. The assertion after it guards the read of QBsockets[2].
  for (int i = 0; i < 100 && QBnsockets < 3; ++i) QBpending.wait(0.02, true, true);
  ASSERT_EQ(QBnsockets, 3);

  EXPECT_EQ(evaluate_expression(("hostAddress(\"" + name + "\")").c_str()), "127.0.0.1");
  EXPECT_EQ(evaluate_expression(("peerAddress(\"" + name + "\")").c_str()), "127.0.0.1");
  // The listener at port 0 is named by the port it asked for.
  const std::string accepted = QBsockets[2]->name.get();
  EXPECT_EQ(evaluate_expression("the openSockets"), "0\n" + name + "\n" + accepted);
  // No wait runs between closing the client and the next check, so the accepted end is still
  // listed.
  socket_close(client);
  EXPECT_EQ(evaluate_expression("the openSockets"), "0\n" + accepted);
}

TEST_F(SocketFunctionsTest, Values) {
  // A name that matches no socket gives a fixed text and a failed lookup gives empty, neither
  // being an execution error. The ".invalid" domain is reserved and never resolves.
  expect_values({
      {"hostAddress(\"nothing:1\")", "not an open socket"},
      {"peerAddress(\"nothing:1\")", "not an open socket"},
      {"the openSockets", ""},
      {"hostNameToAddress(\"no-such-host.invalid\")", ""},
      {"hostAddressToName(\"not an address\")", ""},
  });
  // Searched for and not compared whole, as the machine may list more addresses for localhost.
  EXPECT_NE(evaluate_expression("hostNameToAddress(\"localhost\")").find("127."), std::string::npos);
  EXPECT_NE(evaluate_expression("the hostName"), "");
}
