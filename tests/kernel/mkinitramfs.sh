#!/usr/bin/env bash
# Builds the test machine's initramfs: static busybox, the virtio and 9p
# modules of the installed kernel KVER, and initramfs-init as /init.
# Usage: mkinitramfs.sh KVER OUTPUT
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
kver=${1:?kernel version}
out=${2:?output file}
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
mkdir -p "$staging/bin" "$staging/modules"
cp /bin/busybox "$staging/bin/busybox"
# In load order: each needs the ones before it.
for module in virtio_ring virtio virtio_pci_modern_dev virtio_pci_legacy_dev virtio_pci \
    netfs fscache 9pnet 9pnet_virtio 9p; do
    file=$(modinfo -k "$kver" -n "$module" 2>/dev/null) || continue
    # Built into the kernel: nothing to load.
    [[ $file == "(builtin)" ]] && continue
    cp "$file" "$staging/modules/$module.ko"
    echo "$module" >> "$staging/modules/order"
done
install -m 755 "$here/initramfs-init" "$staging/init"
(cd "$staging" && find . | cpio -o -H newc --quiet | gzip -1) > "$out.part"
mv "$out.part" "$out"
