# Sourced by the host scripts beside it: a temporary home for the host and the product, the
# bundle installed from the build tree $build into a temporary VST 3 folder and indexed by the
# host's scanner. Sets lua_host, here, tmp, bundle and binaries; exits 77 (skipped) when the host is
# not installed.
lua_host=$(command -v ardour7-lua || true)
scanner=/usr/lib/ardour7/ardour-vst3-scanner
if [ -z "$lua_host" ] || [ ! -x "$scanner" ]; then
  echo "SKIPPED: Ardour 7 (ardour7-lua and $scanner) is not installed; scripts/setup installs it"
  exit 77
fi
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

tmp=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-host.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
# On standard error too, so a failure inside a command substitution still says what failed.
fail() {
  echo "FAILED: $*"
  echo "FAILED: $*" >&2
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
