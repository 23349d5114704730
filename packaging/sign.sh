#!/usr/bin/env bash
# Authenticode signatures with osslsigncode, in place: sign.sh FILE...
# The certificate and the key are PEM files named by ZEV_SIGN_CERT and ZEV_SIGN_KEY (the key's
# pass phrase, if any, in the file named by ZEV_SIGN_PASS_FILE). Without them it signs nothing.
set -euo pipefail
[ -n "${ZEV_SIGN_CERT:-}" ] && [ -n "${ZEV_SIGN_KEY:-}" ] || exit 0
pass=()
[ -n "${ZEV_SIGN_PASS_FILE:-}" ] && pass=(-readpass "$ZEV_SIGN_PASS_FILE")
for f in "$@"; do
  osslsigncode sign -certs "$ZEV_SIGN_CERT" -key "$ZEV_SIGN_KEY" "${pass[@]}" -h sha256 \
    -n "KorvaDelin" -in "$f" -out "$f.signed" >/dev/null ||
    { rm -f "$f.signed"; echo "sign.sh: cannot sign $f" >&2; exit 1; }
  mv "$f.signed" "$f"
done
