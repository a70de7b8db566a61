#!/usr/bin/env bash
# Makes a certificate for 127.0.0.1 and localhost into OUT_DIR (site.pem,
# site.key), issued by the authority in CA_DIR (ca.pem, ca.key); the authority
# is made first, under NAME, when CA_DIR holds none.
#   make_test_certs.sh CA_DIR OUT_DIR [NAME]
set -euo pipefail
ca=$1 out=$2 name=${3:-Tarn Test Authority}
mkdir -p "$ca" "$out"
if [ ! -f "$ca/ca.pem" ]; then
  openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=$name" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -keyout "$ca/ca.key" -out "$ca/ca.pem" 2>/dev/null
fi
openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" \
  -keyout "$out/site.key" -out "$out/site.csr" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n' >"$out/site.ext"
openssl x509 -req -in "$out/site.csr" -CA "$ca/ca.pem" -CAkey "$ca/ca.key" -CAcreateserial \
  -days 3650 -extfile "$out/site.ext" -out "$out/site.pem" 2>/dev/null
