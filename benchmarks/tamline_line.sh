#!/usr/bin/env bash
# The production line's parallel figures with the bench's time model: 16 drives "-winfo" at once
# against the slowest single drive alone, and how much one drive with a fault changes the time of
# the others. Not a test: it prints the figures.
#   benchmarks/tamline_line.sh [BIN] [TIMING]   (BIN defaults to build/default/bin, TIMING to real)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(cd "${1:-build/default/bin}" && pwd)
timing=${2:-real}
root=$(pwd)
work=$(mktemp -d /tmp/tamline-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
letters=(E F G H I J K L M N O P Q R S T)

make_bench() {  # DIR
  "$bin/drivesim" init "$1" >/dev/null
  "$bin/drivesim" hub "$1" 1-1 --ports 8 >/dev/null
  "$bin/drivesim" hub "$1" 1-2 --ports 8 >/dev/null
  local i=0
  for l in "${letters[@]}"; do
    "$bin/drivesim" add "$1" "$l" --port "1-$((i / 8 + 1)).$((i % 8 + 1))" --serial "SN$l" >/dev/null
    i=$((i + 1))
  done
  if ! "$bin/drivesim" timing "$1" "$timing" >/dev/null 2>&1; then
    echo "tamline_line: this drivesim has no time model (drivesim timing); figures not measured" >&2
    exit 3
  fi
}

"$bin/drivesim" images "$work/files" >/dev/null
cp "$root"/examples/*.dat "$work/files/"
cd "$work/files"

seconds() {  # JSON LETTER
  python3 -c 'import json,sys; d={x["letter"]:x for x in json.load(open(sys.argv[1]))["drives"]}; print(d[sys.argv[2]]["seconds"])' "$1" "$2"
}

# Each drive alone, one after the other: the slowest is the reference.
make_bench "$work/alone"
slowest=0
for l in "${letters[@]}"; do
  start=$(date +%s.%N)
  DRIVESIM_BENCH="$work/alone" "$bin/tamflash" "${l,,}:" -winfo </dev/null >/dev/null 2>&1
  end=$(date +%s.%N)
  slowest=$(awk -v a="$slowest" -v s="$start" -v e="$end" 'BEGIN { t = e - s; print (t > a ? t : a) }')
done

# All 16 at once.
make_bench "$work/line"
start=$(date +%s.%N)
"$bin/tamline" --bench "$work/line" --log "$work/logs1" --json "$work/line.json" -- -winfo >/dev/null || true
end=$(date +%s.%N)
parallel=$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')
awk -v p="$parallel" -v s="$slowest" \
  'BEGIN { printf "16 drives -winfo in parallel: %.2f s; slowest single drive: %.2f s; ratio %.2f (target <= 1.3)\n", p, s, p / s }'

# The same with one drive whose erases fail: the other drives' times, drive by drive.
make_bench "$work/fault"
"$bin/drivesim" fault "$work/fault" E --erase-fail 1 --erase-fail 2 --erase-fail 3 >/dev/null
"$bin/tamline" --bench "$work/fault" --log "$work/logs2" --json "$work/fault.json" -- -winfo >/dev/null || true
worst=0
for l in "${letters[@]:1}"; do
  a=$(seconds "$work/line.json" "$l")
  b=$(seconds "$work/fault.json" "$l")
  worst=$(awk -v a="$a" -v b="$b" -v w="$worst" 'BEGIN { d = (b - a) / a * 100; if (d < 0) d = -d; print (d > w ? d : w) }')
done
awk -v w="$worst" 'BEGIN { printf "one drive with erase faults: the others change by at most %.1f %% (target <= 10 %%)\n", w }'
