#pragma once
// A TCP port on 127.0.0.1 that refuses connections, for the connection-failure cases.

namespace keldrim::test {

// Bound, never listening, and held while it lives so that nobody else takes the port.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  int Port() const { return port_; }  // 0 when no port could be bound

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace keldrim::test
