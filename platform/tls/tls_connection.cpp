/*
 * Drives a connection through name lookup, TCP connect and TLS handshake as a state machine that
 * the caller polls. Open resumes at stage_ and, when a step ends, runs straight on into the next
 * until something has to wait. Send and Receive work in the Open stage alone; a failure or the
 * peer's close moves to Broken, which is final. During the handshake GnuTLS calls back into
 * VerifyPeer, which finds the connection through the session pointer and leaves its verdict in
 * verified_ and verifyError_ for Open to read.
 */
#include "platform/tls/tls_connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/tls/chain_check.h"

namespace keldrim {
namespace {

// True for plain IPv4 or IPv6 text without brackets. The answer decides both whether the resolver
// thread is needed and whether a server name is sent.
bool IsAddressLiteral(const std::string& host) {
  unsigned char buffer[sizeof(in6_addr)];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
         inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

}  // namespace

// A name lookup under way in glibc's resolver thread (getaddrinfo_a). Its block must stay
// where it is until the lookup ends, so a connection dropped mid-lookup leaves it to the
// graveyard, which frees it once the resolver is done with it.
struct TlsConnection::Lookup {
  // The block points into name, service and hints while the resolver works, so they live beside it
  // in one heap object and must not change once the lookup has started.
  std::string name;
  std::string service;
  addrinfo hints{};
  gaicb block{};
  addrinfo* results = nullptr;  // all of them, freed at the end
  addrinfo* next = nullptr;     // the next address to try
  bool asynchronous = false;

  ~Lookup() {
    if (results) freeaddrinfo(results);
  }

  // Lookups dropped before they ended.
  static std::vector<std::unique_ptr<Lookup>>& Graveyard() {
    static std::vector<std::unique_ptr<Lookup>> graveyard;
    return graveyard;
  }
  // Runs as each connection is constructed, so a buried lookup waits until then. An ended one gets
  // its answer moved into results, so that the destructor run by the erase frees the list.
  static void Reap() {
    std::erase_if(Graveyard(), [](const std::unique_ptr<Lookup>& l) {
      if (gai_error(&l->block) == EAI_INPROGRESS) return false;
      l->results = l->block.ar_result;
      return true;
    });
  }
  // Any reply but EAI_CANCELED means the resolver may still write to the block, so it is kept.
  // Otherwise the lookup dies on return.
  static void Bury(std::unique_ptr<Lookup> lookup) {
    if (lookup->asynchronous && gai_error(&lookup->block) == EAI_INPROGRESS &&
        gai_cancel(&lookup->block) != EAI_CANCELED) {
      Graveyard().push_back(std::move(lookup));
      return;
    }
    // Takes over an answer that arrived but that Open never collected; without this the list would
    // leak.
    if (lookup->asynchronous && !lookup->results) lookup->results = lookup->block.ar_result;
  }
};

TlsConnection::TlsConnection(std::string host, int port,
                             gnutls_certificate_credentials_t credentials, std::string authorities)
    : host_(std::move(host)),
      port_(port),
      credentials_(credentials),
      authorities_(std::move(authorities)) {
  Lookup::Reap();
}

TlsConnection::~TlsConnection() {
  // The goodbye needs both session and socket, so the descriptor is closed after the session is
  // gone.
  if (session_) {
    if (stage_ == Stage::Open) gnutls_bye(session_, GNUTLS_SHUT_WR);  // best effort
    gnutls_deinit(session_);
  }
  if (fd_ >= 0) close(fd_);
  if (lookup_) Lookup::Bury(std::move(lookup_));
}

TlsConnection::Progress TlsConnection::Fail(std::string error) {
  stage_ = Stage::Broken;
  error_ = std::move(error);
  return Progress::Failed;
}

TlsConnection::Progress TlsConnection::StartLookup() {
  lookup_ = std::make_unique<Lookup>();
  Lookup& l = *lookup_;
  l.name = host_;
  l.service = std::to_string(port_);
  l.hints.ai_family = AF_UNSPEC;
  l.hints.ai_socktype = SOCK_STREAM;
  // The port is already a number, and AI_ADDRCONFIG leaves out address families this machine has
  // no address for.
  l.hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
  if (IsAddressLiteral(host_)) {
    // Nothing to look up: read at once, without the resolver thread.
    l.hints.ai_flags = AI_NUMERICSERV | AI_NUMERICHOST;
    const int rc = getaddrinfo(l.name.c_str(), l.service.c_str(), &l.hints, &l.results);
    if (rc != 0) return Fail(std::string("host not found (") + gai_strerror(rc) + ")");
    l.next = l.results;
    stage_ = Stage::Connect;
    return ConnectNext();
  }
  l.block.ar_name = l.name.c_str();
  l.block.ar_service = l.service.c_str();
  l.block.ar_request = &l.hints;
  gaicb* list[] = {&l.block};
  const int rc = getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr);
  if (rc != 0) return Fail(std::string("host not found (") + gai_strerror(rc) + ")");
  // Set once the request is accepted: Bury asks the resolver about the block only when this is
  // true.
  l.asynchronous = true;
  return Progress::Waiting;
}

// Moves next on before each attempt, so a later call resumes behind the address that failed. If
// the first of three addresses refuses at once and the second is in progress, this returns Waiting
// with next at the third. The error reported at the end is that of the last failure.
TlsConnection::Progress TlsConnection::ConnectNext() {
  while (lookup_->next) {
    const addrinfo* a = lookup_->next;
    lookup_->next = a->ai_next;
    if (fd_ >= 0) close(fd_);
    fd_ = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd_ < 0) {
      lastConnectError_ = std::strerror(errno);
      continue;
    }
    const int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (connect(fd_, a->ai_addr, a->ai_addrlen) == 0) return StartSession();
    if (errno == EINPROGRESS) return Progress::Waiting;
    lastConnectError_ = std::strerror(errno);
  }
  return Fail("connection failed (" +
              (lastConnectError_.empty() ? std::string("no address") : lastConnectError_) + ")");
}

