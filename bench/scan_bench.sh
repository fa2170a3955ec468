#!/usr/bin/env bash
# bench/scan_bench.sh BUILD_DIR [bench24|bench16 ...]
# Level-5 scans of the lab's benchmark LANs (the bench lines of
# tests/netlab/topology.txt: a /24 and a /16 with a few live hosts spread
# over them) by the scan engine in-process (bench/scan_bench, as root), by the
# engine through the network helper (scan_bench --helper: every ARP request
# goes through one helper process), by arp-scan and by nmap -sn -n, every
# one inside the lab's scanner namespace of a lab that this script brings
# up and tears down. Prints one line per run: wall time, peak resident
# memory and the live hosts found against those that exist; for the engine
# also its peak of open descriptors, and for the helper run the helper's
# own peak memory and descriptors. A run that fails (the helper not started,
# a tool missing, the time-out) prints FAILED, its exit status and its
# error output instead: nothing of it was measured. The /16's design floor, addresses x 1.25 s
# / 512 probes, is 160 s.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?build directory}" && pwd)
shift
topologies=("$@")
((${#topologies[@]})) || topologies=(bench24 bench16)
netlab=$top/tests/netlab/netlab
work=$(mktemp -d)
lab=
cleanup() {
  [ -z "$lab" ] || "$netlab" down "$lab" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# run TOOL COUNT_COMMAND CMD...: runs CMD in the scanner namespace under
# /usr/bin/time, counts the live hosts of its output with COUNT_COMMAND.
run() {
  local tool=$1 count=$2
  shift 2
  local out=$work/$tool.out tim=$work/$tool.time err=$work/$tool.err status=0
  "$netlab" exec "$lab" scan /usr/bin/time -v -o "$tim" timeout 1800 "$@" >"$out" 2>"$err" || status=$?
  if ((status != 0)); then
    local why="exit status $status"
    ((status != 124)) || why="$why: timed out"
    printf '%-8s %-10s FAILED (%s), its error output:\n' "$topology" "$tool" "$why"
    sed 's/^/    /' "$err"
    failed=1
    return
  fi
  local wall rss found
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$tim")
  rss=$(awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$tim")
  found=$(eval "$count" <"$out")
  extra=$(awk '/^peak_fds / { printf "  fds %s", $2 }
               /^helper_peak_rss_kb / { printf "  helper peak %.1f MB", $2 / 1024 }
               /^helper_peak_fds / { printf " fds %s", $2 }' "$out")
  printf '%-8s %-10s wall %-9s peak %6s MB  hosts %s/%s%s\n' "$topology" "$tool" "$wall" "$rss" "$found" "$live" "$extra"
}

failed=0
for topology in "${topologies[@]}"; do
  # The whole LAN of the scanner, as the topology gives it.
  read -r first last cidr < <("$netlab" range "$topology") || exit 64
  lab=ltvscan$$
  NETLAB_QUIET=1 "$netlab" up "$lab" "$topology"
  own=$("$netlab" hosts "$lab" | awk '$1 == "scan" { print $2; exit }')
  "$netlab" hosts "$lab" | awk '$1 != "scan" { print $2 }' | sort >"$work/live"
  live=$(wc -l <"$work/live")
  # Each tool's hosts, checked against the lab's: only addresses that exist count.
  in_lab="sort -u | comm -12 - $work/live | wc -l"
  rows="awk '/^[0-9]+\\. / { sub(/ +\$/, \"\", \$2); print \$2 }' | $in_lab"
  run engine "$rows" "$build/bench/scan_bench" "$first" "$last" 5
  run helper "$rows" "$build/bench/scan_bench" --helper "$build/bin/lantrova-net-helper" "$first" "$last" 5
  run arp-scan "awk '/^198\\./ { print \$1 }' | $in_lab" arp-scan -I eth0 -x "$cidr"
  run nmap "awk '/^Nmap scan report for/ { print \$5 }' | grep -vx '$own' | $in_lab" nmap -sn -n "$cidr"
  "$netlab" down "$lab" >/dev/null 2>&1 || true
  lab=
done
exit "$failed"
