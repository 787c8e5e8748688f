#!/usr/bin/env bash
# Installs the Debian packages Presenter needs, when any is missing.
# Usage: tools/deps.sh build|test|kernel|bench|desktops
# As root it runs apt-get (with one 'apt-get update' first); as anyone else
# it prints the exact install line and fails, so nothing half-works.
set -euo pipefail

build_packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-multimedia-dev qt6-image-formats-plugins
    qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools libgl-dev
    libqrencode-dev libudev-dev libx11-dev libxcb1-dev libxcb-present-dev libxcb-render0-dev libxcb-xinput-dev libxext-dev libxfixes-dev libxi-dev libxrender-dev
    libarchive-dev zlib1g-dev qt6-svg-dev
    # The compositor's virtual pointer: libwayland-client and wayland-scanner.
    libwayland-dev libwayland-bin
    fonts-dejavu-core fonts-wqy-microhei
)
# Headless displays, a window manager, a compositor and a tray host for the
# tests that need a real X server; zbarimg decodes the QR codes we draw.
test_packages=(
    clang-format
    # clang++ with libFuzzer and the sanitizer runtimes, for tools/fuzz.
    clang libclang-rt-14-dev
    xvfb xauth openbox picom trayer xdotool x11-utils x11-xserver-utils wmctrl
    imagemagick dbus-x11 zbar-tools
    # The tests' sealed session bus (dbus-daemon, dbus-send). The desktop
    # portals are installed on purpose: on every desktop their services lie
    # in the machine's folders, and the suite must pass without reaching them.
    dbus-daemon dbus-bin xdg-desktop-portal xdg-desktop-portal-gtk
    # The Debian package: dpkg-shlibdeps for its Depends, lintian to check it.
    dpkg-dev lintian
    # A Wayland session for the XWayland cases: weston nested in the Xvfb,
    # its terminal as the Wayland window.
    weston xwayland
)

# The kernel tests (tests/kernel, tools/test --kernel): Debian's own kernel in
# qemu on this root file system, a static busybox for its initramfs, udev,
# modprobe and getfacl inside it, python for the receiver player.
kernel_packages=(qemu-system-x86 linux-image-amd64 busybox-static acl udev kmod cpio python3-minimal)

# The real desktops of tests/desktops (tools/test --desktops): KWin with
# plasmashell, GNOME Shell, Xfce and sway, their portals, screenshot tools and
# PipeWire; the protocol files and wayland-scanner for the test programs;
# dbus-monitor, gdbus and Python's D-Bus for injecting input into GNOME; the
# X tools and ImageMagick the checks read windows and screenshots with.
desktops_packages=(
    kwin-wayland kwin-x11 plasma-workspace plasma-desktop kded5 libkf5service-bin qtwayland5 kde-spectacle
    gnome-shell gjs gnome-screenshot
    xfwm4 xfce4-panel xfdesktop4
    sway grim wtype xdg-desktop-portal-wlr
    pipewire wireplumber
    xdg-desktop-portal xdg-desktop-portal-kde xdg-desktop-portal-gnome xdg-desktop-portal-gtk
    libwayland-dev wayland-protocols plasma-wayland-protocols
    dbus-daemon dbus-bin libglib2.0-bin procps python3-dbus
    xdotool x11-utils imagemagick
)

# The end-to-end motion benchmark reads the screen and damage from Python.
bench_packages=(python3-xlib python3-numpy)

case "${1:-build}" in
    build) wanted=("${build_packages[@]}") ;;
    test) wanted=("${build_packages[@]}" "${test_packages[@]}" "${kernel_packages[@]}") ;;
    kernel) wanted=("${build_packages[@]}" "${kernel_packages[@]}") ;;
    bench) wanted=("${build_packages[@]}" "${test_packages[@]}" "${kernel_packages[@]}" "${bench_packages[@]}") ;;
    desktops) wanted=("${build_packages[@]}" "${desktops_packages[@]}") ;;
    *) echo "usage: $0 build|test|kernel|bench|desktops" >&2; exit 2 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
    echo "Presenter needs these Debian packages. Install them with:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
fi

# Parallel builds on one machine install one at a time.
exec 9>/var/lock/presenter-apt.lock
flock -w 1800 9
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=1800 update -qq
apt-get -o DPkg::Lock::Timeout=1800 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
