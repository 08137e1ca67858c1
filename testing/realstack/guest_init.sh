#!/bin/busybox sh
# The guest's first process, from its initramfs: loads the drivers, enters the host's own root
# (read-only over 9p) with the share for the results writable at its host path, and runs the
# checks there. Whatever happens, the guest then powers off, which ends QEMU.

/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev

for arg in $(cat /proc/cmdline); do
  case $arg in
    fennow.share=*) share=${arg#fennow.share=} ;;
    fennow.drives=*) drives=${arg#fennow.drives=} ;;
    fennow.runner=*) runner=${arg#fennow.runner=} ;;
  esac
done

log() { echo "guest: $*"; }

for m in $(cat /modules.order); do
  insmod "/modules/$m.ko" || log "module $m did not load"
done

# The SCSI scan runs on after its module has loaded: wait (bounded) for the CD-ROM drives.
i=0
while [ "$(ls /sys/class/block | grep -c '^sr')" -lt "$drives" ] && [ $i -lt 200 ]; do
  sleep 0.1
  i=$((i + 1))
done
log "drives: $(ls /sys/class/block | grep '^sr' | tr '\n' ' ')"

root=/host
mkdir -p $root
# cache=loose: the host's files do not change under a read-only guest, and Wine starts much faster
# with the page cache working.
mount -t 9p -o trans=virtio,version=9p2000.L,ro,cache=loose,msize=512000 hostroot $root &&
  mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000 share "$root$share" &&
  mount -t proc proc $root/proc &&
  mount -t sysfs sys $root/sys &&
  mount -t devtmpfs dev $root/dev &&
  mount -t tmpfs tmp $root/tmp &&
  mount -t tmpfs run $root/run &&
  mkdir -p $root/dev/shm && mount -t tmpfs shm $root/dev/shm &&
  mount -t tmpfs xkb $root/var/lib/xkb ||
  log "mounting the host's root failed"

if [ -f "$root$runner" ]; then
  chroot $root /bin/sh "$runner" "$share"
  log "checks ended with $?"
fi
sync
umount "$root$share" 2>/dev/null
reboot -f
