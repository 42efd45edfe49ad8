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

# Pulls the last drive out at the bench and plugs it in again: the bridge disconnects and
# reconnects the device, and the kernel drops and finds it again.
request() {  # the host runs "drivesim VERB BENCH LETTER" and answers with "ack"
  echo "$1" >"$results/request.tmp" && mv "$results/request.tmp" "$results/request"
  for _ in $(seq 1 100); do
    [ -f "$results/ack" ] && rm -f "$results/ack" && return 0
    sleep 0.1
  done
  return 1
}
if [ -n "${PLUG_LETTER:-}" ]; then
  request "unplug $PLUG_LETTER" || echo "no answer to unplug" >>"$out/plug.txt"
  gone=no
  for _ in $(seq 1 60); do
    sg_of_serial "$PLUG_SERIAL" >/dev/null || { gone=yes && break; }
    sleep 0.25
  done
  echo "gone after unplug: $gone" >>"$out/plug.txt"
  request "plug $PLUG_LETTER" || echo "no answer to plug" >>"$out/plug.txt"
  back=""
  for _ in $(seq 1 60); do
    back=$(sg_of_serial "$PLUG_SERIAL") && break
    sleep 0.25
  done
  read -r port2 sg2 <<<"$back"
  echo "back after plug: ${port2:-no}" >>"$out/plug.txt"
  [ -n "${sg2:-}" ] && printf N | "$TAMFLASH" "$sg2" -rinfo >"$out/replug.out" 2>&1
fi

# A user who is not root: the block device is refused with the sg node named, the sg node with
# read-write access works.
read -r serial port sg <"$out/nodes.txt"
sd=$(find "/sys/bus/usb/devices/$port/" -maxdepth 8 -path '*/block/sd*' -prune -type d 2>/dev/null | head -1)
chmod 666 "$sg"
printf N | setpriv --reuid=65534 --regid=65534 --clear-groups "$TAMFLASH" "/dev/$(basename "$sd")" -rinfo \
  >"$out/nonroot_sd.out" 2>&1
echo "advice for /dev/$(basename "$sd"): $(grep -c "use $sg instead" "$out/nonroot_sd.out")" >"$out/nonroot.txt"
printf N | setpriv --reuid=65534 --regid=65534 --clear-groups "$TAMFLASH" "$sg" -rinfo >"$out/nonroot_sg.out" 2>&1
exit 0
