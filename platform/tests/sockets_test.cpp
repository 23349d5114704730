// What the CUPS backend needs of the sockets beyond an exchange: a send that never waits, a
// half close the peer reads as the end of the data, and names resolved to IPv4 addresses.
#include <gtest/gtest.h>

#include <string>

#include "zev/platform/sockets.h"

namespace zev::platform {
namespace {

#ifndef _WIN32  // the backend runs where CUPS does

TEST(Sockets, ResolveIPv4TakesDottedTextAndNames) {
  Sockets& s = NativeSockets();
  uint32_t addr = 0;
  ASSERT_TRUE(s.ResolveIPv4("192.168.0.20", &addr));
  EXPECT_EQ(addr, 0x1400A8C0u);  // network order
  addr = 0;
  ASSERT_TRUE(s.ResolveIPv4("localhost", &addr));
  EXPECT_EQ(addr & 0xFFu, 127u);  // 127.x.y.z
}

TEST(Sockets, SendNowNeverWaitsAndShutdownSendEndsTheData) {
  Sockets& s = NativeSockets();
  uint32_t addr = 0;
  ASSERT_TRUE(s.ParseIPv4("127.0.0.38", &addr));
  const auto listener = s.Listen(addr, 0);
  ASSERT_NE(listener, Sockets::kInvalid);
  const auto client = s.OpenTcp();
  ASSERT_EQ(s.Connect(client, addr, s.LocalPort(listener), 1000), 0);
  ASSERT_EQ(s.WaitReadable(listener, 1000), Sockets::Wait::Ready);
  const auto server = s.Accept(listener);
  ASSERT_NE(server, Sockets::kInvalid);

  // A peer that does not read: the connection fills up, then takes nothing, at once.
  const std::string chunk(1 << 16, 'x');
  uint64_t taken = 0;
  int n = 0;
  for (int i = 0; i < 100000 && (n = s.SendNow(client, chunk.data(), static_cast<int>(chunk.size()))) > 0; ++i)
    taken += static_cast<uint64_t>(n);
  EXPECT_EQ(n, 0) << "a full connection takes nothing and is no error";
  EXPECT_GT(taken, 0u);
  EXPECT_EQ(s.WaitWritable(client, 0), Sockets::Wait::Timeout);

  // The peer reads everything, then the end: the half-closed side can still be answered.
  s.ShutdownSend(client);
  uint64_t got = 0;
  char buf[1 << 16];
  for (;;) {
    ASSERT_EQ(s.WaitReadable(server, 2000), Sockets::Wait::Ready);
    const int r = s.Recv(server, buf, sizeof buf);
    ASSERT_GE(r, 0);
    if (r == 0) break;
    got += static_cast<uint64_t>(r);
  }
  EXPECT_EQ(got, taken);
  ASSERT_EQ(s.Send(server, "ok", 2), 2);
  ASSERT_EQ(s.WaitReadable(client, 2000), Sockets::Wait::Ready);
  EXPECT_EQ(s.Recv(client, buf, sizeof buf), 2);
  for (auto sock : {client, server, listener}) s.Close(sock);
}

#endif

}  // namespace
}  // namespace zev::platform
