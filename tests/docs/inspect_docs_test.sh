#!/usr/bin/env bash
# What the docs say of launcher-tool inspect, against a real run of it (natively):
#   sample: the README's sample output is what inspect prints for the tree it shows;
#   json:   every field inspect --json writes is listed in docs/INSPECT_JSON.md.
# Usage: inspect_docs_test.sh sample|json SOURCE_DIR LAUNCHER_TOOL
set -euo pipefail
what=$1 source=$(cd "$2" && pwd) tool=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/inspect-docs.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

# The README's tree: the sample installed in /opt/sample/app, a font, the
# sample's update staged with one entry more that climbs out, a restart asked.
install=$work/opt/sample/app appdata=$work/home/me/AppData
mkdir -p "$(dirname "$install")"
cp -R "$source/examples/app" "$install"
printf '#!/bin/sh\n' >"$install/data/data.run"
chmod +x "$install/data/data.run"
mkdir -p "$install/data/fonts"
printf 'font' >"$install/data/fonts/DejaVuSans.ttf"
store="$appdata/com.example.SampleApp/Local Store"
mkdir -p "$store/update"
printf 'added by the update' >"$store/update/extras\$notes.txt"
printf '<?xml version="1.0" encoding="utf-8"?>\n<update>\n  <file target="extras/notes.txt"/>\n  <file target="../notes.txt"/>\n</update>\n' \
  >"$store/update/config.xml"
printf 1 >"$store/restart"

case $what in
sample)
  command='$ launcher-tool inspect /opt/sample/app --appdata ~/AppData'
  documented=$(awk -v c="$command" '$0 == c { on = 1; next } on && /^```/ { exit } on' "$source/README.md")
  [ -n "$documented" ] || fail "the README holds no sample after '$command'"
  printed=$("$tool" inspect "$install" --appdata "$appdata" | sed "s|$work||g")
  [ "$printed" = "$documented" ] || fail "the README's sample differs from what inspect prints:
$(diff <(printf '%s\n' "$documented") <(printf '%s\n' "$printed") || true)"
  ;;
json)
  # A record of the last step as well, so its fields are written too.
  printf 'launcher-update-record 1\nmoved 0 a.txt\nend moved=1 kept=0 skipped=0 restart=no\n' >"$store/update.log"
  "$tool" inspect "$install" --appdata "$appdata" --json >"$work/report.json"
  fields=$(grep -o '"[A-Za-z]*": ' "$work/report.json" | tr -d '": ' | sort -u)
  [ -n "$fields" ] || fail "inspect --json wrote no field"
  for field in $fields lastUpdate manifestReason notWritable descriptorReason; do
    grep -qF "\`$field\`" "$source/docs/INSPECT_JSON.md" || fail "docs/INSPECT_JSON.md does not list the field $field"
  done
  ;;
*) echo "usage: inspect_docs_test.sh sample|json SOURCE_DIR LAUNCHER_TOOL" >&2; exit 2 ;;
esac
[ $status = 0 ] && echo "inspect docs ($what): as inspect prints"
exit $status