TlsConnection::Progress TlsConnection::StartSession() {
  // The addresses are freed once TCP stands, so a failed handshake does not move on to another
  // address.
  lookup_.reset();
  stage_ = Stage::Handshake;
  if (gnutls_init(&session_, GNUTLS_CLIENT | GNUTLS_NONBLOCK) != GNUTLS_E_SUCCESS) {
    // Null keeps the destructor from closing a session that was never made.
    session_ = nullptr;
    return Fail("TLS handshake failed (no session)");
  }
  gnutls_set_default_priority(session_);
  gnutls_credentials_set(session_, GNUTLS_CRD_CERTIFICATE, credentials_);
  // Server name for a name only; the certificate is checked against the name or address.
  if (!IsAddressLiteral(host_)) {
    gnutls_server_name_set(session_, GNUTLS_NAME_DNS, host_.data(), host_.size());
  }
  gnutls_session_set_ptr(session_, this);     // for VerifyPeer
  gnutls_handshake_set_timeout(session_, 0);  // the client bounds the time itself
  gnutls_transport_set_int(session_, fd_);
  return Open();
}

TlsConnection::Progress TlsConnection::Open() {
  switch (stage_) {
    case Stage::Lookup: {
      if (!lookup_) return StartLookup();
      const int rc = gai_error(&lookup_->block);
      if (rc == EAI_INPROGRESS) return Progress::Waiting;
      // Taken over before rc is tested, so the Lookup owns whatever list the resolver left.
      lookup_->results = lookup_->block.ar_result;
      lookup_->next = lookup_->results;
      if (rc != 0) return Fail(std::string("host not found (") + gai_strerror(rc) + ")");
      stage_ = Stage::Connect;
      return ConnectNext();
    }
    case Stage::Connect: {
      pollfd p{fd_, POLLOUT, 0};
      // A zero timeout only asks. The socket becomes ready on success and on failure alike, and
      // SO_ERROR tells which.
      if (poll(&p, 1, 0) == 0) return Progress::Waiting;
      int error = 0;
      socklen_t length = sizeof error;
      getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length);
      if (error == 0) return StartSession();
      lastConnectError_ = std::strerror(error);
      return ConnectNext();
    }
    case Stage::Handshake: {
      const int rc = gnutls_handshake(session_);
      if (rc == GNUTLS_E_SUCCESS) {
        // No session stands unless this connection's own check passed.
        if (!verified_) return Fail("certificate not trusted (no certificate checked)");
        stage_ = Stage::Open;
        return Progress::Ready;
      }
      if (rc == GNUTLS_E_AGAIN || rc == GNUTLS_E_INTERRUPTED) return Progress::Waiting;
      // A refusal by VerifyPeer comes back as a handshake error, so its own reason is preferred to
      // the general GnuTLS text.
      if (!verifyError_.empty()) return Fail("certificate not trusted (" + verifyError_ + ")");
      return Fail(std::string("TLS handshake failed (") + gnutls_strerror(rc) + ")");
    }
    case Stage::Open:
      return Progress::Ready;
    case Stage::Broken:
      break;
  }
  return Progress::Failed;
}

