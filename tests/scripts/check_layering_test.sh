#!/usr/bin/env bash
# The layering check on small trees of its own: each row puts one line into
# one file and says whether the check must fail, and then that it names the
# offending file and line.
set -euo pipefail
check=${1:?usage: check_layering_test.sh scripts/check-layering}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name | file | line | expect (fail/pass)
cases=(
  'platform includes host_discovery|platform/arp.cpp|#include "host_discovery/scan_engine.h"|fail'
  'vendor_directory includes ui_common by angle brackets|vendor_directory/vendor_lookup.h|#include <ui_common/whole_file.h>|fail'
  'indented include with spaces after the hash|platform/a.h|  #  include "scanner_dialog/main_dialog.h"|fail'
  'host_discovery includes a program|host_discovery/scan_engine.cpp|#include "window_scanner/run_time.h"|fail'
  'ui_common includes a program|ui_common/spin.cpp|#include "scanner_dialog/dialog_controls.h"|fail'
  'one program includes the other|window_scanner/scan_window.cpp|#include "scanner_dialog/main_dialog.h"|fail'
  'the network helper includes Qt code|net_helper/helper_loop.cpp|#include "ui_common/whole_file.h"|fail'
  'platform includes itself|platform/arp.cpp|#include "platform/arp_packet.h"|pass'
  'a program includes lower layers|scanner_dialog/main_dialog.cpp|#include "host_discovery/scan_engine.h"|pass'
  'a commented-out include|platform/arp.cpp|// #include "host_discovery/scan_engine.h"|pass'
  'a system header of the same name|platform/arp.cpp|#include <linux/if_packet.h>|pass'
)

failures=0
for row in "${cases[@]}"; do
  IFS='|' read -r name file line expect <<<"$row"
  tree=$work/tree
  rm -rf "$tree"
  mkdir -p "$tree/$(dirname "$file")" "$tree/platform"
  printf '#include <cstdint>\n%s\n' "$line" >"$tree/$file"
  if out=$("$check" "$tree" 2>&1); then got=pass; else got=fail; fi
  if [ "$got" != "$expect" ]; then
    echo "FAILED: $name: expected $expect, got $got: $out"
    failures=$((failures + 1))
  elif [ "$got" = fail ] && [[ $out != *"$file:2:"* ]]; then
    echo "FAILED: $name: the message does not name $file:2: $out"
    failures=$((failures + 1))
  fi
done
((failures == 0)) || exit 1
echo "layering check: every case as expected"
