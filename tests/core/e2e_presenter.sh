#!/bin/bash
# The real presenter on a private X display, driven through the simulated
# receiver: the receiver present at start is asked for its state at once,
# after the start-up lines are logged; a laser press opens the spotlight
# overlay and hides the pointer, motion moves the real pointer, the release
# closes the overlay and gives the pointer back. Markup after the black
# screen draws. It runs without a display too, and on X11 whatever other
# platform was asked for. Then a second presenter shows
# the alert, brings the first forward and ends without opening its
# receiver; a scene over the screen timer started there moves its disc with
# the pointer; and SIGTERM ends the first in order. Runs under
# tests/support/with-xvfb.sh with XVFB_FBDIR=WORKDIR/fb.
# Usage: e2e_presenter.sh PRESENTER CLICKER_SCRIPT WORKDIR
set -u
presenter=$1 script=$2 work=$3
mkdir -p "$work"
cd "$work" || exit 1
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e-common.sh"
require_private_display
fail() {
    echo "FAIL: $*" >&2
    [[ -e fb/Xvfb_screen0 ]] && convert xwd:fb/Xvfb_screen0 failure.png 2>/dev/null
    echo "--- log" >&2
    cat "$XDG_CACHE_HOME"/presenter/*.log >&2 2>/dev/null
    echo "--- stderr" >&2
    tail -20 app.out >&2
    exit 1
}



rm -rf "$XDG_CONFIG_HOME/autostart"

# Without any display it says so in one line and ends; the headless
# platform, asked for by name, keeps the device link running.
touch idle.txt
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$presenter" --receiver sim:idle.txt >nodisplay.out 2>&1
status=$?
((status == 1)) || fail "presenter without a display ended with status $status"
[[ $(cat nodisplay.out) == "presenter: no X display; start it in a desktop session" ]] ||
    fail "presenter without a display said: $(cat nodisplay.out)"
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "$presenter" --receiver sim:idle.txt >headless.out 2>&1 &
headless=$!
pids+=($headless)
wait_log "没有可用的图形显示"
sleep 0.5
kill -0 "$headless" 2>/dev/null || fail "presenter on the headless platform ended"
kill -TERM "$headless"
wait "$headless" || fail "presenter on the headless platform did not end in order"
wait_log "应用程序退出"
rm -f "$XDG_CACHE_HOME"/presenter/*.log

# Any other platform asked for, in the environment or on the command line,
# gives way to X11, and one log line says so: the window system is then
# X11's.
for how in environment option; do
    if [[ $how == environment ]]; then
        QT_QPA_PLATFORM=wayland "$presenter" --receiver sim:idle.txt >other.out 2>&1 &
    else
        "$presenter" -platform wayland --receiver sim:idle.txt >other.out 2>&1 &
    fi
    other=$!
    pids+=($other)
    wait_log "显示平台wayland改为xcb"
    wait_log "启动应用程序"
    log | grep -qF "没有可用的图形显示" && fail "presenter with $how wayland ran without a display"
    kill -TERM "$other"
    wait "$other" || fail "presenter with $how wayland did not end in order"
    (($(log | grep -cF "显示平台wayland改为xcb") == 1)) || fail "the platform line is not there once ($how)"
    rm -f "$XDG_CACHE_HOME"/presenter/*.log
done

# White pixels in a box around the pointer: the X pointer is black and white
# over the grey root, the spotlight's clear disc is grey.
white_at_pointer() {
    eval "$(xdotool getmouselocation --shell)"
    convert "xwd:fb/Xvfb_screen0" -crop "24x24+$((X - 12))+$((Y - 12))" +repage -fill black +opaque white \
        -format '%[fx:mean>0?1:0]' info:
}

# A receiver already in at start: it is logged after the start-up lines and
# asked for its state at once, before the clicker has said anything.
mkfifo in.fifo
exec 3<>in.fifo
"$script" attach >&3
start app "$presenter" --receiver sim:in.fifo,out.txt
presenter_pid=${pids[-1]}
wait_log "接收器插入"
# Only the log's own first line and the crash-log collection, which starts
# first, come before the start-up lines.
early=$(log | sed '/启动应用程序/,$d' | grep -v -e "创建日志文件" -e "日志收集")
[[ -z $early ]] || fail "logged before the start-up lines: $early"
eventually test -s out.txt || fail "no status request at start"
[[ $(wc -l <out.txt) == 1 ]] || fail "more than the start-up request before any report"
"$script" status identity status >&3
wait_log "设备电源开启"
# The clicker keeps reporting, as one switched on does.
(while sleep 1; do "$script" status; done) >&3 &
pids+=($!)

pointer_shown() { [[ $(white_at_pointer) == 1 ]]; }
xdotool mousemove 500 400
eventually pointer_shown || fail "the pointer is not visible before the scene"

"$script" status press >&3
wait_log "打开场景1"
# The log line comes with the device message, before the windows are mapped.
overlay_shown() { xwininfo -root -tree | grep -E '"presenter"|1024x768\+0\+0' | grep -q '1024x768'; }
eventually overlay_shown || fail "no overlay window covers the display"
pointer_hidden() { [[ $(white_at_pointer) == 0 ]]; }
eventually pointer_hidden || fail "the pointer is still visible in the scene"

eval "$(xdotool getmouselocation --shell)"
x0=$X y0=$Y
"$script" status move:40:30 move:40:30 >&3
for _ in $(seq 30); do
    eval "$(xdotool getmouselocation --shell)"
    ((X > x0 && Y > y0)) && break
    sleep 0.1
done
((X > x0 && Y > y0)) || fail "motion did not move the pointer right and down ($x0,$y0 -> $X,$Y)"

"$script" status release >&3
wait_log "关闭场景1"
eventually pointer_shown || fail "the pointer did not come back after the scene"

kill -0 "$presenter_pid" 2>/dev/null || fail "presenter ended on its own"

above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
screen_mean() { # screen_mean GEOMETRY: mean brightness 0..1 of that part of the screen
    convert "xwd:fb/Xvfb_screen0" -crop "$1" +repage -colorspace gray -format '%[fx:mean]' info:
}
is_black() { [[ $(screen_mean 200x200+40+40) == 0 ]]; }
# Red markup ink in that part of the screen.
red_in() {
    convert "xwd:fb/Xvfb_screen0" -crop "$1" +repage -fx '(r>0.6&&g<0.3&&b<0.3)?1:0' \
        -format '%[fx:maxima]' info:
}

# Markup taking over from the black screen draws where the mouse drags.
"$script" status black >&3
wait_log "开启黑屏模式"
eventually is_black || fail "the black screen did not come"
"$script" status markup:on >&3
wait_log "开启全时标注模式"
not_black() { ! is_black; }
eventually not_black || fail "the black screen stayed under markup"
xdotool mousemove 100 150 mousedown 1 mousemove 150 160 mousemove 200 170 mousemove 250 180 mouseup 1
has_stroke() { [[ $(red_in 60x40+150+145) == 1 ]]; }
eventually has_stroke || fail "a drag in markup after the black screen drew nothing"
"$script" status markup:off >&3
wait_log "退出全时标注模式"
no_stroke() { [[ $(red_in 60x40+150+145) == 0 ]]; }
eventually no_stroke || fail "the stroke stayed after markup"

# A second presenter shows its alert, ends without starting up and asks the
# first to come forward. The first heeds such requests only once its first
# three seconds are over, so the request is repeated until it comes forward
# (bounded), rather than waiting a fixed time.
second_instance() { # second_instance N: one more presenter, alert dismissed
    mkfifo "in$1.fifo"
    "$presenter" --receiver "sim:in$1.fifo,out$1.txt" >"second$1.out" 2>&1 &
    second=$!
    pids+=($second)
    for _ in $(seq 50); do
        alert=$(xdotool search --onlyvisible --name '^(Warning|警告)$' 2>/dev/null | head -1)
        [[ -n $alert ]] && break
        sleep 0.1
    done
    [[ -n $alert ]] || fail "the second instance shows no alert"
    xdotool windowactivate --sync "$alert" key --clearmodifiers Return 2>/dev/null ||
        xdotool key --window "$alert" Return
    for _ in $(seq 50); do kill -0 "$second" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$second" 2>/dev/null && fail "the second instance did not end after its alert"
    wait "$second"
    status=$?
    ((status == 0)) || fail "the second instance ended with status $status"
    [[ $(log | grep -c "启动应用程序") == 1 ]] || fail "the second instance started up"
    [[ -e out$1.txt ]] && fail "the second instance opened its receiver"
}
shown() { xdotool search --onlyvisible --classname presenter 2>/dev/null | wc -l; }
# The splash goes after the same three seconds; then nothing is shown.
splash_gone() { (($(shown) == 0)); }
for _ in $(seq 100); do splash_gone && break; sleep 0.1; done
splash_gone || fail "the splash window stays"
came_forward() { (($(shown) > 0)); }
came_forward_soon() { for _ in $(seq 10); do came_forward && return 0; sleep 0.1; done; return 1; }
forward=0
for attempt in $(seq 8); do
    second_instance "$attempt"
    came_forward_soon && { forward=1; break; }
done
((forward == 1)) || fail "the first instance did not come forward"
kill -0 "$presenter_pid" 2>/dev/null || fail "the first instance ended"

# A scene over the screen timer that the General tab started: the disc
# follows the pointer, and the scene's end leaves no black screen behind.
settings_window() { # the settings window's geometry in X, Y once it holds still
    local window previous=
    for _ in $(seq 20); do
        for window in $(xdotool search --onlyvisible --classname presenter 2>/dev/null); do
            eval "$(xdotool getwindowgeometry --shell "$window")"
            if ((WIDTH == 680 && HEIGHT == 450)); then
                [[ $previous == "$X,$Y" ]] && return 0
                previous="$X,$Y"
                break
            fi
        done
        sleep 0.1
    done
    return 1
}
settings_shown() {
    local window
    for window in $(xdotool search --onlyvisible --classname presenter 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$window")"
        ((WIDTH == 680 && HEIGHT == 450)) && return 0
    done
    return 1
}
settings_window || fail "no settings window to start the screen timer from"
# The General tab's screen-timer button; the black screen hides the window.
# A click that reached the window before it could take one is repeated.
for _ in 1 2 3; do
    xdotool mousemove $((X + 558)) $((Y + 338)) click 1
    for _ in $(seq 20); do settings_shown || break 2; sleep 0.1; done
    settings_window || break
done
eventually is_black || fail "the screen-timer button brought no black screen"
"$script" status press >&3
wait_log "打开场景1"
eventually not_black || fail "the scene did not replace the screen timer"
eval "$(xdotool getmouselocation --shell)"
x0=$X
"$script" status move:-127:0 move:-127:0 move:-127:0 >&3
for _ in $(seq 30); do
    eval "$(xdotool getmouselocation --shell)"
    ((X < x0 - 300)) && break
    sleep 0.1
done
((X < x0 - 300)) || fail "motion did not move the pointer left ($x0 -> $X)"
# The clear disc (the grey desktop) is where the pointer is now, the dark
# spotlight where it opened.
disc_at_pointer() { above "$(screen_mean "8x8+$((X - 4))+$((Y - 4))")" 0.4; }
eventually disc_at_pointer || fail "the disc did not follow the pointer"
above 0.2 "$(screen_mean "8x8+$((x0 - 4))+$((Y - 4))")" || fail "the disc stayed where the scene opened"
"$script" status release >&3
wait_log "关闭场景1"
desktop_back() { above "$(screen_mean 200x200+40+40)" 0.4; }
eventually desktop_back || fail "the screen did not come back after the scene"

# The end of the session ends it in order.
kill -TERM "$presenter_pid"
for _ in $(seq 50); do kill -0 "$presenter_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$presenter_pid" 2>/dev/null && fail "presenter did not end on SIGTERM"
wait "$presenter_pid"
status=$?
((status == 0)) || fail "presenter ended with status $status on SIGTERM"
wait_log "应用程序退出"
# Run from the build tree it is tried, not installed: no start at login.
[[ -e $XDG_CONFIG_HOME/autostart ]] && fail "a run from the build tree wrote an autostart entry"
# A normal run keeps the terminal quiet; what it has to say is in the log.
[[ -s app.out ]] && fail "presenter wrote to the terminal: $(head -5 app.out)"
echo "PASS"
