#!/bin/bash
# `presenter --command VERB` against the real running presenter on a private
# X display: each verb does what its tray item, settings button or clicker
# key does, the sender ends with 0, and with no instance running it ends
# with 1 and one line. Runs under tests/support/with-xvfb.sh with
# XVFB_FBDIR=WORKDIR/fb.
# Usage: e2e_commands.sh PRESENTER CLICKER_SCRIPT WORKDIR
set -u
presenter=$1 script=$2 work=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$work"
cd "$work" || exit 1
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e-common.sh"
require_private_display
fail() {
    echo "FAIL: $*" >&2
    echo "--- log" >&2
    cat "$XDG_CACHE_HOME"/presenter/*.log >&2 2>/dev/null
    echo "--- stderr" >&2
    tail -20 app.out >&2
    exit 1
}
send() { # send VERB: sends it, which must succeed at once
    "$presenter" --command "$1" >"command-$1.out" 2>&1
    local status=$?
    ((status == 0)) || fail "--command $1 ended with status $status: $(cat "command-$1.out")"
    [[ -s command-$1.out ]] && fail "--command $1 wrote: $(cat "command-$1.out")"
    wait_log "执行实例命令: $1"
}

# Mean brightness of the screen, 0 (black) to 1.
brightness() { convert "xwd:fb/Xvfb_screen0" -colorspace gray -format '%[fx:mean]' info:; }
screen_black() { [[ $(brightness) == 0 ]]; }
screen_grey() { awk -v b="$(brightness)" 'BEGIN { exit !(b > 0.4) }'; }
# Black but for the countdown and its bar.
screen_timer() { awk -v b="$(brightness)" 'BEGIN { exit !(b > 0 && b < 0.2) }'; }
visible_windows() { # sizes of the presenter's visible windows, one a line
    for w in $(xdotool search --onlyvisible --classname presenter 2>/dev/null); do
        xdotool getwindowgeometry "$w" | sed -n 's/ *Geometry: //p'
    done
}
overlay_shown() { visible_windows | grep -qx 1024x768; }
overlay_gone() { ! overlay_shown; }
window_shown() { [[ -n $(visible_windows) ]]; }
nothing_shown() { [[ -z $(visible_windows) ]]; }

# No instance yet: one line and status 1, and nothing starts.
"$presenter" --command settings >none.out 2>&1
status=$?
((status == 1)) || fail "--command without an instance ended with status $status"
[[ $(cat none.out) == "presenter: no running instance to take the command 'settings'." ]] ||
    fail "--command without an instance said: $(cat none.out)"
[[ -z $(log) ]] || fail "--command without an instance started the application"

mkfifo in.fifo
start app "$presenter" --receiver sim:in.fifo,out.txt
presenter_pid=${pids[-1]}
exec 3>in.fifo
# The receiver without a clicker that is on: no power change of its own
# ends what a verb showed.
"$script" attach >&3
wait_log "接收器插入"
# The splash comes, and goes after its three seconds.
eventually window_shown || fail "no splash window"
gone=0
for _ in $(seq 100); do nothing_shown && { gone=1; break; }; sleep 0.1; done
((gone == 1)) || fail "the splash window stays"

send settings
eventually window_shown || fail "settings showed no window"

send black-screen
eventually screen_black || fail "black-screen did not blacken the screen"
send black-screen
eventually screen_grey || fail "a second black-screen did not end the black screen"

send screen-timer
eventually screen_timer || fail "screen-timer showed no countdown on black"
send black-screen
eventually screen_grey || fail "black-screen did not end the screen timer"

send markup
eventually overlay_shown || fail "markup put no overlay over the screen"
send markup
eventually overlay_gone || fail "a second markup did not end markup"

send check-update
wait_log "检查软件更新"

kill -0 "$presenter_pid" 2>/dev/null || fail "presenter ended on its own"
send quit
wait_log "应用程序退出"
for _ in $(seq 50); do kill -0 "$presenter_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$presenter_pid" 2>/dev/null && fail "presenter did not end on quit"
wait "$presenter_pid"
status=$?
((status == 0)) || fail "presenter ended with status $status on quit"

"$presenter" --command quit >after.out 2>&1
status=$?
((status == 1)) || fail "--command after the end ended with status $status"
echo "PASS"
