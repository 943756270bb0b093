#!/usr/bin/env bash
# The plug-in in a real host: installs the bundle from a build tree into a temporary VST 3 folder,
# has the host's scanner index it, then runs a headless session (two stereo tracks, two instances
# each, export and save) RUNS times, each in a fresh host process, and finally reloads one saved
# session and checks its values. The host's and the product's settings live in a temporary home.
# Usage: run.sh BUILD_DIR [RUNS]. Exits 77 (skipped) when the host is not installed.
set -uo pipefail
build=$(cd "$1" && pwd)
runs=${2:-30}
source "$(dirname "$0")/bundle.sh"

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
