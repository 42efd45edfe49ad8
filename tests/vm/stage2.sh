#!/bin/bash
# Runs inside the test VM as root, in a chroot of the host: finds each bench drive by its USB
# identity in sysfs and runs the console tool and the viewer on it through the real kernel.
# Usage: stage2.sh RESULTS (RESULTS/vm.env names the programs and the drives).
set -u
results=$1
. "$results/vm.env"
out=$results/vm
mkdir -p "$out"

# The sg node under the USB device with this serial; names follow probe order, so go by sysfs.
sg_of_serial() {
  local dev node
  for dev in /sys/bus/usb/devices/*; do
    [ -f "$dev/serial" ] && [ "$(cat "$dev/serial")" = "$1" ] || continue
    node=$(find "$dev/" -path '*/scsi_generic/sg*' -maxdepth 8 -type d 2>/dev/null | head -1)
    [ -n "$node" ] && echo "$(basename "$dev") /dev/$(basename "$node")" && return 0
  done
  return 1
}

for serial in $DRIVE_SERIALS; do
  found=""
  for _ in $(seq 1 60); do
    found=$(sg_of_serial "$serial") && break
    sleep 0.5
  done
  [ -n "$found" ] || { echo "no sg node for serial $serial"; ls -l /sys/bus/usb/devices/; dmesg | tail -n 60; exit 1; }
  echo "$serial $found" >>"$out/nodes.txt"
done

read -r _ port sg <"$out/nodes.txt"
cd "$results/work" || exit 1
run() {  # run NAME ANSWER ARGS...
  local name=$1 answer=$2
  shift 2
  printf '%s' "$answer" | "$TAMFLASH" "$sg" "$@" >"$out/$name.out" 2>&1
  echo "$name exit $?" >>"$out/exits.txt"
}
. "$results/runs.sh"
"$QUENVIEW" --list --json >"$out/list.json" 2>"$out/list.err"
echo "list exit $?" >>"$out/exits.txt"
exit 0
