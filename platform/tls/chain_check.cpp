/*
 * Verifies a server's certificate chain with GnuTLS and answers in words, an empty string meaning
 * success. CheckChain() first parses the DER chain, then fills a trust list, either from the
 * system store or through AddIssuers(), which picks from a PEM file just the authorities that
 * match the chain, and last verifies chain, host and purpose together. Small owner structs free
 * the GnuTLS handles on each early return.
 */
#include "platform/tls/chain_check.h"

#include <gnutls/x509.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>
#include <utility>

namespace keldrim {
namespace {

// Owns the list and the authorities added to it; `list` is null when the init failed, which the
// user must test.
struct TrustList {
  gnutls_x509_trust_list_t list = nullptr;
  TrustList() {
    if (gnutls_x509_trust_list_init(&list, 0) != GNUTLS_E_SUCCESS) list = nullptr;
  }
  ~TrustList() {
    if (list) gnutls_x509_trust_list_deinit(list, 1);  // with the authorities it holds
  }
};

// Owns one handle, null when the init failed. It must not be copied: both copies would free the
// same handle. CheckChain() therefore creates its vector at full size and never grows it.
struct Certificate {
  gnutls_x509_crt_t crt = nullptr;
  Certificate() {
    if (gnutls_x509_crt_init(&crt) != GNUTLS_E_SUCCESS) crt = nullptr;
  }
  ~Certificate() {
    if (crt) gnutls_x509_crt_deinit(crt);
  }
  gnutls_x509_crt_t Release() { return std::exchange(crt, nullptr); }
};

constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view kEnd = "-----END CERTIFICATE-----";

std::string ReadFile(const std::string& file, bool& ok) {
  std::ifstream in(file, std::ios::binary);
  ok = static_cast<bool>(in);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Adds to `trust` each authority of the PEM file that issued a certificate of `chain`;
// returns how many, or -1 when the file cannot be read.
int AddIssuers(TrustList& trust, const std::vector<Certificate>& chain, const std::string& file) {
  bool ok = false;
  const std::string text = ReadFile(file, ok);
  if (!ok) return -1;
  int added = 0;
  for (std::size_t at = text.find(kBegin); at != std::string::npos; at = text.find(kBegin, at)) {
    const std::size_t end = text.find(kEnd, at);
    if (end == std::string::npos) break;
    const std::size_t next = end + kEnd.size();
    // Points into `text` without copying, from the BEGIN line through the END line.
    gnutls_datum_t pem{reinterpret_cast<unsigned char*>(const_cast<char*>(text.data() + at)),
                       static_cast<unsigned>(next - at)};
    // Moved on before the checks below, so that each `continue` goes to the next certificate
    // instead of finding this one again.
    at = next;
    Certificate authority;
    if (!authority.crt ||
        gnutls_x509_crt_import(authority.crt, &pem, GNUTLS_X509_FMT_PEM) != GNUTLS_E_SUCCESS) {
      continue;
    }
    bool issued = false;
    for (const Certificate& c : chain) {
      // Compares names and key identifiers, not signatures: this only chooses candidates, and the
      // verification in CheckChain() decides. If the server sends its own certificate and an
      // intermediate, the root that issued the intermediate is kept here.
      issued = issued || gnutls_x509_crt_check_issuer(c.crt, authority.crt) != 0;
    }
    if (!issued) continue;
    // The list takes over the handle once it is added; when it is refused, it is still ours to
    // free.
    gnutls_x509_crt_t kept = authority.Release();
    if (gnutls_x509_trust_list_add_cas(trust.list, &kept, 1, 0) == 1) {
      ++added;
    } else {
      gnutls_x509_crt_deinit(kept);
    }
  }
  return added;
}

}  // namespace

// Looks only for a BEGIN line; nothing is parsed.
bool HoldsCertificates(const std::string& file) {
  bool ok = false;
  const std::string text = ReadFile(file, ok);
  return ok && text.find(kBegin) != std::string::npos;
}

std::string SystemAuthoritiesFile() {
  // A variable that is set but empty counts as unset.
  if (const char* set = std::getenv("SSL_CERT_FILE"); set && *set) return set;
  for (const char* path : {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt",
                           "/etc/ssl/ca-bundle.pem", "/etc/ssl/cert.pem"}) {
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) return path;
  }
  return {};
}

std::string CheckChain(const std::vector<gnutls_datum_t>& chain, const std::string& host,
                       const std::string& authoritiesFile) {
  if (chain.empty()) return "the server sent no certificate";
  std::vector<Certificate> certificates(chain.size());
  std::vector<gnutls_x509_crt_t> raw;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    if (!certificates[i].crt || gnutls_x509_crt_import(certificates[i].crt, &chain[i],
                                                       GNUTLS_X509_FMT_DER) != GNUTLS_E_SUCCESS) {
      return "the server's certificate cannot be read";
    }
    // Borrowed: `certificates` keeps ownership and must outlive the verification.
    raw.push_back(certificates[i].crt);
  }
  TrustList trust;
  if (!trust.list) return "no memory for the check";
  if (authoritiesFile.empty()) {
    if (gnutls_x509_trust_list_add_system_trust(trust.list, 0, 0) <= 0) {
      return "no authority in the system's store";
    }
  } else if (const int added = AddIssuers(trust, certificates, authoritiesFile); added < 0) {
    return "authorities not readable from " + authoritiesFile;
  }
  // Size 0 tells GnuTLS that the data is a null-terminated string.
  gnutls_typed_vdata_st data[2] = {
      {GNUTLS_DT_DNS_HOSTNAME, reinterpret_cast<unsigned char*>(const_cast<char*>(host.c_str())),
       0},
      {GNUTLS_DT_KEY_PURPOSE_OID,
       reinterpret_cast<unsigned char*>(const_cast<char*>(GNUTLS_KP_TLS_WWW_SERVER)), 0}};
  unsigned status = 0;
  const int rc = gnutls_x509_trust_list_verify_crt2(
      trust.list, raw.data(), static_cast<unsigned>(raw.size()), data, 2, 0, &status, nullptr);
  // `rc` only says whether the check could run. The verdict is in `status`, where an untrusted
  // issuer or a wrong host sets bits while `rc` is still success.
  if (rc != GNUTLS_E_SUCCESS) return gnutls_strerror(rc);
  if (status == 0) return {};
  std::string why = "verification failed";
  gnutls_datum_t text{};
  if (gnutls_certificate_verification_status_print(status, GNUTLS_CRT_X509, &text, 0) == 0) {
    why.assign(reinterpret_cast<const char*>(text.data), text.size);
    gnutls_free(text.data);
  }
  return why;
}

}  // namespace keldrim
