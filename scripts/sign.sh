#!/usr/bin/env bash
# Signs a Windows program in place with an Authenticode signature (SHA-256),
# made by Debian's osslsigncode, and verifies it: the program is replaced only
# by a signed file that verifies.
#
#   scripts/sign.sh EXE CERT KEY [TIMESTAMP_URL]
#
# CERT: the signing certificate followed by its chain (PEM or DER); KEY: its
# private key. TIMESTAMP_URL: an RFC 3161 time-stamping service, so that the
# signature stays valid after the certificate expires. The verification trusts
# the system's certificate authorities, or those in the file SIGN_CA_FILE names
# (a private or test authority); SIGN_KEY_PASSWORD_FILE names a file holding
# the key's password. A signature already in EXE is replaced.
set -euo pipefail
if [ $# -lt 3 ] || [ $# -gt 4 ]; then
  echo "usage: scripts/sign.sh EXE CERT KEY [TIMESTAMP_URL]" >&2
  exit 2
fi
exe=$1 cert=$2 key=$3 url=${4:-}
if ! command -v osslsigncode >/dev/null; then
  echo "sign.sh: osslsigncode is missing (apt-get install osslsigncode, or bash scripts/setup.sh)" >&2
  exit 1
fi
for file in "$exe" "$cert" "$key"; do
  [ -f "$file" ] || { echo "sign.sh: no file $file" >&2; exit 1; }
done

# The signed file is made beside EXE, so the final rename stays on one volume.
work=$(mktemp -d "$(dirname "$exe")/.signing.XXXXXX")
trap 'rm -rf "$work"' EXIT
signed=$work/signed.exe

sign=(sign -h sha256 -certs "$cert" -key "$key" -in "$exe" -out "$signed")
[ -z "${SIGN_KEY_PASSWORD_FILE:-}" ] || sign+=(-readpass "$SIGN_KEY_PASSWORD_FILE")
[ -z "$url" ] || sign+=(-ts "$url")
osslsigncode "${sign[@]}" >"$work/sign.log" 2>&1 || { cat "$work/sign.log" >&2; echo "sign.sh: signing failed" >&2; exit 1; }

verify=(verify -in "$signed")
[ -z "${SIGN_CA_FILE:-}" ] || verify+=(-CAfile "$SIGN_CA_FILE")
if ! osslsigncode "${verify[@]}" >"$work/verify.log" 2>&1; then
  cat "$work/verify.log" >&2
  echo "sign.sh: the signed file does not verify; $exe is left as it was" >&2
  # Most often the certificate is self-signed or from a private authority, which the system does not trust.
  if [ -z "${SIGN_CA_FILE:-}" ]; then
    echo "sign.sh: for a self-signed or private certificate, set SIGN_CA_FILE to the file of the authority to trust" \
      "(for a self-signed one, CERT itself): SIGN_CA_FILE=ca.pem scripts/sign.sh $exe CERT KEY" >&2
  else
    echo "sign.sh: SIGN_CA_FILE ($SIGN_CA_FILE) names the authorities trusted; check that it holds the one that" \
      "issued CERT" >&2
  fi
  exit 1
fi

chmod --reference="$exe" "$signed"
before=$(stat -c %s "$exe")
mv -f "$signed" "$exe"
echo "signed $exe: $before bytes before, $(stat -c %s "$exe") signed"
