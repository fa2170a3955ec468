#!/usr/bin/env bash
# bench/window_scan_bench.sh [--helper] BUILD_DIR [TOPOLOGY [SCREENSHOT.png [ABOUT.png]]]
# Brings up a lab of its own (standard or bench24), runs the window
# program's scan benchmark inside the lab's scanner namespace, tears the
# lab down again. With --helper the program's echo and ARP requests go
# through the build's network helper.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
helper=()
if [ "${1:-}" = --helper ]; then helper=(--helper); shift; fi
build=${1:?build directory}
topology=${2:-standard}
shot=${3:-}
about=${4:-}
lab=ltvwsb$$
netlab=$top/tests/netlab/netlab
trap '"$netlab" down "$lab" >/dev/null 2>&1 || true' EXIT
NETLAB_QUIET=1 "$netlab" up "$lab" "$topology"
[ ${#helper[@]} = 0 ] || helper+=("$(cd "$build" && pwd)/bin/lantrova-net-helper")
# Its own error output (a helper not started, a reference tool that
# failed) goes to ours; a failure is said, not taken for a measurement.
status=0
"$netlab" exec "$lab" scan "$build/bench/window_scan_bench" "${helper[@]}" ${shot:+"$shot"} ${about:+"$about"} ||
  status=$?
if ((status != 0)); then
  echo "window_scan_bench FAILED (exit status $status); its error output is above" >&2
  exit "$status"
fi
