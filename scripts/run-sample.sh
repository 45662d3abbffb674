#!/usr/bin/env bash
# The main job: builds both launchers and runs the bundled sample application
# through each, under wine and natively. launcher-tool make-update builds the
# update from the sample's two releases (examples/app, examples/app-2), and
# inspect shows what the launcher would do with it once staged. Then the round
# trip: the sample host stages that update on its first launch and asks for a
# restart; the launcher applies it and starts the host again, which then sees
# the new data.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
top=$PWD

tree_of() { (cd "$1" && find . -path ./fonts -prune -o -type f -print | sed 's|^\./|  |' | sort); }

run_one() {
  local preset=$1 exe=$2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target launcher launcher-tool sample_host >/dev/null
  local bin=$top/build/$preset/bin run=$top/build/sample/$preset
  rm -rf "$run"
  mkdir -p "$run"
  cp -R examples/app "$run/app"
  cp "$bin/$exe" "$run/app/"
  cp "$bin/sample_host${exe#launcher}" "$run/app/data/data.run"
  mkdir -p "$run/app/data/fonts"
  cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf \
     "$run/app/data/fonts/"

  # The tool takes the system's own paths: Windows ones under wine.
  local tool=("$bin/launcher-tool${exe#launcher}") on=""
  if [ "$preset" = windows ]; then tool=("$top/build/windows/wine-run" "${tool[0]}"); on="Z:"; fi
  echo "== $preset: $run/app/$exe =="
  # Each release ships its host: the one built here, the same in both.
  for release in app app-2; do
    mkdir -p "$run/releases"
    cp -R "examples/$release" "$run/releases/$release"
    cp "$bin/sample_host${exe#launcher}" "$run/releases/$release/data/data.run"
  done
  echo "launcher-tool make-update examples/app/data examples/app-2/data (each with its host):"
  "${tool[@]}" make-update "$on$run/releases/app/data" "$on$run/releases/app-2/data" "$on$run/app/sample-update" \
    2>&1 | tr -d '\r' | sed 's/^/  /'
  # What inspect says of that update once staged, in a preview per-user folder.
  local preview=$run/preview/com.example.SampleApp/Local\ Store
  mkdir -p "$preview"
  cp -R "$run/app/sample-update" "$preview/update"
  printf 1 >"$preview/restart"
  echo "launcher-tool inspect, with the update staged:"
  "${tool[@]}" inspect "$on$run/app" --appdata "$on$run/preview" | tr -d '\r' | sed 's/^/  /'

  local store
  if [ "$preset" = windows ]; then
    local appdata
    appdata=$("$top/build/windows/wine-run" cmd /c echo %AppData% 2>/dev/null | tr -d '\r')
    store=$(WINEPREFIX=$top/build/windows/wineprefix winepath -u "$appdata" 2>/dev/null)/com.example.SampleApp
  else
    export AppData=$run/AppData
    mkdir -p "$AppData"
    store=$AppData/com.example.SampleApp
  fi
  rm -rf "$store"
  echo "data before:"; tree_of "$run/app/data"
  set +e
  if [ "$preset" = windows ]; then "$top/build/windows/wine-run" "$run/app/$exe"; else "$run/app/$exe"; fi
  local code=$?
  set -e
  echo "what the host saw:"; sed 's/^/  /' "$store/Local Store/sample.log" 2>/dev/null || echo "  (nothing: the host never ran)"
  echo "data after:"; tree_of "$run/app/data"
  [ -e "$store/Local Store/update" ] && echo "staging folder: still there" || echo "staging folder: gone"
  echo "launcher exit code: $code"
  echo
}

run_one windows launcher.exe
run_one native launcher
