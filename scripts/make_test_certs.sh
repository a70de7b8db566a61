#!/usr/bin/env bash
# Makes a certificate for 127.0.0.1 and localhost, issued by the authority in
# CA_DIR (ca.pem, ca.key), into OUT_DIR (site.pem, site.key).
#   make_test_certs.sh CA_DIR OUT_DIR
set -euo pipefail
ca=$1 out=$2
mkdir -p "$out"
openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" \
  -keyout "$out/site.key" -out "$out/site.csr" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n' >"$out/site.ext"
openssl x509 -req -in "$out/site.csr" -CA "$ca/ca.pem" -CAkey "$ca/ca.key" -CAcreateserial \
  -days 3650 -extfile "$out/site.ext" -out "$out/site.pem" 2>/dev/null
