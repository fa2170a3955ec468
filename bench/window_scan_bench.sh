#!/usr/bin/env bash
# bench/window_scan_bench.sh BUILD_DIR [TOPOLOGY [SCREENSHOT.png [ABOUT.png]]]
# Brings up a lab of its own (standard or bench24), runs the window
# program's scan benchmark inside the lab's scanner namespace, tears the
# lab down again.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?build directory}
topology=${2:-standard}
shot=${3:-}
about=${4:-}
lab=ltvwsb$$
netlab=$top/tests/netlab/netlab
trap '"$netlab" down "$lab" >/dev/null 2>&1 || true' EXIT
NETLAB_QUIET=1 "$netlab" up "$lab" "$topology"
"$netlab" exec "$lab" scan "$build/bench/window_scan_bench" ${shot:+"$shot"} ${about:+"$about"}
