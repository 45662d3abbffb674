#!/usr/bin/env bash
# A packager's own build, configured as the README shows: a version field above
# 65535 is refused when the build is configured; with LAUNCHER_NAME and a
# version set, the package target's archive and its README carry both; the
# package target builds what it ships, not the tests; a product name beyond
# ASCII, quotes and backslashes reach the version record as given, in the
# language LAUNCHER_LANGUAGE names (text it cannot hold is refused when the
# build is configured, naming the option); and with signing configured the
# archive ships the signed launcher, with sums that hold.
# Usage: packager_build_test.sh SOURCE_DIR CMAKE VERSION
set -euo pipefail
source=$(cd "$1" && pwd) cmake=$2 version=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/packager.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }
configure() {
  "$cmake" -S "$source" -B "$work/build" -G Ninja --toolchain "$source/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel "$@"
}

for field in FILE_VERSION PRODUCT_VERSION; do
  if configure "-DLAUNCHER_$field=2.1.0.70000" >"$work/refused.log" 2>&1; then
    fail "LAUNCHER_$field=2.1.0.70000 was accepted"
  else
    grep -q "LAUNCHER_$field: each of the four numbers is at most 65535" "$work/refused.log" ||
      { cat "$work/refused.log"; fail "LAUNCHER_$field=2.1.0.70000 was refused without saying why"; }
  fi
  rm -rf "$work/build"
done
# Text the version record cannot hold, and a language that is no identifier:
# refused when the build is configured, naming the option.
newline='Example
Ltd'
for refused in "LAUNCHER_COMPANY=$newline" "LAUNCHER_COPYRIGHT=tab	here" "LAUNCHER_LANGUAGE=ja" \
               "LAUNCHER_LANGUAGE=0x411" 'LAUNCHER_NAME=My"App'; do
  option=${refused%%=*}
  if configure "-D$refused" >"$work/refused.log" 2>&1; then
    fail "$option='${refused#*=}' was accepted"
  else
    grep -q "CMake Error.*:" "$work/refused.log" && grep -q "^  $option " "$work/refused.log" ||
      { cat "$work/refused.log"; fail "$option='${refused#*=}' was refused without naming the option"; }
  fi
  rm -rf "$work/build"
done
configure -DLAUNCHER_FILE_VERSION=65535.0.0.65535 >"$work/highest.log" 2>&1 ||
  { cat "$work/highest.log"; fail "LAUNCHER_FILE_VERSION=65535.0.0.65535 was refused"; }
rm -rf "$work/build"

# A packager's own build as the README gives it: their name, their version
# (the archive and its README carry the product version, its fourth number 0
# dropped), a product name and description beyond ASCII, and the launcher
# signed as part of the package build with a throwaway certificate made here.
openssl req -x509 -newkey rsa:3072 -nodes -days 2 -subj "/CN=Throwaway test signer" \
  -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
  -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
product='Wärmepumpe Planer' description='Planer für Wärmepumpen — 日本語'
# Quotes and backslashes, which the resource script escapes, and a Japanese record.
company='Example "Quoted" Ltd \ 株式会社' copyright='(c) 2027 \"x\" \\n'
configure -DLAUNCHER_NAME=MyApp -DLAUNCHER_FILE_VERSION=2.1.0.7 -DLAUNCHER_PRODUCT_VERSION=2.1.0.0 \
  "-DLAUNCHER_PRODUCT_NAME=$product" "-DLAUNCHER_DESCRIPTION=$description" \
  "-DLAUNCHER_COMPANY=$company" "-DLAUNCHER_COPYRIGHT=$copyright" -DLAUNCHER_LANGUAGE=0x0411 \
  "-DLAUNCHER_SIGN_CERT=$work/cert.pem" "-DLAUNCHER_SIGN_KEY=$work/key.pem" "-DLAUNCHER_SIGN_CA_FILE=$work/cert.pem" \
  >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; fail "the packager's build does not configure"; exit 1; }
"$cmake" --build "$work/build" --parallel 4 --target package >"$work/package.log" 2>&1 ||
  { cat "$work/package.log"; fail "the package target failed"; exit 1; }
top=MyApp-2.1.0-win64
[ -f "$work/build/$top.zip" ] || { ls "$work/build"; fail "no $top.zip, named after the product version"; exit 1; }
unzip -q "$work/build/$top.zip" -d "$work/unpacked"
shipped=$work/unpacked/$top
[ -f "$shipped/MyApp.exe" ] || fail "the archive holds no MyApp.exe"
grep -q "^MyApp 2.1.0 for 64-bit Windows$" "$shipped/README.txt" || fail "README.txt is not titled MyApp 2.1.0"
grep -q "launcher\.exe" "$shipped/README.txt" && fail "README.txt names launcher.exe, not MyApp.exe"
grep -q "MyApp\.exe" "$shipped/README.txt" || fail "README.txt does not name MyApp.exe"
built=$(cd "$work/build/bin" && ls | sort | tr '\n' ' ')
[ "$built" = "MyApp.exe launcher-tool.exe " ] || fail "the package target built $built, not only what it ships"

# The sums hold for the files shipped, the signed launcher among them.
(cd "$shipped" && sha256sum --quiet --strict -c SHA256SUMS) || fail "SHA256SUMS does not match the shipped files"
osslsigncode verify -in "$shipped/MyApp.exe" -CAfile "$work/cert.pem" >"$work/verify.log" 2>&1 ||
  { cat "$work/verify.log"; fail "the shipped MyApp.exe is not signed, or does not verify"; }
osslsigncode remove-signature -in "$shipped/MyApp.exe" -out "$work/removed.exe" >/dev/null 2>&1 || true
cmp -s "$work/build/bin/MyApp.exe" "$work/removed.exe" || fail "the shipped MyApp.exe without its signature is not the build's"
cmp -s "$work/build/bin/launcher-tool.exe" "$shipped/launcher-tool.exe" || fail "launcher-tool.exe is not the one built"

# The version record's strings, read back as UTF-16: each text beyond ASCII as given.
utf16() { printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE | od -An -tx1 -v | tr -d ' \n'; }
hex=$(od -An -tx1 -v "$work/build/bin/MyApp.exe" | tr -d ' \n')
for text in "$product" "$description" "$company" "$copyright" "2.1.0.7" "2.1.0.0"; do
  case "$hex" in *"$(utf16 "$text")"*) ;; *) fail "the version record does not hold '$text' as UTF-16" ;; esac
done
# Its language: the strings' block is named 041104B0 and the translation is 0x0411, code page 1200.
case "$hex" in *"$(utf16 041104B0)"*) ;; *) fail "the version record's strings are not in the block 041104B0" ;; esac
case "$hex" in *"$(utf16 Translation)"0000*"1104b004"*) ;; *) fail "the version record's translation is not 0x0411, 1200" ;; esac
case "$hex" in *"$(utf16 040904B0)"*) fail "the version record still holds the block 040904B0" ;; esac

[ $status = 0 ] && echo "packager's build: $top.zip; bin holds $built"
exit $status
