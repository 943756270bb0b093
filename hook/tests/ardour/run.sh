#!/usr/bin/env bash
# The plug-in in a real host: installs the bundle from a build tree into a temporary VST 3 folder,
# has the host's scanner index it, then runs a headless session (two stereo tracks, two instances
# each, export and save) RUNS times, each in a fresh host process, and finally reloads one saved
# session and checks its values. The host's and the product's settings live in a temporary home.
#
# The host crashes now and then in its own code, with or without the plug-in, so every host process
# leaves a crash report (CrashReportPreload.so) and each crash is classified by its frames: any in
# the bundle's files is ours and fails the test; a crash wholly in the host's files is
# the host's, and the session runs again, up to $attempts times. As many control sessions, with the
# host's own amplifier in place of the plug-in and run again in the same way, show how often the
# host crashes on its own; the test fails when the host crashes significantly more often with the
# plug-in, since a fault of ours that corrupts the host's memory is found by the host, in the host's
# code. The rates compared are crashes per host process. With RUNS sessions of each, the one-sided
# exact test at p < 1e-3 catches a plug-in that adds 0.2 to the host's own rate in about nine of
# ten runs while the host's rate stays under 0.05 (simulated; about four of five at 0.1), and one
# that adds 0.3 in practically every run; it fails a sound plug-in about once in a thousand runs.
# The host's processes run without its AVX-512 routines (ARDOUR_FPU_FLAGS: flush to zero, denormals
# are zero, SSE and SSE2, which every x86-64 processor has): its AVX-512 mix of one buffer into
# another writes up to 7 floats past the end of a destination that is not 64-byte aligned when it
# mixes fewer than 8 samples (80 of the 16384 cases of alignment and length up to 1024; its AVX and
# SSE mixes none), and its export mixes such pieces where its delay lines wrap. On a processor with
# AVX-512 that overran the export's channel buffer into the next heap block in about one session
# of ten, with the plug-in or without, at a rate that followed the heap's layout, and the host then
# aborted in its own code; its own SSE routines serve every processor alike.
# XQ_HOST_TEST_HOST_CRASH_PERCENT=N makes that share of the host processes with the plug-in crash
# the host in its own code, as such a fault would: a check that the test catches it.
# Usage: run.sh BUILD_DIR [RUNS]. Exits 77 (skipped) when the host is not installed.
set -uo pipefail
build=$(cd "$1" && pwd)
runs=${2:-100}
controls=$runs
attempts=4
planted=${XQ_HOST_TEST_HOST_CRASH_PERCENT:-0}
# A session takes a few seconds, a minute or two on a machine loaded far past its cores.
limit=${XQ_HOST_TEST_HANG_SECONDS:-300}
source "$(dirname "$0")/bundle.sh"
# A copy outside the build tree, from which the session may load nothing.
preload=$tmp/CrashReportPreload.so
cp "$build/hook/CrashReportPreload.so" "$preload" ||
  fail "$build/hook/CrashReportPreload.so is not built (target hook_crashpreload)"

# One host process doing MODE on the session folder SESSION, in folder DIR; its log is shown when it
# fails. Writes the outcome to DIR/outcome: passed, host (a crash wholly in the host's own code, or a
# hang whose main thread waits in the host's code: a heap that the host corrupted can stop it for
# ever in a lock of the C library), ours (a crash or hang in our code, or one that left nothing to
# tell), or failed.
host_process() {
  local mode=$1 dir=$2 session=$3
  local log="$dir/$mode.log" reports="$dir/reports"
  mkdir -p "$dir/home/.config"
  rm -rf "$dir/export" "$reports" "$dir/hung"
  local crash=
  [ "$mode" = create ] && [ $((SRANDOM % 100)) -lt "$planted" ] && crash=1
  # The host's own settings per run (runs side by side would race on them); the plug-in index and
  # the product's settings store are shared, as between the processes of one user.
  HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_DATA_HOME="$dir/home/.local/share" \
    XQ_HOST_CRASH_REPORTS="$reports" XQ_HOST_TEST_HOST_CRASH=$crash ARDOUR_FPU_FLAGS=15 \
    env LD_PRELOAD="$preload${LD_PRELOAD:+:$LD_PRELOAD}" "$lua_host" "$here/session.lua" "$mode" \
    "$session" "$dir/export" "$build" "$binaries" > "$log" 2>&1 &
  local pid=$!
  # A host still running after $limit s has its threads' frames read, then is killed. The timer is
  # this shell's own child, so that it ends with the host rather than sleeping on after it.
  sleep "$limit" > /dev/null 2>&1 &
  local timer=$! first status
  # The shell's own note of a child's death goes nowhere: the outcome below says it.
  { wait -n -p first "$pid" "$timer"; } 2> /dev/null
  status=$?
  if [ "$first" = "$timer" ]; then
    /usr/bin/python3 "$here/crashes.py" "$bundle" --hung "$pid" > "$dir/crash.txt" 2>&1
    echo $? > "$dir/hung"
    kill -KILL "$pid" 2> /dev/null
    { wait "$pid"; } 2> /dev/null
    status=$?
  else
    kill "$timer" 2> /dev/null
    wait "$timer" 2> /dev/null
  fi
  local what verdict
  if [ $status -eq 137 ] && [ -f "$dir/hung" ]; then
    what="hung for $limit s" verdict=$(cat "$dir/hung")
  elif [ $status -gt 128 ]; then
    what="died of signal $((status - 128))"
    /usr/bin/python3 "$here/crashes.py" "$bundle" "$reports"/*.crash > "$dir/crash.txt" 2>&1
    verdict=$?
  fi
  if [ -n "${what:-}" ]; then
    case $verdict in
      0) echo host > "$dir/outcome"
         echo "-- $mode in ${dir##*/}: the host $what in its own code, at $(
           grep -v -e '/libc\.so' -e '^crash:' -e '^hung:' -e '^verdict:' "$dir/crash.txt" | head -n 3 |
             awk '{ sub(/^ +/, ""); printf "%s%s", (NR > 1 ? "; from " : ""), $0 }')"
         return 0 ;;
      1) echo "-- $mode in ${dir##*/}: the host $what in our code; the host's output:"
         tail -n 40 "$log"
         cat "$dir/crash.txt" ;;
      *) echo "-- $mode in ${dir##*/}: the host $what and left no readable frames; the host's output:"
         tail -n 40 "$log" ;;
    esac
    echo ours > "$dir/outcome"
    return 0
  fi
  echo failed > "$dir/outcome"
  if [ $status -ne 0 ] || ! grep -q "^session: " "$log"; then
    echo "-- $mode in ${dir##*/} failed; the host's output:"
    tail -n 40 "$log"
    return 0
  fi
  /usr/bin/python3 - "$dir/export/mix.wav" <<'PY' || return 0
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
  echo passed > "$dir/outcome"
}

