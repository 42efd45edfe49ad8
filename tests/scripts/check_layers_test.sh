#!/usr/bin/env bash
# scripts/check-layers on small trees: a clean tree passes; each line of the table, added to it,
# must fail (or pass) as its last column says, and a failure must name the offending file.
set -uo pipefail
script="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A tree that follows every rule, down to the exceptions the rules grant.
make_clean_tree() {
  local t=$1
  mkdir -p "$t"/{devcmd,platform/linux,sim/os,sim/transport,tamflash/{info,memory,shared},quenview/discovery,quenview/snapshot,tamline}
  printf '#include "platform/volume.h"\n#include <cstdint>\n' >"$t/devcmd/commands.cpp"
  printf '#include <fcntl.h>\n#include <scsi/sg.h>\n#include "platform/volume.h"\n' >"$t/platform/linux/sg.cpp"
  printf '#include "devcmd/byte_order.h"\n#include "platform/volume.h"\n' >"$t/sim/nand.cpp"
  printf '#include <sys/mman.h>\n' >"$t/sim/os/mapped_region_posix.cpp"
  printf '#include "sim/mapped_region.h"\n' >"$t/sim/mapped_region.cpp"
  printf '#include "sim/bench.h"\n#include "platform/usb_machine.h"\n' >"$t/sim/transport/machine_provider.cpp"
  printf '#include "tamflash/run.h"\n#include "sim/transport/sim_volume.h"\n' >"$t/tamflash/main.cpp"
  printf '#include "devcmd/device_layout.h"\n' >"$t/tamflash/cmd_info.cpp"
  printf '#include "tamflash/info/info_commands.h"\n#include "tamflash/memory/memory_commands.h"\n' \
    >"$t/tamflash/command_registry.h"
  printf '#include "tamflash/info/info_dumps.h"\n#include "tamflash/shared/block_copy.h"\n' >"$t/tamflash/info/info_dumps.cpp"
  printf '#include "tamflash/context.h"\n#include "tamflash/media/block_erase.h"\n' >"$t/tamflash/shared/block_copy.cpp"
  printf '#include "quenview/console_list.h"\n#include "quenview/discovery/bench_opener.h"\n' >"$t/quenview/main.cpp"
  printf '#include "quenview/discovery/bench_opener.h"\n#include "sim/transport/machine_provider.h"\n' \
    >"$t/quenview/discovery/bench_opener.cpp"
  printf '#include "devcmd/viewer_io.h"\n#include "tests/fake.h"\n' >"$t/quenview/discovery/probe.cpp"
}

