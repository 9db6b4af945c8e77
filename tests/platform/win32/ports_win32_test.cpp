// The Windows seam's own rules for ports: a listener's port is its own, and a name
// ending in ":" opens a serial or parallel port.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <winsock2.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "core/base/memory.h"
#include "platform/globals.h"
#include "platform/socket.h"
#include "platform/stream.h"

namespace {

// Another program that asks to share the port with the engine's listener is refused:
// the engine binds its listeners exclusively.
TEST(SocketWin32, AListenersPortCannotBeSharedWithAnotherSocket) {
  ASSERT_TRUE(socket_sys_startup());
  for (const bool datagram : {false, true}) {
    const QBSocketHandle listener = socket_sys_create(datagram);
    ASSERT_NE(listener, 0);
    ASSERT_TRUE(socket_sys_listen(listener, 0, datagram));
    uint16_t port = 0;
    ASSERT_TRUE(socket_sys_local_port(listener, port));
    const SOCKET other = socket(AF_INET, datagram ? SOCK_DGRAM : SOCK_STREAM, 0);
    ASSERT_NE(other, INVALID_SOCKET);
    const BOOL on = TRUE;
    EXPECT_EQ(setsockopt(other, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on), 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_ANY);
    EXPECT_NE(bind(other, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0) << datagram;
    closesocket(other);
    socket_sys_close(listener);
  }
}

// A serial port takes the line settings of the serialControlString, and one they do
// not fit is not opened: "SetCommState error". The test needs a first serial port (Wine
// gives its prefix one over the machine's first terminal line).
TEST(SerialPortsWin32, ASerialPortTakesTheSerialControlString) {
  struct Case {
    const char* control;  // null: the start value
    const char* failure;  // null: the port opens
    DWORD baud;
    BYTE parity;
    BYTE bits;
    BYTE stop;
  };
  const Case cases[] = {
      {nullptr, nullptr, 9600, NOPARITY, 8, ONESTOPBIT},
      {"baud=19200 parity=E data=7 stop=2", nullptr, 19200, EVENPARITY, 7, TWOSTOPBITS},
      {"baud=4800 parity=O data=8 stop=1", nullptr, 4800, ODDPARITY, 8, ONESTOPBIT},
      {"baud=fast", "SetCommState error", 0, 0, 0, 0},
      {"parity=maybe", "SetCommState error", 0, 0, 0, 0},
  };
  QBStream* probe = os_open_file("COM1:", "r+b", false, true, 0);
  if (probe == nullptr) GTEST_SKIP() << "no first serial port here";
  os_close_file(probe);
  for (const Case& c : cases) {
    const std::string label = c.control != nullptr ? c.control : "(start value)";
    engine_delete(QBserialcontrolstring);
    QBserialcontrolstring = nullptr;
    if (c.control != nullptr) {
      const size_t size = strlen(c.control) + 1;
      QBserialcontrolstring = static_cast<char*>(engine_malloc(size));
      ASSERT_NE(QBserialcontrolstring, nullptr);
      memcpy(QBserialcontrolstring, c.control, size);
    }
    QBStream* port = os_open_file("COM1:", "r+b", true, true, 0);
    if (c.failure != nullptr) {
      EXPECT_EQ(port, nullptr) << label;
      EXPECT_STREQ(QBopenfailure, c.failure) << label;
      if (port != nullptr) os_close_file(port);
      continue;
    }
    ASSERT_NE(port, nullptr) << label;
    EXPECT_EQ(QBopenfailure, nullptr) << label;
    DCB settings;
    memset(&settings, 0, sizeof settings);
    settings.DCBlength = sizeof settings;
    ASSERT_TRUE(GetCommState(reinterpret_cast<HANDLE>(port->handle), &settings)) << label;
    EXPECT_EQ(settings.BaudRate, c.baud) << label;
    EXPECT_EQ(settings.Parity, c.parity) << label;
    EXPECT_EQ(settings.ByteSize, c.bits) << label;
    EXPECT_EQ(settings.StopBits, c.stop) << label;
    // A port is never mapped: its reads go to the device.
    EXPECT_EQ(port->data, nullptr) << label;
    os_close_file(port);
  }
  engine_delete(QBserialcontrolstring);
  QBserialcontrolstring = nullptr;
}

// A port that is not there is not opened, and nothing tells of a set-up: the open
// command then says it cannot open it. A parallel port gets no serial set-up.
TEST(SerialPortsWin32, AMissingPortIsNotOpened) {
  for (const char* name : {"COM9:", "LPT9:"}) {
    QBopenfailure = "left over";
    QBStream* port = os_open_file(name, "r+b", false, true, 0);
    EXPECT_EQ(port, nullptr) << name;
    EXPECT_EQ(QBopenfailure, nullptr) << name;
    if (port != nullptr) os_close_file(port);
  }
}

}  // namespace
