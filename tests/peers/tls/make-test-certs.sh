#!/usr/bin/env bash
# Makes the TLS material the test peers use, in DIR:
#   ca.pem / ca.key            a test certificate authority (EC P-256)
#   localhost.pem / .key       server certificate for DNS:localhost and IP:127.0.0.1
#   wrong-host.pem / .key      server certificate for DNS:wrong-host.invalid only, same CA
#   trust.pem                  the system's trusted roots plus ca.pem, for SSL_CERT_FILE
# Every run makes a fresh authority, so nothing a test trusts outlives its temp dir.
set -euo pipefail

dir=${1:?usage: make-test-certs.sh DIR}
mkdir -p "$dir"
cd "$dir"

openssl_quiet() { openssl "$@" 2>/dev/null; }

openssl_quiet ecparam -name prime256v1 -genkey -noout -out ca.key
openssl_quiet req -x509 -new -key ca.key -sha256 -days 2 -subj "/CN=tervalo test CA" \
  -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" -out ca.pem

make_server_cert() {
  local name=$1 subject=$2 alt_names=$3
  openssl_quiet ecparam -name prime256v1 -genkey -noout -out "$name.key"
  openssl_quiet req -new -key "$name.key" -subj "/CN=$subject" -out "$name.csr"
  printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' \
    "$alt_names" >"$name.ext"
  openssl_quiet x509 -req -in "$name.csr" -CA ca.pem -CAkey ca.key -CAcreateserial \
    -days 2 -sha256 -extfile "$name.ext" -out "$name.pem"
  rm -f "$name.csr" "$name.ext"
}

make_server_cert localhost localhost "DNS:localhost,IP:127.0.0.1"
make_server_cert wrong-host wrong-host.invalid "DNS:wrong-host.invalid"

system_roots=/etc/ssl/certs/ca-certificates.crt
if [[ -r $system_roots ]]; then
  cat "$system_roots" ca.pem >trust.pem
else
  cp ca.pem trust.pem
fi
# Keys stay readable by the peer's own unprivileged processes (Dovecot reads them as root).
chmod 644 ./*.pem
chmod 600 ./*.key
