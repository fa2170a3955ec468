#!/usr/bin/env bash
# The layering check on small trees of its own: each row writes one line
# (\n: several) into one file of a small tree and says whether the check must
# fail, and then that it names the file and the line (the file's last). The
# tree's CMake files define four targets, each compiling a source of its
# own folder; rows of the table "split" check a table of its own whose
# folders have sub-folders.
set -euo pipefail
check=${1:?usage: check_layering_test.sh scripts/check-layering}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%s\n' 'platform:' 'platform/wire:' 'platform/netcore: platform/wire' \
  'net_helper: platform/wire platform/netcore' 'host_discovery: platform' 'window_scanner: platform' >"$work/split.txt"

# name | table (real/split) | file | line | expect (fail/pass)
cases=(
  'platform includes host_discovery|real|platform/network/arp.cpp|#include "host_discovery/scan_engine.h"|fail'
  'platform includes vendor_directory|real|platform/network/adapters.cpp|#include "vendor_directory/vendor_lookup.h"|fail'
  'vendor_directory includes ui_common by angle brackets|real|vendor_directory/vendor_lookup.h|#include <ui_common/whole_file.h>|fail'
  'indented include with spaces after the hash|real|platform/network/a.h|  #  include "scanner_dialog/main_dialog.h"|fail'
  'host_discovery includes a program|real|host_discovery/scan_engine.cpp|#include "window_scanner/run_time.h"|fail'
  'ui_common includes a program|real|ui_common/spin.cpp|#include "scanner_dialog/dialog_controls.h"|fail'
  'one program includes the other|real|window_scanner/scan_window.cpp|#include "scanner_dialog/main_dialog.h"|fail'
  'window_scanner includes host_discovery|real|window_scanner/scan_window.cpp|#include "host_discovery/probes.h"|fail'
  'a relative include climbs into another folder|real|window_scanner/scan_window.cpp|#include "../host_discovery/probes.h"|fail'
  'the network helper includes Qt code|real|net_helper/helper_loop.cpp|#include "ui_common/whole_file.h"|fail'
  'a folder without a line in the table|real|newfolder/thing.cpp|#include "platform/network/arp.h"|fail'
  'window_scanner links host_discovery|real|window_scanner/CMakeLists.txt|target_link_libraries(lantrova_window PRIVATE lantrova_discovery)|fail'
  'a link split over lines names the target'"'"'s line|real|window_scanner/CMakeLists.txt|target_link_libraries(lantrova_window\n  PRIVATE Threads::Threads\n  lantrova_discovery)|fail'
  'a link of a program'"'"'s target written in tests/|real|tests/CMakeLists.txt|target_link_libraries(lantrova_window PRIVATE lantrova_discovery)|fail'
  'the helper includes the programs'"'"' network code|real|net_helper/helper_loop.cpp|#include "platform/network/arp.h"|fail'
  'the helper links the programs'"'"' network code|real|net_helper/CMakeLists.txt|target_link_libraries(lantrova_net_helper PRIVATE lantrova_network)|fail'
  'the helper'"'"'s kernel calls include the programs'"'"' code|real|platform/netcore/route_socket.cpp|#include "platform/network/net_means.h"|fail'
  'the helper'"'"'s pure code includes its kernel calls|real|platform/wire/arp_packet.cpp|#include "platform/netcore/route_socket.h"|fail'
  'platform includes itself|real|platform/network/arp.cpp|#include "platform/wire/arp_packet.h"|pass'
  'a program includes lower layers|real|scanner_dialog/main_dialog.cpp|#include "host_discovery/scan_engine.h"|pass'
  'tests include anything|real|tests/window_scanner/scan_window_test.cpp|#include "scanner_dialog/main_dialog.h"|pass'
  'a commented-out include|real|platform/network/arp.cpp|// #include "host_discovery/scan_engine.h"|pass'
  'a system header of the same name|real|platform/network/arp.cpp|#include <linux/if_packet.h>|pass'
  'a commented-out link|real|window_scanner/CMakeLists.txt|# target_link_libraries(lantrova_window PRIVATE lantrova_discovery)|pass'
  'a program links what it may use|real|window_scanner/CMakeLists.txt|target_link_libraries(lantrova_window PRIVATE lantrova_wire)|pass'
  'the helper compiles the programs'"'"' code by its path in the tree|real|net_helper/CMakeLists.txt|add_library(lantrova_net_helper STATIC helper_loop.cpp ${PROJECT_SOURCE_DIR}/platform/network/arp.cpp)|fail'
  'the helper compiles the programs'"'"' code by a relative path|real|net_helper/CMakeLists.txt|add_executable(lantrova-net-helper main.cpp ../platform/network/arp.cpp)|fail'
  'a source on the last of several lines|real|net_helper/CMakeLists.txt|add_library(lantrova_net_helper STATIC\n  helper_loop.cpp\n  ${CMAKE_SOURCE_DIR}/platform/network/arp.cpp)|fail'
  'a source added to a program from its own folder'"'"'s path|real|window_scanner/CMakeLists.txt|target_sources(lantrova_window PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../host_discovery/probes.cpp)|fail'
  'a source through a variable set before|real|net_helper/CMakeLists.txt|set(ARP_SOURCES ${PROJECT_SOURCE_DIR}/platform/network/arp.cpp)\nadd_library(lantrova_net_helper STATIC ${ARP_SOURCES})|fail'
  'a folder compiles its own sources by path|real|net_helper/CMakeLists.txt|add_library(lantrova_net_helper STATIC helper_loop.cpp ${CMAKE_CURRENT_SOURCE_DIR}/pin_rules.cpp ../net_helper/token_bucket.cpp)|pass'
  'a generated source in the build tree|real|window_scanner/CMakeLists.txt|add_library(lantrova_window_vendor_text STATIC ${CMAKE_CURRENT_BINARY_DIR}/generated/window_vendor_text.cpp)|pass'
  'a source through a variable not known here|real|window_scanner/CMakeLists.txt|add_executable(${name} ${T_SOURCES})|pass'
  'another folder'"'"'s data as a generator'"'"'s input|real|window_scanner/CMakeLists.txt|add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/text.cpp\n  COMMAND gen ${PROJECT_SOURCE_DIR}/vendor_directory/data/oui.csv\n  DEPENDS ${PROJECT_SOURCE_DIR}/vendor_directory/data/oui.csv)|pass'
  'a sub-folder uses what its line allows|split|platform/netcore/links.cpp|#include "platform/wire/record.h"|pass'
  'a sub-folder uses its sibling|split|platform/wire/record.cpp|#include "platform/netcore/links.h"|fail'
  'the helper uses a sub-folder it is not given|split|net_helper/helper_loop.cpp|#include "platform/desktop/open_url.h"|fail'
  'the helper uses the rest of the parent folder|split|net_helper/helper_loop.cpp|#include "platform/network/arp.h"|fail'
  'a folder given the parent uses its sub-folders|split|host_discovery/probes.cpp|#include "platform/wire/record.h"|pass'
)

