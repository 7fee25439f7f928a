#pragma once
// Checks a server's certificate chain for a host against a file of trusted authorities,
// keeping in memory only the authorities that issued a certificate of that chain. Loading
// the whole system store for every client costs about 4 MiB of memory; one TLS session to
// one host needs one or two of its 140-odd certificates.
#include <gnutls/gnutls.h>

#include <string>
#include <vector>

namespace keldrim {

// The system's bundle of trusted authorities: $SSL_CERT_FILE, else the first that exists of
// the distributions' usual places; empty when there is none.
std::string SystemAuthoritiesFile();

// True when `file` can be read and holds at least one PEM certificate.
bool HoldsCertificates(const std::string& file);

// Empty when `chain` (the server's certificates, its own first) leads to an authority of
// `authoritiesFile` and the first is valid for `host` (a name or an address) as a TLS
// server; otherwise why not, in words. An empty `authoritiesFile` trusts GnuTLS's own idea
// of the system store, loaded whole.
std::string CheckChain(const std::vector<gnutls_datum_t>& chain, const std::string& host,
                       const std::string& authoritiesFile);

}  // namespace keldrim
