/*
 * Binds a loopback TCP socket to port 0 so that the kernel picks a free port, then reads the
 * number back; it stays 0 if any step fails.
 */
#include "tests/web_audio/refusing_port.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace keldrim::test {

RefusingPort::RefusingPort() {
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    port_ = ntohs(a.sin_port);
  }
}

RefusingPort::~RefusingPort() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace keldrim::test
