#!/bin/bash
# Runs a command on a private X display with a window manager, and stops
# what it started by PID afterwards. Usage: with-xvfb.sh COMMAND...
# XVFB_FBDIR=DIR keeps the screen in DIR/Xvfb_screen0 (XWD, pointer drawn;
# by default a folder of the private home, exported for the command);
# XVFB_COMPOSITOR=1 also runs a compositing manager; XVFB_SCREEN=WxHxD sets
# the screen (default 1024x768x24).
# XVFB_WESTON=1 runs a Wayland session instead: weston's X11 backend in the
# Xvfb (pixman renderer, XWayland on, the debug protocol for
# weston-screenshooter), with DISPLAY on its XWayland, WAYLAND_DISPLAY on its
# socket and XVFB_HOST_DISPLAY on the Xvfb, whose pointer moves weston's; the
# two pointers start at the same place. Without weston it exits with 77
# (skipped) and says why; in CI (CI=true) that fails instead.
# Everything it runs gets a fresh HOME and XDG folders of its own, removed at
# the end, so a run by hand leaves the user's files alone.
# Everything runs on a session bus of the run's own (with-session-bus.sh), so
# nothing it starts reaches the desktop's bus or starts a desktop service.
# Each display it starts carries a random mark on its root window, passed in
# PRESENTER_TEST_DISPLAY_TOKEN: the tests that type and click check it
# (private-display.sh, PrivateDisplay.h) and refuse any other display.
set -u
support=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [[ -z ${PRESENTER_TEST_BUS:-} || $PRESENTER_TEST_BUS != "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
    exec bash "$support/with-session-bus.sh" bash "$support/with-xvfb.sh" "$@"
fi
source "$support/missing-tool.sh"
for tool in Xvfb:xvfb xdpyinfo:x11-utils xprop:x11-utils xsetroot:x11-xserver-utils xdotool:xdotool; do
    command -v "${tool%%:*}" >/dev/null || missing_tool "${tool%%:*}" "${tool#*:}"
done
if [[ ${XVFB_WESTON:-0} != 1 ]]; then
    command -v openbox >/dev/null || missing_tool openbox openbox
    if [[ ${XVFB_COMPOSITOR:-0} == 1 ]]; then
        command -v picom >/dev/null || missing_tool picom picom
    fi
else
    command -v weston >/dev/null || missing_tool weston weston
    command -v Xwayland >/dev/null || missing_tool Xwayland xwayland
fi
source "$support/background.sh"
home=$(mktemp -d "${TMPDIR:-/tmp}/presenter-xvfb-XXXXXX") || exit 1
trap 'cleanup; rm -rf "$home"' EXIT
mkdir -p "$home"/{cache,config,data,state,runtime}
chmod 700 "$home/runtime"
export HOME=$home XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data \
    XDG_STATE_HOME=$home/state XDG_RUNTIME_DIR=$home/runtime
# Xvfb picks a free display itself and tells its number, so parallel tests
# never race for one.
numberfile=$(mktemp)
options=(-displayfd 3 -screen 0 "${XVFB_SCREEN:-1024x768x24}" -noreset -nolisten tcp)
export XVFB_FBDIR=${XVFB_FBDIR:-$home/fb}
mkdir -p "$XVFB_FBDIR" && options+=(-fbdir "$XVFB_FBDIR")
Xvfb "${options[@]}" 3>"$numberfile" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -s $numberfile ]] && break; sleep 0.05; done
display=$(tr -dc 0-9 <"$numberfile")
rm -f "$numberfile"
[[ -n $display ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY XDG_SESSION_TYPE
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; exit 1; }
xsetroot -solid '#808080'
PRESENTER_TEST_DISPLAY_TOKEN=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
export PRESENTER_TEST_DISPLAY_TOKEN
mark_display() { xprop -root -f PRESENTER_TEST_DISPLAY_TOKEN 8s -set PRESENTER_TEST_DISPLAY_TOKEN "$PRESENTER_TEST_DISPLAY_TOKEN"; }
mark_display || { echo "cannot mark the private display" >&2; exit 1; }
# Each announces itself on the root window once it runs: the window manager
# with its check window, the compositor with its registration window.
announced() { # announced TRIES CMD...: true once CMD succeeds, polling every 0.05 s
    local tries=$1
    shift
    for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.05; done
    return 1
}
wm_runs() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
compositor_runs() { xwininfo -root -children 2>/dev/null | grep -q '"picom"'; }
if [[ ${XVFB_WESTON:-0} == 1 ]]; then
    # No window manager on the Xvfb: weston's window stays at its origin,
    # so both pointers share their coordinates.
    read -r width height < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
    weston --backend=x11-backend.so --use-pixman --xwayland --socket=presenter-wayland \
        --width="$width" --height="$height" --no-config --idle-time=0 --debug \
        --log="$home/weston.log" >/dev/null 2>&1 &
    pids+=($!)
    xwayland_display() { sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$home/weston.log" 2>/dev/null; }
    for _ in $(seq 200); do [[ -n $(xwayland_display) ]] && break; sleep 0.05; done
    xdisplay=$(xwayland_display)
    [[ -n $xdisplay ]] || { echo "weston did not start; its log:" >&2; cat "$home/weston.log" >&2; exit 1; }
    export XVFB_HOST_DISPLAY=$DISPLAY WAYLAND_DISPLAY=presenter-wayland XDG_SESSION_TYPE=wayland
    export DISPLAY=$xdisplay
    # XWayland starts with its first client.
    announced 200 xdpyinfo >/dev/null 2>&1 || { echo "XWayland did not start" >&2; exit 1; }
    mark_display || { echo "cannot mark the XWayland display" >&2; exit 1; }
    # weston follows the Xvfb pointer by its moves, so a stroke into one
    # corner and back puts both at the origin.
    DISPLAY=$XVFB_HOST_DISPLAY xdotool mousemove 0 0 mousemove "$((width - 1))" "$((height - 1))" mousemove 0 0
    "$@"
    exit
fi
openbox >/dev/null 2>&1 &
pids+=($!)
announced 200 wm_runs || { echo "openbox did not start" >&2; exit 1; }
if [[ ${XVFB_COMPOSITOR:-0} == 1 ]]; then
    picom --backend xrender >/dev/null 2>&1 &
    pids+=($!)
    announced 200 compositor_runs || { echo "picom did not start" >&2; exit 1; }
fi
"$@"