TlsConnection::Progress TlsConnection::Send(const std::string& data, std::size_t& sent) {
  if (stage_ != Stage::Open) return Progress::Failed;
  while (sent < data.size()) {
    // One call may take only part of the data, as a TLS record holds at most 16 KiB. After
    // Waiting, GnuTLS expects the same bytes again, so the caller must keep data and sent
    // unchanged between calls.
    const ssize_t n = gnutls_record_send(session_, data.data() + sent, data.size() - sent);
    if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED) return Progress::Waiting;
    if (n < 0) {
      return Fail(std::string("connection closed early (") + gnutls_strerror(static_cast<int>(n)) +
                  ")");
    }
    sent += static_cast<std::size_t>(n);
  }
  return Progress::Ready;
}

TlsConnection::Progress TlsConnection::Receive(std::string& out, std::size_t limit) {
  if (stage_ != Stage::Open) return Progress::Failed;
  char buffer[16 * 1024];
  while (out.size() < limit) {
    // The limit counts what out already holds: with 60 KiB there and a limit of 64 KiB, this reads
    // at most 4 KiB.
    const std::size_t room = std::min(sizeof buffer, limit - out.size());
    const ssize_t n = gnutls_record_recv(session_, buffer, room);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED) return Progress::Waiting;
    // A close with or without the TLS goodbye: the response decides whether that was
    // its end.
    if (n == 0 || n == GNUTLS_E_PREMATURE_TERMINATION) {
      // No error text is set here. Later calls to Send or Receive return Failed, and the
      // destructor sends no goodbye.
      stage_ = Stage::Broken;
      return Progress::Ready;
    }
    return Fail(std::string("connection closed early (") + gnutls_strerror(static_cast<int>(n)) +
                ")");
  }
  return Progress::Waiting;
}

// An empty text from CheckChain means the chain is accepted; a non-zero return makes GnuTLS abort
// the handshake. The certificates still belong to the session, and only their descriptors are
// copied into the vector.
int TlsConnection::VerifyPeer(gnutls_session_t session) {
  auto* self = static_cast<TlsConnection*>(gnutls_session_get_ptr(session));
  if (!self) return GNUTLS_E_CERTIFICATE_ERROR;
  unsigned count = 0;
  const gnutls_datum_t* peers = gnutls_certificate_get_peers(session, &count);
  std::vector<gnutls_datum_t> chain;
  if (peers) chain.assign(peers, peers + count);
  self->verifyError_ = CheckChain(chain, self->host_, self->authorities_);
  self->verified_ = self->verifyError_.empty();
  return self->verified_ ? 0 : GNUTLS_E_CERTIFICATE_ERROR;
}

bool TlsConnection::Stale() const {
  if (stage_ != Stage::Open) return true;
  // Bytes GnuTLS has already decrypted no longer show on the socket, so poll alone would miss
  // them.
  if (gnutls_record_check_pending(session_) > 0) return true;
  pollfd p{fd_, POLLIN, 0};
  // A close also makes the socket readable, and a poll error counts as stale too.
  return poll(&p, 1, 0) != 0;
}

}  // namespace keldrim
