#!/usr/bin/env bash
# Host memory, measured rather than tested: the host's resident set and the shared objects it maps
# in a headless session of 16 stereo tracks with 0, 1, 4 and 16 instances of the installed plug-in,
# each count in a fresh host process, REPEATS times (the median is printed).
# Usage: memory.sh BUILD_DIR [REPEATS]. Exits 77 (skipped) when the host is not installed.
set -uo pipefail
build=$(cd "$1" && pwd)
repeats=${2:-3}
source "$(dirname "$0")/bundle.sh"

for count in 0 1 4 16; do
  figures=()
  for ((r = 1; r <= repeats; ++r)); do
    line=$(HOME="$tmp/home" timeout 300 "$lua_host" "$here/memory.lua" "$tmp/m$count-$r" "$count" 2>&1 |
             grep "^memory: ") || fail "the host did not report its memory with $count instances"
    figures+=("$line")
  done
  printf '%s\n' "${figures[@]}" | sort -t= -k3 -n | sed -n "$(((repeats + 1) / 2))p"
done