# file | line added to it | expected: fail or pass
cases=(
  'platform/volume.h|#include "sim/bench.h"|fail'
  'platform/volume.h|#include "devcmd/device.h"|fail'
  'devcmd/commands.cpp|#include "tamflash/context.h"|fail'
  'devcmd/commands.cpp|#include "quenview/discovery/probe.h"|fail'
  'sim/nand.cpp|#include "tamflash/records/info_block.h"|fail'
  'sim/nand.cpp|  #  include "quenview/discovery/info_block.h"|fail'
  'sim/nand.cpp|#include "devcmd/device_layout.h"|fail'
  'tamflash/cmd_info.cpp|#include "quenview/discovery/probe.h"|fail'
  'tamflash/cmd_info.cpp|#include "sim/transport/sim_volume.h"|fail'
  'tamflash/main.cpp|#include "sim/bench.h"|fail'
  'quenview/discovery/probe.cpp|#include "tamflash/records/info_block.h"|fail'
  'quenview/discovery/probe.cpp|#include "sim/transport/machine_provider.h"|fail'
  # The programs of the viewer's kind take the bench from the one opener, never by themselves.
  'quenview/main.cpp|#include "sim/transport/machine_provider.h"|fail'
  'quenview/snapshot/main.cpp|#include "sim/transport/machine_provider.h"|fail'
  'tamline/main.cpp|#include "sim/transport/machine_provider.h"|fail'
  'quenview/snapshot/snapshot.cpp|#include "sim/transport/machine_provider.h"|fail'
  'quenview/discovery/bench_opener.cpp|#include "sim/transport/sim_volume.h"|pass'
  'quenview/discovery/bench_opener.cpp|#include "sim/bench.h"|fail'
  'quenview/discovery/probe.cpp|#include <windows.h>|fail'
  'quenview/discovery/probe.cpp|#include <Windows.h>|fail'
  'devcmd/commands.cpp|#include <unistd.h>|fail'
  'tamflash/cmd_info.cpp|#include <sys/ioctl.h>|fail'
  'sim/nand.cpp|#include <sys/file.h>|fail'
  'platform/linux/sg.cpp|#include <libudev.h>|pass'
  'sim/mapped_region.cpp|#include <sys/mman.h>|fail'
  'sim/transport/sim_volume.cpp|#include <sys/file.h>|fail'
  'sim/os/mapped_region_posix.cpp|#include <unistd.h>|pass'
  'sim/os/lock_file_windows.cpp|#include <windows.h>|pass'
  'tamflash/cmd_info.cpp|#include <cstdio>|pass'
  'tamflash/cmd_info.cpp|// #include "quenview/x.h" in a comment|pass'
  'tamflash/info/info_dumps.cpp|#include "tamflash/memory/memory_testable.h"|fail'
  'tamflash/shared/block_copy.cpp|#include "tamflash/info/info_dumps.h"|fail'
  'tamflash/info/info_dumps.cpp|#include "tamflash/info/info_readout.h"|pass'
  'tamflash/cascade.cpp|#include "tamflash/stress/stress_commands.h"|pass'
  # An include is judged by the file it names, relative paths included.
  'sim/nand.cpp|#include "../tamflash/records/info_block.h"|fail'
  'sim/os/mapped_region_posix.cpp|#include "../../tamflash/records/info_block.h"|fail'
  'devcmd/commands.cpp|#include "./../quenview/discovery/probe.h"|fail'
  'tamflash/info/info_dumps.cpp|#include "../memory/memory_testable.h"|fail'
  'sim/nand.cpp|#include <tamflash/context.h>|fail'
  'tamflash/info/info_dumps.cpp|#include "info_readout.h"|pass'
  'tamflash/info/info_dumps.cpp|#include "../shared/block_copy.h"|pass'
  # System headers come from allow-lists: one on none of them fails anywhere.
  'devcmd/commands.cpp|#include <mntent.h>|fail'
  'tamflash/cmd_info.cpp|#include <dirent.h>|fail'
  'quenview/discovery/probe.cpp|#include <pthread.h>|fail'
  'devcmd/commands.cpp|#include <chrono>|pass'
  'devcmd/commands.cpp|#include <nlohmann/json.hpp>|pass'
  'quenview/discovery/probe.cpp|#include <QWidget>|pass'
  # Every source suffix is read.
  'devcmd/legacy.cc|#include "tamflash/context.h"|fail'
  'devcmd/table.inl|#include "sim/bench.h"|fail'
  'platform/linux/sg.hxx|#include "devcmd/device.h"|fail'
  # Of the spine, a family and the folders below it include only the headers they share.
  'tamflash/info/info_dumps.cpp|#include "tamflash/cascade.h"|fail'
  'tamflash/shared/block_copy.cpp|#include "tamflash/run.h"|fail'
  'tamflash/info/info_dumps.cpp|#include "tamflash/prompt.h"|pass'
)

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

make_clean_tree "$work/clean"
if ! out=$("$script" "$work/clean" 2>&1); then
  fail "clean tree rejected: $out"
fi

n=0
for c in "${cases[@]}"; do
  IFS='|' read -r file text expect <<<"$c"
  n=$((n + 1))
  tree="$work/case$n"
  make_clean_tree "$tree"
  printf '%s\n' "$text" >>"$tree/$file"
  out=$("$script" "$tree" 2>&1)
  rc=$?
  if [[ $expect == fail ]]; then
    [[ $rc -ne 0 ]] || fail "$file: '$text' was accepted"
    [[ "$out" == *"$file:"* ]] || fail "$file: '$text' not named in: $out"
  else
    [[ $rc -eq 0 ]] || fail "$file: '$text' was rejected: $out"
  fi
done

# A listed exception passes; the same include from another file still fails.
tree="$work/allow"
make_clean_tree "$tree"
mkdir -p "$tree/scripts"
printf '# known\nsim/nand.cpp tamflash/records/info_block.h\n' >"$tree/scripts/check-layers.allow"
printf '#include "tamflash/records/info_block.h"\n' >>"$tree/sim/nand.cpp"
"$script" "$tree" >/dev/null 2>&1 || fail "allow-listed include rejected"
printf '#include "tamflash/records/info_block.h"\n' >>"$tree/sim/mapped_region.cpp"
"$script" "$tree" >/dev/null 2>&1 && fail "include outside the allow-list accepted"

[[ $failures -eq 0 ]] && echo "check-layers: ${#cases[@]} cases and the allow-list behave"
exit $((failures != 0))
