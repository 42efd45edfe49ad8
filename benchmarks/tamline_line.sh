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
#   RUNS=N sets how many times each line runs (default 30: the per-drive medians need that many to
#   settle below the noise of one run on two cores).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(cd "${1:-build/default/bin}" && pwd)
timing=${2:-real}
root=$(pwd)
work=$(mktemp -d /tmp/tamline-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
letters=(E F G H I J K L M N O P Q R S T)
runs=${RUNS:-30}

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

# All sixteen at once, several times: the line's time is the median run, each drive's tool time
# the median of its own.
median() { python3 -c 'import statistics,sys; print(statistics.median(float(x) for x in sys.argv[1:]))' "$@"; }
walls=() cpus=()
for i in $(seq "$runs"); do
  fresh "$work/sixteen" "$work/line"
  timed "$work/t" "$bin/tamline" --bench "$work/line" --log "$work/logs1" --json "$work/line$i.json" -- -winfo >/dev/null || true
  walls+=("$(wall_of "$work/t")")
  cpus+=("$(cpu_of "$work/t")")
done
parallel=$(median "${walls[@]}")
parallel_cpu=$(median "${cpus[@]}")
tool_in_line=$(max_seconds "$work/line1.json")
awk -v p="$parallel" -v s="$line_alone" -v pc="$parallel_cpu" -v sc="$line_alone_cpu" 'BEGIN {
  printf "16 drives -winfo in parallel: %.2f s (median of the runs); one drive alone on the line: %.2f s; ratio %.2f (target <= 1.3)\n", p, s, p / s
  printf "  CPU: %.2f s for the 16-drive line (%.3f s per drive), %.3f s for the one-drive line\n", pc, pc / 16, sc }'
awk -v t="$tool_in_line" -v a="$tool_alone" -v ac="$tool_alone_cpu" 'BEGIN {
  printf "  tamflash part: slowest drive %.2f s in the line, %.2f s alone (ratio %.2f); tamflash alone uses %.3f s CPU\n", t, a, t / a, ac }'

# The same with one drive whose erases fail, as many times: each other drive's median tool time
# against its median in the clean lines. A single pair of runs differs by a fifth or more on two
# cores shared by sixteen tools of a tenth of a second each, fault or not, so the same figure
# between the two halves of the clean runs is printed beside it as the noise floor.
for i in $(seq "$runs"); do
  fresh "$work/sixteen" "$work/fault"
  "$bin/drivesim" fault "$work/fault" E --erase-fail 1 --erase-fail 2 --erase-fail 3 >/dev/null
  "$bin/tamline" --bench "$work/fault" --log "$work/logs2" --json "$work/fault$i.json" -- -winfo >/dev/null || true
done
python3 - "$work" "$runs" "${letters[@]:1}" <<'PY'
import json, statistics, sys
work, runs, letters = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
def times(prefix, first, last):
    per = {l: [] for l in letters}
    for i in range(first, last + 1):
        for d in json.load(open(f"{work}/{prefix}{i}.json"))["drives"]:
            if d["letter"] in per:
                per[d["letter"]].append(d["seconds"])
    return {l: statistics.median(v) for l, v in per.items()}
def worst(a, b):
    return max(abs(b[l] - a[l]) / a[l] * 100 for l in letters)
clean, fault = times("line", 1, runs), times("fault", 1, runs)
half = runs // 2
noise = worst(times("line", 1, half), times("line", half + 1, runs)) if half else float("nan")
print(f"one drive with erase faults: the others' median tool times change by at most {worst(clean, fault):.1f} % "
      f"(target <= 10 %); between two halves of the clean runs: {noise:.1f} %")
PY
