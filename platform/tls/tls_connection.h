#pragma once
// One TCP connection with its TLS session to one host and port, opened and used without
// ever blocking: each call does what it can now and says whether to call again later.
#include <gnutls/gnutls.h>

#include <memory>
#include <string>

namespace keldrim {

class TlsConnection {
 public:
  enum class Progress { Waiting, Ready, Failed };

  // The server's certificate is checked against the authorities in the PEM file
  // `authorities` (chain_check.h). `credentials` outlive the connection and were made
  // with VerifyPeer as their check.
  TlsConnection(std::string host, int port, gnutls_certificate_credentials_t credentials,
                std::string authorities);
  ~TlsConnection();
  TlsConnection(const TlsConnection&) = delete;
  TlsConnection& operator=(const TlsConnection&) = delete;

  // Looks the host up, connects to each of its addresses in turn and verifies the
  // server's certificate for the host: Ready once a verified session stands.
  Progress Open();
  // Sends `data` from `sent` on, moving `sent`: Ready once all of it has gone.
  Progress Send(const std::string& data, std::size_t& sent);
  // Appends what has arrived to `out`, up to `limit` bytes in all. Ready when the peer has
  // closed the connection (`out` may still have grown); Waiting while it stays open, or
  // when `out` reached the limit with more perhaps to come.
  Progress Receive(std::string& out, std::size_t limit);
  // An idle kept connection that the peer closed, or on which it sent unasked bytes: not
  // fit for another request.
  bool Stale() const;

  // The certificate check GnuTLS calls during the handshake (for the credentials).
  static int VerifyPeer(gnutls_session_t session);

  // What failed, in the words the client reports ("connection failed (...)").
  const std::string& Error() const { return error_; }
  const std::string& Host() const { return host_; }
  int Port() const { return port_; }

 private:
  struct Lookup;
  enum class Stage { Lookup, Connect, Handshake, Open, Broken };

  Progress Fail(std::string error);
  Progress StartLookup();
  Progress ConnectNext();
  Progress StartSession();

  std::string host_;
  int port_;
  gnutls_certificate_credentials_t credentials_;
  std::string authorities_;
  bool verified_ = false;
  std::string verifyError_;
  Stage stage_ = Stage::Lookup;
  std::unique_ptr<Lookup> lookup_;
  int fd_ = -1;
  gnutls_session_t session_ = nullptr;
  std::string lastConnectError_;
  std::string error_;
};

}  // namespace keldrim