# One session, run again while the host crashes in its own code; DIR/tally gets its attempts and
# the host's crashes among them, DIR/verdict passed, crashed (every attempt was the host's crash)
# or failed. A reload works on a fresh copy of the saved session each time.
session() {
  local mode=$1 dir=$2 saved=${3:-} tries=$attempts crashes=0 try outcome
  for ((try = 1; try <= tries; ++try)); do
    rm -rf "$dir/session"
    [ -z "$saved" ] || cp -a "$saved" "$dir/session"
    host_process "$mode" "$dir" "$dir/session"
    outcome=$(cat "$dir/outcome")
    [ "$outcome" = host ] || break
    crashes=$((crashes + 1))
  done
  if [ "$outcome" = host ]; then
    outcome=crashed
    echo "-- $mode in ${dir##*/}: the host crashed or hung in its own code in all $tries runs"
  fi
  echo "$((try > tries ? tries : try)) $crashes" > "$dir/tally"
  echo "$outcome" > "$dir/verdict"
}

# Most of a run is the host starting up, so a few run side by side; each is its own process. The
# control sessions alternate with the plug-in's, so both meet the same load.
jobs=${XQ_HOST_TEST_JOBS:-8}
start=$(date +%s)
running=0
slots=()
for ((i = 1; i <= runs; ++i)); do
  slots+=("create $tmp/run$i")
  if ((i <= controls)); then slots+=("control $tmp/control$i"); fi
done
for slot in "${slots[@]}"; do
  if [ $running -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
  mkdir -p "${slot#* }"
  session $slot &
  running=$((running + 1))
done
wait

# Sums "attempts crashes" over the tallies of the named folders.
tally() { cat "${@/%//tally}" | awk '{ a += $1; c += $2 } END { print a + 0, c + 0 }'; }
ours=$(cat "$tmp"/run*/verdict "$tmp"/control*/verdict | grep -c -v -x -e passed -e crashed)
read -r tried crashed <<< "$(tally "$tmp"/run*)"
read -r control_tried control_crashed <<< "$(tally "$tmp"/control*)"
completed=$(grep -l -x passed "$tmp"/run*/verdict | wc -l)
echo "host: $tried runs of $runs sessions with the plug-in, $crashed crashed or hung in the host's own code;" \
  "$control_tried runs of $controls sessions with the host's amplifier, $control_crashed crashed or hung"
[ "$ours" -eq 0 ] || fail "$ours sessions failed or crashed in our code"
# A one-sided exact test: is the host's crash rate with the plug-in above its rate on its own?
/usr/bin/python3 - "$crashed" "$tried" "$control_crashed" "$control_tried" <<'PY' ||
import sys
from scipy.stats import fisher_exact
crashed, tried, control_crashed, control_tried = map(int, sys.argv[1:])
table = [[crashed, tried - crashed], [control_crashed, control_tried - control_crashed]]
p = fisher_exact(table, alternative="greater")[1]
print(f"host: crashes per run {crashed / tried:.3f} with the plug-in, {control_crashed / control_tried:.3f} without;"
      f" chance of so many at the host's own rate: {p:.2g}")
sys.exit(1 if p < 1e-3 else 0)
PY
  fail "the host crashes far more often with the plug-in than on its own"
[ "$completed" -gt 0 ] || fail "no session with the plug-in completed"
echo "host: $completed of $runs sessions of two tracks with two instances each exported and saved" \
  "without a fault ($(($(date +%s) - start)) s)"
last=$(grep -l -x passed "$tmp"/run*/verdict | tail -n 1)
last=${last%/verdict}
mkdir -p "$tmp/reload"
session reload "$tmp/reload" "$last/session"
[ "$(cat "$tmp/reload/verdict")" = passed ] || fail "reloading a saved session"
echo "host: the saved session reloads with its values"
