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

# A port configuration round trip: every one of the first 16 tree entries checked, saved (only
# ports are kept), loaded and saved again; the host does the same on the bench.
for i in $(seq 0 15); do printf 'PortIndex:%d MapPortIndex:%d\r\n' "$i" "$((i + 1))"; done >"$out/all.pcf"
"$QUENVIEW" --list --json --pcf "$out/all.pcf" --save "$out/saved.pcf" >"$out/pcf_list.json" 2>"$out/pcf_list.err"
echo "pcf exit $?" >>"$out/exits.txt"
"$QUENVIEW" --list --json --pcf "$out/saved.pcf" --save "$out/saved2.pcf" >/dev/null 2>>"$out/pcf_list.err"
echo "pcf2 exit $?" >>"$out/exits.txt"

# An ordinary USB disk: "-test" answered "N" must leave its sector 0 as it was.
if [ -n "${PLAIN_SERIAL:-}" ]; then
  plain=""
  for _ in $(seq 1 60); do
    plain=$(sg_of_serial "$PLAIN_SERIAL") && break
    sleep 0.5
  done
  read -r plain_port plain_sg <<<"$plain"
  plain_sd=$(find "/sys/bus/usb/devices/$plain_port/" -maxdepth 8 -path '*/block/sd*' -prune -type d 2>/dev/null | head -1)
  sector0() { dd if="/dev/$(basename "$plain_sd")" bs=512 count=1 iflag=direct 2>/dev/null | cksum; }
  echo "before: $(sector0)" >"$out/plain.txt"
  printf N | "$TAMFLASH" "$plain_sg" -test >"$out/plain_test.out" 2>&1
  echo "after: $(sector0)" >>"$out/plain.txt"
fi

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
  # udevd passes the kernel's events on to the viewer's event source, which a small probe prints.
  events_pid=""
  if [ -x /lib/systemd/systemd-udevd ] && [ -n "${EVENTS_PROBE:-}" ]; then
    SYSTEMD_IGNORE_CHROOT=1 /lib/systemd/systemd-udevd --daemon >"$out/udevd.log" 2>&1
    "$EVENTS_PROBE" 120 >"$out/events.txt" 2>&1 &
    events_pid=$!
    for _ in $(seq 1 100); do
      grep -q listening "$out/events.txt" 2>/dev/null && break
      sleep 0.1
    done
  fi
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
  if [ -n "$events_pid" ]; then
    for _ in $(seq 1 100); do
      uniq "$out/events.txt" | tr '\n' ' ' | grep -q 'removal arrival' && break
      sleep 0.1
    done
    kill "$events_pid" 2>/dev/null
  fi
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
# The viewer as that user: the one sg node opened to all is listed, the others are named.
setpriv --reuid=65534 --regid=65534 --clear-groups "$QUENVIEW" --list >"$out/nonroot_list.out" 2>"$out/nonroot_list.err"
exit 0
