#!/usr/bin/env bash
# The plug-in in a real host: installs the bundle from a build tree into a temporary VST 3 folder,
# has the host's scanner index it, then runs a headless session (two stereo tracks, two instances
# each, export and save) RUNS times, each in a fresh host process, and finally reloads one saved
# session and checks its values. The host's and the product's settings live in a temporary home.
# Usage: run.sh BUILD_DIR [RUNS]. Exits 77 (skipped) when the host is not installed.
set -uo pipefail
build=$(cd "$1" && pwd)
runs=${2:-30}
lua_host=$(command -v ardour7-lua || true)
scanner=/usr/lib/ardour7/ardour-vst3-scanner
if [ -z "$lua_host" ] || [ ! -x "$scanner" ]; then
  echo "SKIPPED: Ardour 7 (ardour7-lua and $scanner) is not installed; scripts/setup installs it"
  exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)

tmp=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-host.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAILED: $*"
  exit 1
}

export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_CACHE_HOME=$tmp/home/.cache
export XDG_DATA_HOME=$tmp/home/.local/share
export XQ_REGISTRY_USER_ROOT=$tmp/registry/user XQ_REGISTRY_MACHINE_ROOT=$tmp/registry/machine
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"

# The install step, into a prefix outside the build tree; the bundle must carry all it needs.
cmake --install "$build" --component vst3 --prefix "$tmp/prefix" > "$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log"; fail "the install step failed"; }
bundle=$(find "$tmp/prefix" -type d -name "Veltrane 3.vst3" | head -n 1)
[ -n "$bundle" ] || fail "the install step put no bundle under $tmp/prefix"
binaries="$bundle/Contents/x86_64-linux"
for library in "$binaries/Veltrane 3.so" "$binaries/libVeltraneCore.so" "$binaries/libXqDataMux.so"; do
  [ -f "$library" ] && [ ! -L "$library" ] || fail "$library is not a file in the installed bundle"
  if readelf -d "$library" | grep -E "RPATH|RUNPATH"; then
    fail "$library carries a run path"
  fi
  if ldd "$library" | grep "not found"; then
    fail "$library needs a library that is not installed"
  fi
done
mkdir -p "$tmp/vst3"
mv "$bundle" "$tmp/vst3/"
bundle="$tmp/vst3/Veltrane 3.vst3"
binaries="$bundle/Contents/x86_64-linux"
module="$binaries/Veltrane 3.so"
# The host takes its index as current only when the module is older than the index, to the second.
touch -d "-1 minute" "$module"
export VST3_PATH=$tmp/vst3

LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 "$scanner" -f "$bundle" > "$tmp/scan.log" 2>&1 ||
  { cat "$tmp/scan.log"; fail "the scanner did not accept the bundle"; }
index=$(grep -l 'name="Veltrane 3"' "$XDG_CACHE_HOME"/ardour7/vst/*.v3i 2>/dev/null | head -n 1)
[ -n "$index" ] || { cat "$tmp/scan.log"; fail "the scanner wrote no index for the plug-in"; }
grep -q 'category="Fx|EQ"' "$index" || { cat "$index"; fail "the plug-in's category is not Fx|EQ"; }
grep -q 'n_inputs="2" n_outputs="2"' "$index" || { cat "$index"; fail "the plug-in is not stereo in and out"; }
echo "scanner: indexed $(grep -o 'name="[^"]*" vendor="[^"]*" category="[^"]*"' "$index")"

# One session in a fresh host process, in folder DIR; its log is shown when it fails.
session() {
  local mode=$1 dir=$2
  local log="$dir/$mode.log"
  mkdir -p "$dir/home/.config"
  rm -rf "$dir/export"
  # The host's own settings per run (runs side by side would race on them); the plug-in index and
  # the product's settings store are shared, as between the processes of one user.
  HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_DATA_HOME="$dir/home/.local/share" \
    timeout 300 "$lua_host" "$here/session.lua" "$mode" "$dir/session" "$dir/export" "$build" \
    "$binaries" > "$log" 2>&1
  local status=$?
  if [ $status -ne 0 ] || ! grep -q "^session: " "$log"; then
    echo "-- $mode in ${dir##*/} failed; the host's output:"
    tail -n 40 "$log"
    [ $status -gt 128 ] && echo "the host died of signal $((status - 128))"
    [ $status -eq 124 ] && echo "the host did not finish in time"
    return 1
  fi
  /usr/bin/python3 - "$dir/export/mix.wav" <<'PY' || return 1
import sys
import numpy as np
from scipy.io import wavfile
rate, data = wavfile.read(sys.argv[1])
data = data.astype(np.float64)
assert rate == 48000 and data.ndim == 2 and data.shape[1] == 2, (rate, data.shape)
assert data.shape[0] == 4 * rate, data.shape
assert np.all(np.isfinite(data)), "non-finite samples"
assert np.sqrt(np.mean(data ** 2)) > 0, "the export is silent"
PY
}

# Most of a run is the host starting up, so a few run side by side; each is its own process.
jobs=${XQ_HOST_TEST_JOBS:-3}
start=$(date +%s)
failed=0
running=0
for ((i = 1; i <= runs; ++i)); do
  if [ $running -ge "$jobs" ]; then
    wait -n || failed=$((failed + 1))
    running=$((running - 1))
  fi
  session create "$tmp/run$i" &
  running=$((running + 1))
done
while [ $running -gt 0 ]; do
  wait -n || failed=$((failed + 1))
  running=$((running - 1))
done
[ $failed -eq 0 ] || fail "$failed of $runs sessions failed"
echo "host: $runs sessions of two tracks with two instances each exported and saved without a fault ($(($(date +%s) - start)) s)"
session reload "$tmp/run$runs" || fail "reloading a saved session"
echo "host: the saved session reloads with its values"
