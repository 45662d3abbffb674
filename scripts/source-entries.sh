#!/usr/bin/env bash
# Prints the source-package entries that match the binary entries of one apt
# sources file, for the release CODENAME: each entry of type deb that serves
# CODENAME gives one of type deb-src for CODENAME alone, from the same archive
# with the same components and options (signing key included). So the sources
# come from wherever the machine gets its packages, a local mirror included.
# A deb822 file (*.sources) gives deb822 stanzas; a one-line file
# (sources.list, *.list) gives one-line entries. Nothing for a file without one.
# Usage: source-entries.sh FILE CODENAME
set -euo pipefail
file=$1 codename=$2

case "$file" in
  *.sources)
    # Stanzas are separated by blank lines; a line starting with a blank or a
    # tab continues the field above it (an inline key, say); field names are
    # not case-sensitive; "#" starts a comment line.
    awk -v codename="$codename" '
      function has(list, word,   n, i, items) {
        n = split(list, items, /[ \t]+/)
        for (i = 1; i <= n; i++) if (items[i] == word) return 1
        return 0
      }
      function flush(   i, name) {
        if (count > 0 && has(value["types"], "deb") && has(value["suites"], codename) &&
            tolower(value["enabled"]) != "no" && value["uris"] != "") {
          if (printed) print ""
          printed = 1
          print "Types: deb-src"
          print "URIs: " value["uris"]
          print "Suites: " codename
          print "Components: " value["components"]
          for (i = 1; i <= count; i++) {
            name = order[i]
            if (name != "types" && name != "uris" && name != "suites" && name != "components" && name != "enabled")
              print field[name]
          }
        }
        delete value; delete field; delete order
        count = 0; last = ""
      }
      /^#/ { next }
      /^[ \t]*$/ { flush(); next }
      /^[ \t]/ { if (last != "") field[last] = field[last] "\n" $0; next }
      {
        colon = index($0, ":")
        if (colon == 0) next
        name = tolower(substr($0, 1, colon - 1))
        text = substr($0, colon + 1)
        sub(/^[ \t]+/, "", text); sub(/[ \t]+$/, "", text)
        value[name] = text
        field[name] = $0
        order[++count] = name
        last = name
      }
      END { flush() }
    ' "$file"
    ;;
  *)
    # deb [options] URI SUITE COMPONENT...
    awk -v codename="$codename" '
      {
        sub(/#.*/, "")
        if ($1 != "deb") next
        line = $0
        sub(/^[ \t]*deb[ \t]+/, "", line)
        options = ""
        if (substr(line, 1, 1) == "[") {
          shut = index(line, "]")
          if (shut == 0) next
          options = substr(line, 1, shut) " "
          line = substr(line, shut + 1)
        }
        n = split(line, words, /[ \t]+/)
        first = (words[1] == "") ? 2 : 1
        if (n - first < 2 || words[first + 1] != codename) next
        entry = "deb-src " options words[first] " " codename
        for (i = first + 2; i <= n; i++) if (words[i] != "") entry = entry " " words[i]
        print entry
      }
    ' "$file"
    ;;
esac
