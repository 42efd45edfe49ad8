#!/usr/bin/env bash
# Runs the console tool and the viewer inside a QEMU virtual machine (no KVM needed) on bench
# drives that usbbridge presents as real USB mass-storage devices, then compares what the
# console printed with the same runs on a bench, line by line.
# Usage: run_vm_suite.sh BIN_DIR [DRIVES]   (BIN_DIR holds tamflash, quenview, drivesim, usbbridge)
# The kernel is taken from Debian's archive once and kept in $TAM_VM_CACHE
# (default ~/.cache/tamtools-vm).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
bin=$(cd "$1" && pwd)
drives=${2:-2}
cache=${TAM_VM_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tamtools-vm}
started=$(date +%s)

fail() { echo "vm: $*" >&2; exit 1; }
for tool in qemu-system-x86_64 dpkg-deb xz depmod; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps installs it)"
done
[ -x /bin/busybox ] || fail "/bin/busybox is missing (busybox-static)"

# --- kernel: the uncompressed vmlinux boots by PVH, about twice as fast as the bzImage.
kernel_dir() {
  local d
  for d in "$cache"/6.*; do
    [ -f "$d/vmlinux" ] && { echo "$d"; return 0; }
  done
  return 1
}
if ! kdir=$(kernel_dir); then
  mkdir -p "$cache"
  pkg=$(apt-cache depends linux-image-amd64 | sed -n 's/.*Depends: \(linux-image-6[^ ]*-amd64\)$/\1/p' | head -1)
  [ -n "$pkg" ] || fail "no linux-image-6.x-amd64 package in the archive"
  ver=${pkg#linux-image-}
  tmp=$(mktemp -d "$cache/.fetch.XXXXXX")
  (cd "$tmp" && apt-get download "$pkg" >/dev/null 2>&1) || fail "apt-get download $pkg failed"
  dpkg-deb -x "$tmp"/*.deb "$tmp/root"
  depmod -b "$tmp/root" "$ver"
  vmlinuz="$tmp/root/boot/vmlinuz-$ver"
  offset=$(LC_ALL=C grep -aboP '\xfd7zXZ\x00' "$vmlinuz" | head -1 | cut -d: -f1)
  [ -n "$offset" ] || fail "no xz payload in $vmlinuz"
  tail -c +"$((offset + 1))" "$vmlinuz" | xz -dc >"$tmp/vmlinux" 2>/dev/null || true
  [ "$(head -c 4 "$tmp/vmlinux" | od -An -c | tr -d ' ')" = '177ELF' ] || fail "vmlinux extraction failed"
  mkdir -p "$cache/$ver"
  mv "$tmp/root/lib/modules/$ver" "$cache/$ver/modules"
  mv "$tmp/vmlinux" "$cache/$ver/vmlinux"
  rm -rf "$tmp"
  kdir="$cache/$ver"
fi
ver=$(basename "$kdir")

# --- initramfs: static busybox, the init script and the modules with their dependencies.
initrd="$kdir/initrd-$(cksum <"$here/init.sh" | cut -d' ' -f1).cpio.gz"
if [ ! -f "$initrd" ]; then
  ird=$(mktemp -d)
  mkdir -p "$ird/bin" "$ird/proc" "$ird/sys" "$ird/dev" "$ird/lib/modules/$ver"
  cp /bin/busybox "$ird/bin/busybox"
  cp "$here/init.sh" "$ird/init"
  chmod +x "$ird/init"
  wanted="xhci-pci usb-storage sd_mod sg virtio_pci 9pnet_virtio 9p"
  for m in $wanted; do
    line=$(grep -E "(^|/)$m\.ko(\.xz)?:" "$kdir/modules/modules.dep") || fail "module $m not found"
    for f in ${line/:/}; do
      mkdir -p "$ird/lib/modules/$ver/$(dirname "$f")"
      cp "$kdir/modules/$f" "$ird/lib/modules/$ver/$f"
    done
  done
  cp "$kdir/modules/modules.dep" "$ird/lib/modules/$ver/"
  echo "options usb-storage delay_use=0" >"$ird/modprobe.conf"
  mkdir -p "$ird/etc" && mv "$ird/modprobe.conf" "$ird/etc/modprobe.conf"
  (cd "$ird" && find . | /bin/busybox cpio -o -H newc 2>/dev/null | gzip -1) >"$initrd.tmp" && mv "$initrd.tmp" "$initrd"
  rm -rf "$ird"
fi

# --- two benches made the same way: one the VM reaches through usbbridge, one for comparison.
work=$(mktemp -d "${TAM_VM_WORK:-$bin/..}/vm-run.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -n "${TAM_VM_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
results="$work/results"
mkdir -p "$results/work" "$work/ref"
letters=(F G H I)
make_bench() {
  "$bin/drivesim" init "$1" >/dev/null
  for ((i = 0; i < drives; i++)); do
    "$bin/drivesim" add "$1" "${letters[$i]}" --model R715 >/dev/null
  done
}
make_bench "$work/bench"
make_bench "$work/refbench"
"$bin/drivesim" images "$results/work" >/dev/null
cp "$src/examples/flash_S.dat" "$src/examples/Card_S.dat" "$results/work/"
cp -r "$results/work/." "$work/ref/"
serials=$(sed -n 's/.*"serial": *"\([^"]*\)".*/\1/p' "$work/bench/drives.json" | head -n "$drives" | tr '\n' ' ')
cp "$here/stage2.sh" "$here/runs.sh" "$results/"

# An ordinary USB disk beside the drives, with a sector 0 that "-test" must not touch.
plain_serial=TAMPLAIN0001
head -c 4M /dev/zero >"$work/plain.img"
# (18 short lines fit a pipe whole: no writer is cut off, which pipefail would report)
printf 'sector 0 of an ordinary disk\n%.0s' $(seq 1 18) | head -c 512 | dd of="$work/plain.img" conv=notrunc status=none
plain_sector0=$(head -c 512 "$work/plain.img" | cksum)
cat >"$results/vm.env" <<ENV
TAMFLASH=$bin/tamflash
QUENVIEW=$bin/quenview
DRIVE_SERIALS="$serials"
PLUG_LETTER=${letters[$((drives - 1))]}
PLUG_SERIAL=$(echo $serials | tr ' ' '\n' | tail -n 1)
PLAIN_SERIAL=$plain_serial
EVENTS_PROBE=$bin/device_events_probe
ENV

usb=(-device qemu-xhci,id=xhci -device usb-hub,bus=xhci.0,port=1)
for ((i = 0; i < drives; i++)); do
  sock="$work/r$i.sock"
  "$bin/usbbridge" --bench "$work/bench" --drive "${letters[$i]}" --socket "$sock" >"$work/bridge$i.log" 2>&1 &
  pids+=($!)
  usb+=(-chardev "socket,id=r$i,path=$sock" -device "usb-redir,chardev=r$i,bus=xhci.0,port=1.$((i + 1))")
done
usb+=(-drive "if=none,id=plain,format=raw,file=$work/plain.img"
  -device "usb-storage,bus=xhci.0,port=1.7,drive=plain,serial=$plain_serial")
for ((i = 0; i < drives; i++)); do
  for _ in $(seq 1 100); do [ -S "$work/r$i.sock" ] && break; sleep 0.1; done
  [ -S "$work/r$i.sock" ] || fail "usbbridge $i did not start: $(cat "$work/bridge$i.log")"
done

# The VM asks for bench plug changes through the results folder.
(
  while :; do
    if [ -f "$results/request" ]; then
      read -r verb letter <"$results/request"
      rm -f "$results/request"
      "$bin/drivesim" "$verb" "$work/bench" "$letter" >>"$work/requests.log" 2>&1
      touch "$results/ack"
    fi
    sleep 0.1
  done
) &
pids+=($!)

booted=$(date +%s)
timeout "${TAM_VM_TIMEOUT:-900}" qemu-system-x86_64 -accel tcg -cpu max -smp 1 -m 1024 -nographic -no-reboot -net none \
  -kernel "$kdir/vmlinux" -initrd "$initrd" \
  -append "console=ttyS0 panic=-1 rdinit=/init loglevel=4 tam.results=$results" \
  -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
  -virtfs "local,path=$results,mount_tag=results,security_model=none" \
  "${usb[@]}" </dev/null >"$work/console.log" 2>&1 || true
echo "vm: boot, runs and power-off took $(($(date +%s) - booted)) s"

show_logs() {
  tail -n 40 "$work/console.log" >&2
  cat "$results/stage2.log" >&2 2>/dev/null || true
  for ((i = 0; i < drives; i++)); do cat "$work/bridge$i.log" >&2; done
}
[ "$(cat "$results/stage2.rc" 2>/dev/null)" = 0 ] || { show_logs; fail "stage 2 did not finish"; }

# --- the same runs on the reference bench; the drive is named by its letter there.
(
  cd "$work/ref"
  run() {
    local name=$1 answer=$2
    shift 2
    # The answer comes from a process substitution: a command that exits without reading it
    # (a reading command asks nothing) must not fail the script through pipefail.
    local rc=0
    DRIVESIM_BENCH="$work/refbench" "$bin/tamflash" f: "$@" < <(printf '%s' "$answer") >"$work/ref/$name.out" 2>&1 || rc=$?
    echo "$name exit $rc" >>"$work/ref/exits.txt"
  }
  . "$here/runs.sh"
)
random_dumps=""
. <(grep -E '^random_dumps=' "$here/runs.sh")
comparable() {  # comparable NAME FILE
  if [[ " $random_dumps " == *" $1 "* ]]; then
    sed -E -e 's/^( [0-9A-F]{3} ) .*/\1 (random)/' -e 's/(index=)[0-9A-Fa-f]+/\1(random)/' "$2"
  else
    cat "$2"
  fi
}
status=0
while read -r _ name _; do
  if ! diff -u --label "bench $name" --label "vm $name" <(comparable "$name" "$work/ref/$name.out") \
    <(comparable "$name" "$results/vm/$name.out"); then
    status=1
  fi
  grep -q "^$name exit " "$results/vm/exits.txt" || { echo "vm: $name did not run" >&2; status=1; }
  # The exit status is the verdict: the kernel's path must reach the same one.
  ref_exit=$(grep "^$name exit " "$work/ref/exits.txt" || true)
  vm_exit=$(grep "^$name exit " "$results/vm/exits.txt" || true)
  [ "$ref_exit" = "$vm_exit" ] || { echo "vm: bench \"$ref_exit\", vm \"$vm_exit\"" >&2; status=1; }
done < <(grep -E '^run ' "$here/runs.sh")

# --- the last drive left and came back through the bridge, and answers as before.
last=${letters[$((drives - 1))]}
(cd "$work/ref" && DRIVESIM_BENCH="$work/refbench" "$bin/tamflash" "$last:" -rinfo || true) < <(printf N) >"$work/ref/replug.out" 2>&1
expected_port=$(tail -n 1 "$results/vm/nodes.txt" | cut -d' ' -f2)
printf 'gone after unplug: yes\nback after plug: %s\n' "$expected_port" >"$work/plug.expected"
diff -u --label "expected plug cycle" --label "vm plug cycle" "$work/plug.expected" "$results/vm/plug.txt" || status=1
diff -u --label "bench replug" --label "vm replug" "$work/ref/replug.out" "$results/vm/replug.out" || status=1

# --- as a user who is not root: the advice for the block device, and the sg node answering.
(cd "$work/ref" && DRIVESIM_BENCH="$work/refbench" "$bin/tamflash" f: -rinfo || true) < <(printf N) >"$work/ref/nonroot_sg.out" 2>&1
grep -q ": 1$" "$results/vm/nonroot.txt" || { echo "vm: no advice to use the sg node:" >&2; cat "$results/vm/nonroot_sd.out" >&2; status=1; }
diff -u --label "bench rinfo" --label "vm rinfo, not root" "$work/ref/nonroot_sg.out" "$results/vm/nonroot_sg.out" || status=1

# --- the viewer as that user: one drive listed, the other nodes (drives and the plain disk) named.
denied=$(grep -c 'Permission denied; a drive there is not listed$' "$results/vm/nonroot_list.err" || true)
listed=$(wc -l <"$results/vm/nonroot_list.out")
if [ "$denied" != "$drives" ] || [ "$listed" != 1 ]; then
  echo "vm: the viewer as an ordinary user listed $listed drives and named $denied nodes:" >&2
  cat "$results/vm/nonroot_list.out" "$results/vm/nonroot_list.err" >&2
  status=1
fi

# --- the viewer found every drive with its USB port from the real sysfs walk.
while read -r serial port _; do
  if ! grep -q "$port" "$results/vm/list.json"; then
    echo "vm: the viewer did not list the drive on port $port (serial $serial):" >&2
    cat "$results/vm/list.json" "$results/vm/list.err" >&2
    status=1
  fi
done <"$results/vm/nodes.txt"
count=$(grep -c '"letter"' "$results/vm/list.json" || true)
[ "$count" = "$drives" ] || { echo "vm: the viewer listed $count drives, not $drives" >&2; status=1; }

# --- the ordinary disk: asked before "-test" wrote, answered "N", sector 0 unchanged.
printf 'before: %s\nafter: %s\n' "$plain_sector0" "$plain_sector0" >"$work/plain.expected"
diff -u --label "expected sector 0" --label "vm sector 0" "$work/plain.expected" "$results/vm/plain.txt" || status=1
[ "$(head -c 512 "$work/plain.img" | cksum)" = "$plain_sector0" ] || { echo "vm: the plain disk's sector 0 changed" >&2; status=1; }
if ! grep -q 'Send commands that write to it anyway (Y/N)?' "$results/vm/plain_test.out" ||
  ! grep -q '^The command was refused: nothing written.$' "$results/vm/plain_test.out"; then
  echo "vm: \"-test\" on the ordinary disk was not refused:" >&2
  cat "$results/vm/plain_test.out" >&2
  status=1
fi

# --- the port configuration round trip. The trees differ (the VM has an xHCI controller and a
# hub, the bench its own ports), so the saved files do not compare with the bench's; what does:
# a saved file loads and saves unchanged, and the drives get the same port map entries.
pcf_round_trip() {  # pcf_round_trip DIR [VAR=VALUE...]
  local dir=$1
  shift
  env "$@" "$bin/quenview" --list --json --pcf "$results/vm/all.pcf" --save "$dir/saved.pcf" \
    >"$dir/pcf_list.json" 2>"$dir/pcf_list.err" || true
  env "$@" "$bin/quenview" --list --json --pcf "$dir/saved.pcf" --save "$dir/saved2.pcf" \
    >/dev/null 2>>"$dir/pcf_list.err" || true
}
pcf_round_trip "$work/ref" DRIVESIM_BENCH="$work/refbench"
for side in "$work/ref" "$results/vm"; do
  if [ ! -s "$side/saved.pcf" ] || ! cmp -s "$side/saved.pcf" "$side/saved2.pcf"; then
    echo "vm: the port configuration did not load and save unchanged in $side:" >&2
    cat "$side/saved.pcf" "$side/saved2.pcf" "$side/pcf_list.err" >&2 2>/dev/null
    status=1
  fi
done
diff -u --label "bench ports" --label "vm ports" <(grep '"portIndex"' "$work/ref/pcf_list.json") \
  <(grep '"portIndex"' "$results/vm/pcf_list.json") || status=1
grep -q '"portIndex": 255' "$results/vm/pcf_list.json" && {
  echo "vm: a drive has no port after loading the port configuration" >&2
  status=1
}

# --- udevd's events reached the viewer's event source: a removal, then an arrival.
events=$(grep -v listening "$results/vm/events.txt" 2>/dev/null | uniq | tr '\n' ' ')
[ "$events" = "removal arrival " ] || {
  echo "vm: the event source saw \"$events\", not a removal and then an arrival" >&2
  cat "$results/vm/udevd.log" >&2 2>/dev/null
  status=1
}

echo "vm: suite took $(($(date +%s) - started)) s"
exit $status