# The tree every row starts from; it passes as it is.
base_tree() {
  local tree=$1
  mkdir -p "$tree/platform/wire" "$tree/platform/network" "$tree/host_discovery" "$tree/window_scanner"
  printf '%s\n' 'add_library(lantrova_wire STATIC address_text.cpp)' >"$tree/platform/wire/CMakeLists.txt"
  printf '%s\n' 'add_library(lantrova_network STATIC arp.cpp)' >"$tree/platform/network/CMakeLists.txt"
  printf '%s\n' 'add_library(lantrova_discovery STATIC probes.cpp)' \
    'target_link_libraries(lantrova_discovery PUBLIC lantrova_wire)' >"$tree/host_discovery/CMakeLists.txt"
  printf '%s\n' '# The window program.' 'add_library(lantrova_window STATIC scan_window.cpp)' \
    'target_link_libraries(lantrova_window PUBLIC lantrova_wire Qt6::Widgets)' >"$tree/window_scanner/CMakeLists.txt"
}

failures=0
tree=$work/tree
for row in "${cases[@]}"; do
  IFS='|' read -r name table file line expect <<<"$row"
  rm -rf "$tree"
  base_tree "$tree"
  mkdir -p "$tree/$(dirname "$file")"
  [ -e "$tree/$file" ] || printf '\n' >"$tree/$file"
  printf '%b\n' "$line" >>"$tree/$file"
  where="$file:$(wc -l <"$tree/$file"):"
  options=()
  [ "$table" = real ] || options=(--table "$work/$table.txt")
  if out=$("$check" "${options[@]}" "$tree" 2>&1); then got=pass; else got=fail; fi
  if [ "$got" != "$expect" ]; then
    echo "FAILED: $name: expected $expect, got $got: $out"
    failures=$((failures + 1))
  elif [ "$got" = fail ] && [[ $out != *"$where"* ]]; then
    echo "FAILED: $name: the message does not name $where: $out"
    failures=$((failures + 1))
  fi
done

# A table that names a folder without a line of its own is refused, and
# the message names it. The table has a line for every folder of the base
# tree, which passes it without the misspelt name: only the name can fail.
printf '%s\n' 'platform/wire:' 'platform/network: platform/wire' 'host_discovery: platform/wire' \
  'window_scanner: platform/wire' >"$work/good.txt"
printf '%s\n' 'platform/wire:' 'platform/network: platform/wire' 'host_discovery: platform/wire' \
  'window_scanner: platform/wire platfrom' >"$work/typo.txt"
rm -rf "$tree" && base_tree "$tree"
if ! out=$("$check" --table "$work/good.txt" "$tree" 2>&1); then
  echo "FAILED: the base tree fails the table without the misspelt folder: $out"
  failures=$((failures + 1))
elif out=$("$check" --table "$work/typo.txt" "$tree" 2>&1); then
  echo "FAILED: a table with a misspelt folder was accepted"
  failures=$((failures + 1))
elif [[ $out != *platfrom* ]]; then
  echo "FAILED: the refusal of a misspelt table does not name the folder: $out"
  failures=$((failures + 1))
fi

((failures == 0)) || exit 1
echo "layering check: every case as expected"
