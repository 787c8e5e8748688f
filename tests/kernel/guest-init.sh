#!/bin/bash
# PID 1 of the test machine, on the host's read-only root: loads the HID and
# USB gadget modules, starts a udevd of its own with no rules of ours yet,
# plays a logged-in seat user, runs the checks of checks.sh and powers off.
# Kernel arguments: guest.src= (source tree), guest.build= (build folder),
# guest.out= (results, inside the build folder).
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export LANG=C.UTF-8
# For a build with the sanitizers (PRESENTER_BUILD_DIR=build-sanitize).
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
arg() { sed -n "s/.*guest\.$1=\([^ ]*\).*/\1/p" /proc/cmdline; }
export SRC BUILD OUT
SRC=$(arg src)
BUILD=$(arg build)
OUT=$(arg out)
mkdir -p "$OUT"
# devtmpfs has no /dev/fd, which process substitution needs.
ln -sf /proc/self/fd /dev/fd
exec > >(tee "$OUT/guest.log" > /dev/console) 2>&1

poweroff() {
    sync
    echo o > /proc/sysrq-trigger
    sleep 30
}
trap poweroff EXIT

echo "guest: up at $(cut -d' ' -f1 /proc/uptime)s, kernel $(uname -r)"
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs -o mode=1777 tmpfs /dev/shm
hostname guest
for module in hid hid-generic uhid usbhid dummy_hcd libcomposite usb_f_hid; do
    modprobe "$module" || echo "guest: modprobe $module failed"
done
mount -t configfs configfs /sys/kernel/config

# What udev's uaccess reads of logind: seat0's active session is uid 1000's.
# No logind runs here; these files are all the builtin looks at.
mkdir -p /run/systemd/seats /run/systemd/system /run/udev/rules.d
printf 'ACTIVE=c1\nACTIVE_UID=1000\n' > /run/systemd/seats/seat0

/lib/systemd/systemd-udevd --daemon 2> "$OUT/udevd.log"
# No coldplug: the devices under test come after udevd, which sees their
# own "add" events.
udevadm settle --timeout=30
echo "guest: udevd ready at $(cut -d' ' -f1 /proc/uptime)s"

. "$SRC/tests/kernel/checks.sh"
run_checks
echo "guest: checks done at $(cut -d' ' -f1 /proc/uptime)s"
echo finished > "$OUT/finished"
