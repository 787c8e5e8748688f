#!/bin/bash
# Runs a command on a private X display with a window manager, and stops
# what it started by PID afterwards. Usage: with-xvfb.sh COMMAND...
# XVFB_FBDIR=DIR keeps the screen in DIR/Xvfb_screen0 (XWD, pointer drawn);
# XVFB_COMPOSITOR=1 also runs a compositing manager; XVFB_SCREEN=WxHxD sets
# the screen (default 1024x768x24).
set -u
source "$(dirname "${BASH_SOURCE[0]}")/background.sh"
# Xvfb picks a free display itself and tells its number, so parallel tests
# never race for one.
numberfile=$(mktemp)
options=(-displayfd 3 -screen 0 "${XVFB_SCREEN:-1024x768x24}" -noreset -nolisten tcp)
[[ -n ${XVFB_FBDIR:-} ]] && mkdir -p "$XVFB_FBDIR" && options+=(-fbdir "$XVFB_FBDIR")
Xvfb "${options[@]}" 3>"$numberfile" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -s $numberfile ]] && break; sleep 0.05; done
display=$(tr -dc 0-9 <"$numberfile")
rm -f "$numberfile"
[[ -n $display ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; exit 1; }
xsetroot -solid '#808080'
openbox >/dev/null 2>&1 &
pids+=($!)
if [[ ${XVFB_COMPOSITOR:-0} == 1 ]] && command -v picom >/dev/null; then
    picom --backend xrender >/dev/null 2>&1 &
    pids+=($!)
fi
sleep 0.5
"$@"
