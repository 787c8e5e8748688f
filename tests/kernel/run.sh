#!/usr/bin/env bash
# Boots Debian's own kernel in qemu, once and bounded, on the host's root
# file system (read-only), and runs the checks of checks.sh there against a
# real hidraw, udev and USB stack: the hidraw manager, the shipped udev rule
# and the application. Prints one line per check.
# Usage: tests/kernel/run.sh BUILD_DIR
# Exit status: 0 all passed, 1 a check failed, 77 cannot run here (the reason
# is printed; under CI=true a missing tool tools/deps.sh installs fails).
# Results and the guest's logs stay in BUILD_DIR/kernel-tests/.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
src=$(cd "$here/../.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
work=$build/kernel-tests
out=$work/out

cannot_run() { # cannot_run WHY [installable]
    if [[ ${2:-} == installable && ${CI:-} == true ]]; then
        echo "FAIL kernel tests: $1 (tools/deps.sh kernel installs it)"
        exit 1
    fi
    echo "SKIP kernel tests: $1"
    exit 77
}

[[ $(uname -m) == x86_64 ]] || cannot_run "the test machine is x86_64, this is $(uname -m)"
command -v qemu-system-x86_64 > /dev/null || cannot_run "no qemu-system-x86_64" installable
if [[ ! -x /bin/busybox ]] || ldd /bin/busybox > /dev/null 2>&1; then
    cannot_run "no static busybox" installable
fi
command -v getfacl > /dev/null || cannot_run "no getfacl" installable
[[ -x /lib/systemd/systemd-udevd ]] || cannot_run "no systemd-udevd" installable
# The newest Debian kernel with its modules.
kver=
while read -r dir; do
    [[ -r /boot/vmlinuz-${dir##*/} ]] && kver=${dir##*/}
done < <(printf '%s\n' /lib/modules/*-amd64 | sort -V)
[[ -n $kver ]] || cannot_run "no readable /boot/vmlinuz-*-amd64 with its modules" installable
for binary in "$build/presenter" "$build/tests/kernel/guest_hidraw"; do
    [[ -x $binary ]] || cannot_run "not built: $binary"
done

rm -rf "$work"
mkdir -p "$out"
"$here/mkinitramfs.sh" "$kver" "$work/initramfs.gz" || cannot_run "the initramfs cannot be built"

# Software emulation: the machines this runs on cannot run an unmodified
# kernel under KVM. No network; the guest powers itself off.
start=$(date +%s.%N)
timeout --kill-after=10 "${PRESENTER_KERNEL_TIMEOUT:-270}" qemu-system-x86_64 \
    -accel tcg,thread=multi -cpu max -smp 2 -m 1024 \
    -nographic -nic none -no-reboot -serial "file:$work/console.log" -monitor none \
    -kernel "/boot/vmlinuz-$kver" -initrd "$work/initramfs.gz" \
    -append "console=ttyS0 panic=-1 quiet loglevel=4 guest.init=$here/guest-init.sh guest.src=$src guest.build=$build guest.out=$out" \
    -fsdev local,id=hostroot,path=/,security_model=none,readonly=on,multidevs=remap \
    -device virtio-9p-pci,fsdev=hostroot,mount_tag=hostroot \
    -fsdev local,id=src,path="$src",security_model=none,readonly=on,multidevs=remap \
    -device virtio-9p-pci,fsdev=src,mount_tag=src \
    -fsdev local,id=build,path="$build",security_model=none,multidevs=remap \
    -device virtio-9p-pci,fsdev=build,mount_tag=build \
    < /dev/null > "$work/qemu.log" 2>&1
qemu_status=$?
seconds=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.0f", e - s }')

if [[ ! -s $out/results && ! -f $out/finished ]] && grep -qiE "could not|failed to|cannot" "$work/qemu.log"; then
    cannot_run "qemu does not start: $(head -1 "$work/qemu.log")"
fi
[[ -f $out/results ]] && cat "$out/results"
failed=$(grep -c '^FAIL' "$out/results" 2> /dev/null)
passed=$(grep -c '^PASS' "$out/results" 2> /dev/null)
if [[ ! -f $out/finished ]]; then
    echo "FAIL kernel tests: the guest did not finish its checks (qemu exit $qemu_status after $seconds s)"
    failed=$((failed + 1))
fi
echo "kernel tests: ${passed:-0} passed, ${failed:-0} failed, $seconds s in the guest"
if [[ $failed -ne 0 ]]; then
    echo "the guest's logs: $out (the whole console: $work/console.log)"
    tail -n 25 "$work/console.log" 2> /dev/null | tr -d '\r'
    exit 1
fi
exit 0
