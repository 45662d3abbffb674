#!/usr/bin/env bash
# scripts/sign.sh on a copy of this build's launcher, with a throwaway
# certificate made here (no key is kept anywhere else, and nothing goes to the
# network): the signature verifies, and fails to once a byte is changed; the
# resources (manifest, icon, version record) are the same bytes; without its
# signature the file is the unsigned build, byte for byte; and the signed
# launcher still runs the sample's round trip under wine.
# Usage: signed_test.sh SOURCE_DIR BUILD_DIR LAUNCHER_EXE_NAME
set -euo pipefail
source=$(cd "$1" && pwd) build=$(cd "$2" && pwd) name=$3
unsigned=$build/bin/$name
work=$(mktemp -d "${TMPDIR:-/tmp}/signed.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

openssl req -x509 -newkey rsa:3072 -nodes -days 2 -subj "/CN=Throwaway test signer" \
  -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
  -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null

app=$work/app
cp -R "$source/examples/app" "$app"
signed=$app/$name
cp "$unsigned" "$signed"
SIGN_CA_FILE=$work/cert.pem bash "$source/scripts/sign.sh" "$signed" "$work/cert.pem" "$work/key.pem"
echo "sizes: $(stat -c %s "$unsigned") bytes unsigned, $(stat -c %s "$signed") signed"

# sign.sh keeps a file whose signature it cannot verify unchanged: here one
# that no authority of the system's vouches for.
cp "$unsigned" "$work/untrusted.exe"
if (unset SIGN_CA_FILE; bash "$source/scripts/sign.sh" "$work/untrusted.exe" "$work/cert.pem" "$work/key.pem") \
  >/dev/null 2>"$work/untrusted.err"; then
  fail "sign.sh accepted a signature the system's authorities do not vouch for"
fi
grep -q "set SIGN_CA_FILE to the file of the authority to trust" "$work/untrusted.err" ||
  fail "sign.sh did not say that SIGN_CA_FILE names the authority to trust: $(cat "$work/untrusted.err")"
cmp -s "$unsigned" "$work/untrusted.exe" || fail "sign.sh changed a file it could not verify"
[ "$(find "$work" -maxdepth 1 -name '.signing.*' | wc -l)" = 0 ] || fail "sign.sh left its work folder"

# A key kept encrypted, its password given in a file.
printf 'throwaway password\n' >"$work/password"
openssl pkey -in "$work/key.pem" -aes256 -passout file:"$work/password" -out "$work/encrypted-key.pem"
cp "$unsigned" "$work/with-password.exe"
SIGN_CA_FILE=$work/cert.pem SIGN_KEY_PASSWORD_FILE=$work/password \
  bash "$source/scripts/sign.sh" "$work/with-password.exe" "$work/cert.pem" "$work/encrypted-key.pem" </dev/null >/dev/null ||
  fail "sign.sh could not sign with an encrypted key and its password file"

# 1. The signature verifies against the certificate, and only the bytes it signed.
verifies() { osslsigncode verify -in "$1" -CAfile "$work/cert.pem" >"$work/verify.log" 2>&1; }
verifies "$signed" || { cat "$work/verify.log"; fail "the signed launcher does not verify"; }
grep -q "Message digest algorithm  *: SHA256" "$work/verify.log" || fail "the signature's digest is not SHA-256"
cp "$signed" "$work/tampered.exe"
printf '\x90' | dd of="$work/tampered.exe" bs=1 seek=4096 conv=notrunc 2>/dev/null
! verifies "$work/tampered.exe" || fail "a launcher with one byte changed still verifies"
! verifies "$unsigned" || fail "the unsigned launcher verifies"

# 3. The resources are the same bytes.
section() {  # section FILE NAME: its raw bytes
  local size offset
  read -r size offset < <(x86_64-w64-mingw32-objdump -h "$1" | awk -v s="$2" '$2 == s { print $3, $6 }')
  tail -c +$((16#$offset + 1)) "$1" | head -c $((16#$size))
}
section "$unsigned" .rsrc >"$work/unsigned.rsrc"
section "$signed" .rsrc >"$work/signed.rsrc"
[ -s "$work/unsigned.rsrc" ] && grep -q 'level="asInvoker"' "$work/unsigned.rsrc" || fail "no manifest in the unsigned .rsrc"
cmp -s "$work/unsigned.rsrc" "$work/signed.rsrc" || fail "signing changed the resources"

# 4. Without the signature, the unsigned build: once by osslsigncode, once by
# hand (the file cut where the certificate table starts, the checksum and the
# table's directory entry zeroed on both sides).
osslsigncode remove-signature -in "$signed" -out "$work/removed.exe" >/dev/null
cmp -s "$unsigned" "$work/removed.exe" || fail "the signed launcher without its signature is not the unsigned build"
u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
pe=$(u32 "$signed" 60)
table=$(u32 "$signed" $((pe + 24 + 144)))  # the certificate table's file offset
[ "$table" -gt 0 ] || fail "the signed launcher has no certificate table"
blank() {  # blank FILE OFFSET COUNT
  head -c "$3" /dev/zero | dd of="$1" bs=1 seek="$2" conv=notrunc 2>/dev/null
}
head -c "$table" "$signed" >"$work/cut.exe"
cp "$unsigned" "$work/plain.exe"
for file in "$work/cut.exe" "$work/plain.exe"; do blank "$file" $((pe + 88)) 4; blank "$file" $((pe + 24 + 144)) 8; done
cmp -s "$work/plain.exe" "$work/cut.exe" || fail "the signed bytes are not the unsigned build's"

# 2. The sample's round trip, with the signed launcher: the host stages the
# update launcher-tool makes from the two releases, and sees it after the restart.
id=com.example.SignedSample.$$
for release in app app-2; do
  mkdir -p "$work/releases"
  cp -R "$source/examples/$release" "$work/releases/$release"
  sed -i "s|<id>com.example.SampleApp</id>|<id>$id</id>|" "$work/releases/$release/data/META-INF/AIR/application.xml"
  cp "$build/bin/sample_host.exe" "$work/releases/$release/data/data.run"
done
cp "$work/releases/app/data/META-INF/AIR/application.xml" "$app/data/META-INF/AIR/application.xml"
cp "$build/bin/sample_host.exe" "$app/data/data.run"
"$build/wine-run" "$build/bin/launcher-tool.exe" make-update "Z:$work/releases/app/data" \
  "Z:$work/releases/app-2/data" "Z:$app/sample-update" >"$work/make-update.log" 2>&1 ||
  { cat "$work/make-update.log"; fail "launcher-tool make-update failed"; }
# The sample's second release is a higher version: the main job shows no warning of the versions.
! grep -q "versionNumber" "$work/make-update.log" || fail "make-update of the sample's releases warns: $(cat "$work/make-update.log")"
grep -q "staged META-INF/AIR/application.xml as" "$work/make-update.log" || fail "the new descriptor is not staged"
appdata=$("$build/wine-run" cmd /c echo %AppData% 2>/dev/null | tr -d '\r')
root=$(WINEPREFIX=$build/wineprefix winepath -u "$appdata" 2>/dev/null || true)
[ -n "$root" ] && [ -d "$root" ] || { echo "FAIL: no AppData folder in the wine prefix ($appdata)"; exit 1; }
# The per-user folder is the prefix's own: this test's id only, removed afterwards.
trap 'rm -rf "$work" "$root/$id"' EXIT
store="$root/$id/Local Store"
code=0
"$build/wine-run" "$signed" || code=$?
[ "$code" = 0 ] || fail "the signed launcher exited with $code"
log=$(tr -d '\r' <"$store/sample.log" 2>/dev/null || true)
expected='sample host: sees data version 1.0, no extras
sample host: staged the update (3 files and config.xml) and asked for a restart
sample host: sees data version 2.0, with extras\notes.txt: "added by the update"'
[ "$log" = "$expected" ] || fail "the round trip under the signed launcher: the host saw
$log"
[ "$(cat "$app/data/version.txt")" = 2.0 ] || fail "the update was not applied"
[ ! -e "$store/update" ] || fail "the staging folder is still there"

[ $status = 0 ] && echo "signed: verifies, same resources, unsigned bytes unchanged, round trip done"
exit $status
