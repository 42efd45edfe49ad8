#!/usr/bin/env bash
# The Windows viewer lists a bench exactly as the Linux viewer does: one bench made by the Linux
# drivesim, "quenview --list --json" from both builds, the outputs compared (line ends aside).
#   same_list.sh LINUX_BIN WINDOWS_BIN   (folders holding drivesim and quenview, quenview.exe)
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 LINUX_BIN WINDOWS_BIN" >&2; exit 2; }
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
root=$(cd "$(dirname "$0")/../../.." && pwd)
for program in "$linux/drivesim" "$linux/quenview" "$windows/quenview.exe"; do
  [ -x "$program" ] || { echo "same_list: $program is not built" >&2; exit 1; }
done

# Under /tmp, which wine reaches through its Z: drive.
work=$(mktemp -d /tmp/quenview-same-list.XXXXXX)
trap 'rm -rf "$work"' EXIT
bench="$work/bench"

# Drives with and without stored settings, one behind a hub, one that fails its identification.
"$linux/drivesim" init "$bench" >/dev/null
"$linux/drivesim" hub "$bench" 1-4 --ports 4 --description "Generic USB Hub" >/dev/null
"$linux/drivesim" add "$bench" E --port 1-1 >/dev/null
"$linux/drivesim" add "$bench" F --port 1-2 >/dev/null
"$linux/drivesim" add "$bench" G --port 1-4.2 >/dev/null
"$linux/drivesim" add "$bench" H --port 1-4.3 >/dev/null
cat >"$work/flash_S.dat" <<'SETTINGS'
CodeBlkMark=CodeMark VendorName=BENCHVEN ProductName=SimulatedDrive ProductRev=1.23
FlashTiming=33 VoltageCTRL=25 ReqStr_SerialNumber=0123456789AB
SETTINGS
"$linux/drivesim" mp "$bench" E --settings "$work/flash_S.dat" --record mpVersion=1.65.13.11 \
  --record year=2008 --record month=9 --record day=24 --record eccBits=24 >/dev/null
"$linux/drivesim" mp "$bench" G --settings "$work/flash_S.dat" --record prescanOption=5 >/dev/null
# H's first INQUIRY fails: armed anew before each listing, since a listing uses it up.
fail_h() { "$linux/drivesim" fault "$bench" H --clear --platform "Inquiry:1" >/dev/null; }

fail_h
"$linux/quenview" --list --json --bench "$bench" >"$work/linux.json"
fail_h
status=0
"$root/cmake/wine-run" "$windows/quenview.exe" --list --json --bench "Z:${bench//\//\\}" \
  >"$work/windows.json" 2>"$work/windows.err" || status=$?
if grep -q "this build has no simulated bench" "$work/windows.err"; then
  echo "same_list: skipped, this quenview.exe has no simulated bench (the Windows bench is not built)"
  exit 0
fi
if [ $status -ne 0 ]; then
  echo "same_list: quenview.exe --list --json failed with status $status:" >&2
  cat "$work/windows.err" >&2
  exit 1
fi
tr -d '\r' <"$work/windows.json" >"$work/windows.lf.json"
if ! diff -u "$work/linux.json" "$work/windows.lf.json"; then
  echo "same_list: the Windows viewer lists the bench differently (diff above: - Linux, + Windows)" >&2
  exit 1
fi
echo "same_list: both builds list the same $(grep -c '"letter"' "$work/linux.json" || true) drives"
