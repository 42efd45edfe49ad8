#!/bin/busybox sh
# /init of the test VM: load the USB, SCSI and 9p drivers, mount the host's root read-only and
# the results folder writable, run the stage-2 script in a chroot of the host, power off.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for m in xhci-pci usb-storage sd_mod sg virtio_pci 9pnet_virtio 9p; do
  modprobe "$m" || echo "init: modprobe $m failed"
done
results=$(sed -n 's/.*tam\.results=\([^ ]*\).*/\1/p' /proc/cmdline)
mkdir -p /host
mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=262144 hostroot /host
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 results "/host$results"
mount --bind /proc /host/proc
mount --bind /sys /host/sys
mount --bind /dev /host/dev
# A writable /tmp, unless the tree itself lives there: a tmpfs would hide the programs.
case "$results" in
/tmp/*) ;;
*) mount -t tmpfs tmp /host/tmp ;;
esac
mount -t tmpfs run /host/run
SYSTEMD_IGNORE_CHROOT=1 chroot /host /bin/bash "$results/stage2.sh" "$results" >"/host$results/stage2.log" 2>&1
echo $? >"/host$results/stage2.rc"
sync
umount "/host$results"
poweroff -f
