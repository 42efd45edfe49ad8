#!/usr/bin/env bash
# The production line's parallel figures with the bench's time model: 16 blank drives "-winfo" at
# once against the slowest single drive alone, and how much one drive with a fault changes the
# time of the others. Not a test: it prints the figures.
#   benchmarks/tamline_line.sh [BIN] [TIMING]   (BIN defaults to build/default/bin, TIMING to real)
# A line run is the viewer's scan of the drives (about 0.5 s modelled for a blank slc2k drive)
# followed by one tamflash per drive, so it is compared with a line of that one drive alone; the
# tamflash part of each drive (the JSON's seconds) is compared with tamflash run alone. CPU
# figures (user + system, the line with its children) are less sensitive to other load on the
# machine than wall times. Run it under `nice -n -10` on a shared machine to keep other work
# from stretching the wall times.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(cd "${1:-build/default/bin}" && pwd)
timing=${2:-real}
root=$(pwd)
work=$(mktemp -d /tmp/tamline-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
letters=(E F G H I J K L M N O P Q R S T)
runs=5

make_bench() {  # DIR LETTER...
  local dir=$1
  shift
  "$bin/drivesim" init "$dir" >/dev/null
  "$bin/drivesim" hub "$dir" 1-1 --ports 8 >/dev/null
  "$bin/drivesim" hub "$dir" 1-2 --ports 8 >/dev/null
  local i=0
  for l in "$@"; do
    "$bin/drivesim" add "$dir" "$l" --port "1-$((i / 8 + 1)).$((i % 8 + 1))" --serial "SN$l" >/dev/null
    i=$((i + 1))
  done
  if ! "$bin/drivesim" timing "$dir" "$timing" >/dev/null 2>&1; then
    echo "tamline_line: this drivesim has no time model (drivesim timing); figures not measured" >&2
    exit 3
  fi
}

"$bin/drivesim" images "$work/files" >/dev/null
cp "$root"/examples/*.dat "$work/files/"
cd "$work/files"

# Wall and CPU seconds of a command: "WALL CPU" on the last line of FILE.
timed() {  # FILE command...
  local file=$1
  shift
  /usr/bin/time -f '%e %U %S' -o "$file" "$@"
}
wall_of() { awk '{ w = $1 } END { print w }' "$1"; }
cpu_of() { awk '{ c = $2 + $3 } END { print c }' "$1"; }
max() { awk -v a="$1" -v b="$2" 'BEGIN { print (b > a ? b : a) }'; }

seconds() {  # JSON LETTER
  python3 -c 'import json,sys; d={x["letter"]:x for x in json.load(open(sys.argv[1]))["drives"]}; print(d[sys.argv[2]]["seconds"])' "$1" "$2"
}
max_seconds() {  # JSON
  python3 -c 'import json,sys; print(max(x["seconds"] for x in json.load(open(sys.argv[1]))["drives"]))' "$1"
}

# Templates, copied fresh for every run (a "-winfo" programs its drives).
make_bench "$work/one" E
make_bench "$work/sixteen" "${letters[@]}"
fresh() {  # TEMPLATE DIR
  rm -rf "$2"
  cp -r "$1" "$2"
}

# Each drive alone: tamflash on each of the sixteen once, and a line of one drive, several times.
fresh "$work/sixteen" "$work/alone"
tool_alone=0 tool_alone_cpu=0
for l in "${letters[@]}"; do
  timed "$work/t" env DRIVESIM_BENCH="$work/alone" "$bin/tamflash" "${l,,}:" -winfo </dev/null >/dev/null 2>&1
  tool_alone=$(max "$tool_alone" "$(wall_of "$work/t")")
  tool_alone_cpu=$(max "$tool_alone_cpu" "$(cpu_of "$work/t")")
done
line_alone=0 line_alone_cpu=0
for _ in $(seq "$runs"); do
  fresh "$work/one" "$work/b1"
  timed "$work/t" "$bin/tamline" --bench "$work/b1" --log "$work/logs0" --json "$work/one.json" -- -winfo >/dev/null || true
  line_alone=$(max "$line_alone" "$(wall_of "$work/t")")
  line_alone_cpu=$(max "$line_alone_cpu" "$(cpu_of "$work/t")")
done

# All sixteen at once.
fresh "$work/sixteen" "$work/line"
timed "$work/t" "$bin/tamline" --bench "$work/line" --log "$work/logs1" --json "$work/line.json" -- -winfo >/dev/null || true
parallel=$(wall_of "$work/t")
parallel_cpu=$(cpu_of "$work/t")
tool_in_line=$(max_seconds "$work/line.json")
awk -v p="$parallel" -v s="$line_alone" -v pc="$parallel_cpu" -v sc="$line_alone_cpu" 'BEGIN {
  printf "16 drives -winfo in parallel: %.2f s; one drive alone on the line: %.2f s; ratio %.2f (target <= 1.3)\n", p, s, p / s
  printf "  CPU: %.2f s for the 16-drive line (%.3f s per drive), %.3f s for the one-drive line\n", pc, pc / 16, sc }'
awk -v t="$tool_in_line" -v a="$tool_alone" -v ac="$tool_alone_cpu" 'BEGIN {
  printf "  tamflash part: slowest drive %.2f s in the line, %.2f s alone (ratio %.2f); tamflash alone uses %.3f s CPU\n", t, a, t / a, ac }'

# The same with one drive whose erases fail: the other drives' tamflash times, drive by drive.
fresh "$work/sixteen" "$work/fault"
"$bin/drivesim" fault "$work/fault" E --erase-fail 1 --erase-fail 2 --erase-fail 3 >/dev/null
"$bin/tamline" --bench "$work/fault" --log "$work/logs2" --json "$work/fault.json" -- -winfo >/dev/null || true
worst=0
for l in "${letters[@]:1}"; do
  a=$(seconds "$work/line.json" "$l")
  b=$(seconds "$work/fault.json" "$l")
  worst=$(awk -v a="$a" -v b="$b" -v w="$worst" 'BEGIN { d = (b - a) / a * 100; if (d < 0) d = -d; print (d > w ? d : w) }')
done
awk -v w="$worst" 'BEGIN { printf "one drive with erase faults: the others change by at most %.1f %% (target <= 10 %%)\n", w }'
