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
    fennow.root=*) checkout=${arg#fennow.root=} ;;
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
  mkdir -p /hostroot && mount -o bind $root /hostroot &&
  mount -t proc proc $root/proc &&
  mount -t sysfs sys $root/sys &&
  mount -t devtmpfs dev $root/dev &&
  mount -t tmpfs tmp $root/tmp &&
  mount -t tmpfs run $root/run &&
  mkdir -m 1777 $root/run/lock &&
  mkdir -p $root/dev/shm && mount -t tmpfs shm $root/dev/shm &&
  mount -t tmpfs xkb $root/var/lib/xkb ||
  log "mounting the host's root failed"
# A checkout below a folder that the guest keeps in memory (a CI clone in /tmp) would be hidden:
# it is brought back from the host's root as it stands there (/hostroot has none of the mounts).
case $checkout in
  /tmp/* | /run/* | /var/lib/xkb/*)
    mkdir -p "$root$checkout" && mount -o bind "/hostroot$checkout" "$root$checkout" ||
      log "the checkout at $checkout cannot be reached"
    ;;
esac
mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000 share "$root$share" ||
  log "mounting the share failed"

if [ -f "$root$runner" ]; then
  chroot $root /bin/sh "$runner" "$share"
  log "checks ended with $?"
fi
sync
umount "$root$share" 2>/dev/null
reboot -f
