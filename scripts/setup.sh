#!/usr/bin/env bash
# Installs what both builds need on a fresh Debian machine, and only what is missing:
# the native and mingw-w64 toolchains, wine, pugixml, GoogleTest, FreeType, the
# DejaVu fonts, Xvfb (a display for the hung-window test under wine), a JSON
# reader for the tests, clang with libFuzzer and the sanitizer run-times for the
# fuzz targets, the ru_RU.UTF-8 locale (the launcher's process locale natively,
# which the locale test looks for), osslsigncode and openssl for signing
# (scripts/sign.sh and its test), strip-nondeterminism and unzip for the release
# archive, plus pugixml's upstream sources (from Debian's source package, by a
# source entry derived from the machine's own package sources) for the Windows
# build, unpacked into the git-ignored folder .deps/.
# Further Debian packages named as arguments are installed too (bench/run names
# its own).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ pkg-config dpkg-dev
          g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
          wine wine64 libpugixml-dev googletest libgtest-dev
          libfreetype-dev fonts-dejavu-core xvfb nlohmann-json3-dev
          clang-16 libfuzzer-16-dev libclang-rt-16-dev locales
          osslsigncode openssl strip-nondeterminism unzip "$@")

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  as_root apt-get update -qq
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The Russian locale, generated only when the system lacks it.
if ! locale -a 2>/dev/null | grep -qix 'ru_RU\.utf-\?8'; then
  echo "setup: generating the ru_RU.UTF-8 locale"
  if grep -qs '^# *ru_RU\.UTF-8 UTF-8' /etc/locale.gen; then
    as_root sed -i 's/^# *\(ru_RU\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  elif ! grep -qs '^ru_RU\.UTF-8 UTF-8' /etc/locale.gen; then
    echo 'ru_RU.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  fi
  as_root locale-gen >/dev/null
fi

# pugixml for the Windows build: Debian's source package, built later with mingw.
# Its source entry is derived from the machine's own binary entries, so the
# sources come from wherever its packages come from (a local mirror, say).
if ! ls .deps/pugixml-*/src/pugixml.cpp >/dev/null 2>&1; then
  eval "$(apt-config shell apt_list Dir::Etc::sourcelist/f apt_parts Dir::Etc::sourceparts/d)"
  if ! grep -qs '^[[:space:]]*deb-src' "$apt_list" "$apt_parts"*.list && ! grep -iqs '^Types:.*deb-src' "$apt_parts"*.sources; then
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    added=0
    for file in "$apt_list" "$apt_parts"*.list "$apt_parts"*.sources; do
      [ -f "$file" ] || continue
      entries=$(bash scripts/source-entries.sh "$file" "$codename")
      [ -n "$entries" ] || continue
      name=$(basename "$file")
      if [ "$file" = "$apt_list" ]; then derived=${apt_parts}sources-src.list; else derived=$apt_parts${name%.*}-src.${name##*.}; fi
      echo "setup: adding the source entries of $file as $derived"
      printf '%s\n' "$entries" | as_root tee "$derived" >/dev/null
      added=1
    done
    if [ $added = 0 ]; then
      echo "setup: no configured package source serves ${codename:-this release}: add a deb-src entry for pugixml" >&2
      exit 1
    fi
    as_root apt-get update -qq
  fi
  mkdir -p .deps
  (cd .deps && apt-get source -qq pugixml >/dev/null 2>&1 || apt-get source pugixml)
fi
ls -d "$PWD"/.deps/pugixml-*/ | head -n 1 >/dev/null
