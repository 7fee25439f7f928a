#!/usr/bin/env bash
# Makes a throw-away certificate authority and a server certificate for 127.0.0.1 in DIR:
#   ca.pem ca.key server.pem server.key
# Usage: make_test_certs.sh DIR
set -euo pipefail
dir=$1
mkdir -p "$dir"
cd "$dir"
curve=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1)
openssl req -x509 -new -nodes "${curve[@]}" -keyout ca.key -out ca.pem -days 2 \
  -subj "/CN=KELDRIM test CA $RANDOM$RANDOM" \
  -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -new -nodes "${curve[@]}" -keyout server.key -out server.csr \
  -subj "/CN=127.0.0.1" 2>/dev/null
cat > server.ext <<'EXT'
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=IP:127.0.0.1,DNS:localhost
EXT
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -set_serial "0x$(openssl rand -hex 8)" \
  -out server.pem -days 2 -extfile server.ext 2>/dev/null
rm -f server.csr server.ext
