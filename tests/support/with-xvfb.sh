#!/bin/bash
# Runs a command on a private X display with a window manager, and stops
# what it started by PID afterwards. Usage: with-xvfb.sh COMMAND...
# XVFB_FBDIR=DIR keeps the screen in DIR/Xvfb_screen0 (XWD, pointer drawn;
# by default a folder of the private home, exported for the command);
# XVFB_COMPOSITOR=1 also runs a compositing manager; XVFB_SCREEN=WxHxD sets
# the screen (default 1024x768x24).
# Everything it runs gets a fresh HOME and XDG folders of its own, removed at
# the end, so a run by hand leaves the user's files alone.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/background.sh"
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
openbox >/dev/null 2>&1 &
pids+=($!)
announced 200 wm_runs || { echo "openbox did not start" >&2; exit 1; }
if [[ ${XVFB_COMPOSITOR:-0} == 1 ]] && command -v picom >/dev/null; then
    picom --backend xrender >/dev/null 2>&1 &
    pids+=($!)
    announced 200 compositor_runs || { echo "picom did not start" >&2; exit 1; }
fi
"$@"
