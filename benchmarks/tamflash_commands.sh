#!/usr/bin/env bash
# Whole-command timings of tamflash on a simulated bench: wall time per command and requests per
# second (counted with the request trace).
#   benchmarks/tamflash_commands.sh [BIN]      (BIN defaults to build/default/bin)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(cd "${1:-build/default/bin}" && pwd)
root=$(pwd)
work=$(mktemp -d /tmp/tamflash-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

"$bin/drivesim" init "$work/bench" >/dev/null
"$bin/drivesim" add "$work/bench" F --flash interleave-k8g >/dev/null  # 16 384 blocks
"$bin/drivesim" add "$work/bench" G --flash slc2k >/dev/null           # 128 MiB
"$bin/drivesim" add "$work/bench" H --flash slc2k-2plane >/dev/null    # two chips
"$bin/drivesim" images "$work/files" >/dev/null
cp "$root"/examples/*.dat "$work/files/"
cd "$work/files"
export DRIVESIM_BENCH="$work/bench"

measure() {  # label drive switch...
  local label=$1
  shift
  local trace="$work/trace-$RANDOM.jsonl"
  local start end
  start=$(date +%s.%N)
  DEVCMD_TRACE="$trace" "$bin/tamflash" "$@" </dev/null >"$work/out.txt" 2>&1 || true
  end=$(date +%s.%N)
  local requests
  requests=$(wc -l <"$trace")
  awk -v l="$label" -v s="$start" -v e="$end" -v n="$requests" \
    'BEGIN { t = e - s; printf "%-40s %8.3f s %9d requests %10.0f requests/s\n", l, t, n, n / t }'
}

measure "-er3 whole flash, 16384 blocks" f: -er3
measure "-revert, 128 MiB SLC" g: -revert
measure "-chkblk mode 0, two chips" h: -chkblk 0
