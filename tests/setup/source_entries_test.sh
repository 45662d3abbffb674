#!/usr/bin/env bash
# scripts/source-entries.sh over a fake apt configuration: the deb-src entries
# it derives for pugixml's sources come from the machine's own binary entries
# (the same archive, a local mirror included, the same components, key and
# options), for the release alone, and nothing from other releases, disabled
# entries or other archives' suites. apt itself then reads them: it would fetch
# the Sources index of each, and nothing else (--print-uris fetches nothing).
# Usage: source_entries_test.sh SOURCE_DIR
set -euo pipefail
script=$(cd "$1" && pwd)/scripts/source-entries.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/source-entries.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }
expect() {  # expect FILE WHAT: the derivation of FILE is the text on standard input
  local got expected
  got=$(bash "$script" "$1" bookworm)
  expected=$(cat)
  [ "$got" = "$expected" ] || fail "$2: got
$got
--- expected
$expected"
}

mkdir -p "$work/etc/sources.list.d"
cat >"$work/etc/sources.list.d/mirror.sources" <<'SOURCES'
# The release and its updates from a local mirror, with an inline key.
Types: deb
URIs: file:/srv/mirror/debian
# a comment inside the stanza
Suites: bookworm bookworm-updates
Components: main contrib
signed-by:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 bm90IGEga2V5
 -----END PGP PUBLIC KEY BLOCK-----
Check-Valid-Until: no

Types: deb
URIs: file:/srv/mirror/debian-security
Suites: bookworm-security
Components: main

Types: deb
URIs: file:/srv/other
Suites: nodistro
Components: main

Types: deb
Enabled: no
URIs: file:/srv/disabled
Suites: bookworm
Components: main
SOURCES
expect "$work/etc/sources.list.d/mirror.sources" "a deb822 file" <<'EXPECTED'
Types: deb-src
URIs: file:/srv/mirror/debian
Suites: bookworm
Components: main contrib
signed-by:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 bm90IGEga2V5
 -----END PGP PUBLIC KEY BLOCK-----
Check-Valid-Until: no
EXPECTED

cat >"$work/etc/sources.list" <<'LIST'
# The release from a mirror, with options; its updates; a source entry already there.
deb [trusted=yes check-valid-until=no] file:/srv/list-mirror/debian bookworm main non-free # a note
deb file:/srv/list-mirror/debian bookworm-updates main
deb-src file:/srv/elsewhere bookworm main
  deb   copy:/srv/copy/debian   bookworm   main
LIST
expect "$work/etc/sources.list" "a one-line file" <<'EXPECTED'
deb-src [trusted=yes check-valid-until=no] file:/srv/list-mirror/debian bookworm main non-free
deb-src copy:/srv/copy/debian bookworm main
EXPECTED

printf 'Types: deb\nURIs: file:/srv/other\nSuites: trixie\nComponents: main\n' >"$work/etc/sources.list.d/trixie.sources"
expect "$work/etc/sources.list.d/trixie.sources" "a file of another release" </dev/null

# What apt makes of the entries: one Sources index for each, of the release.
if command -v apt-get >/dev/null; then
  mkdir -p "$work/derived" "$work/lists/partial"
  bash "$script" "$work/etc/sources.list.d/mirror.sources" bookworm >"$work/derived/mirror-src.sources"
  bash "$script" "$work/etc/sources.list" bookworm >"$work/derived/sources-src.list"
  uris=$(apt-get -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/derived" \
           -o Dir::State::Lists="$work/lists" --print-uris update 2>&1) || fail "apt did not read the entries: $uris"
  indexes=$(printf '%s\n' "$uris" | grep -o "^'[^']*/source/Sources[^']*'" | sed 's/\.[a-z0-9]*'"'"'$/'"'"'/' | sort -u | tr '\n' ' ')
  expected="'copy:/srv/copy/debian/dists/bookworm/main/source/Sources' \
'file:/srv/list-mirror/debian/dists/bookworm/main/source/Sources' \
'file:/srv/list-mirror/debian/dists/bookworm/non-free/source/Sources' \
'file:/srv/mirror/debian/dists/bookworm/contrib/source/Sources' \
'file:/srv/mirror/debian/dists/bookworm/main/source/Sources' "
  [ "$indexes" = "$expected" ] || fail "apt would fetch $indexes
not $expected (all it said: $uris)"
  printf '%s\n' "$uris" | grep -q "Packages" && fail "apt would fetch binary indexes: $uris"
fi
[ $status = 0 ] && echo "source entries: as derived, and read by apt"
exit $status
