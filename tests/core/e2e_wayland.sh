#!/bin/bash
# The real presenter in a Wayland session through XWayland (weston nested in
# the private Xvfb), with a Wayland window in front: it says once what is
# limited there; the spotlight opens under the pointer placed over the
# Wayland window, and again, by the clicker alone, where it was last seen; a
# key typed after a click into that window ends the black screen, and keys
# typed then reach the window; markup strokes land under the pointer; the
# log says the pointer stays (no remote desktop portal, no virtual pointer);
# the screenshot portal is asked at the start; the magnifier shows the
# one-line notice without a portal and the portal's picture with one, never
# a black lens. Runs under XVFB_WESTON=1 tests/support/with-xvfb.sh, whose
# session bus holds no portal until the test starts its stand-in.
# Usage: e2e_wayland.sh PRESENTER CLICKER_SCRIPT FAKE_PORTAL WORKDIR
set -u
presenter=$1 script=$2 portal=$3 work=$4
mkdir -p "$work"
cd "$work" || exit 1
support=$(dirname "${BASH_SOURCE[0]}")/../support
source "$support/private-display.sh"
require_private_display "${DISPLAY:-}" "${XVFB_HOST_DISPLAY:-}"
source "$support/missing-tool.sh"
command -v weston-terminal >/dev/null || missing_tool weston-terminal weston
source "$support/background.sh"
fail() {
    echo "FAIL: $*" >&2
    host import -window root failed.png 2>/dev/null
    xwininfo -root -tree >failed-tree.txt 2>&1
    timeout 5 weston-debug scene-graph >failed-scene.txt 2>&1
    echo "--- log" >&2
    cat "$XDG_CACHE_HOME"/presenter/*.log >&2 2>/dev/null
    echo "--- stderr" >&2
    tail -n 20 app*.out >&2
    exit 1
}
log() { cat "$XDG_CACHE_HOME"/presenter/*.log 2>/dev/null; }
count() { log | grep -cF -- "$1"; }
wait_count() { # wait_count N TEXT: until the log holds TEXT N times
    for _ in $(seq 100); do (($(count "$2") >= $1)) && return 0; sleep 0.1; done
    fail "no log line '$2' (wanted $1)"
}
eventually() { # eventually CMD...: true once CMD succeeds within 5 s
    for _ in $(seq 50); do "$@" && return 0; sleep 0.1; done
    return 1
}
host() { DISPLAY=$XVFB_HOST_DISPLAY "$@"; }
# weston moves its pointer by the Xvfb pointer's moves, so on a busy machine
# the two can drift apart; a stroke into both corners lines them up again
# before the pointer goes to X Y.
pointer_to() { # pointer_to X Y
    host xdotool mousemove 0 0 mousemove 1279 799 mousemove 0 0 mousemove "$1" "$2"
}
# The screen as the compositor shows it, and the mean brightness (0..1) of
# one channel or all in a 9x9 box of that one picture.
shoot() { host import -window root shot.png 2>/dev/null; }
shot_at() { # shot_at X Y [CHANNEL]
    convert shot.png -crop "9x9+$(($1 - 4))+$(($2 - 4))" +repage ${3:+-channel "$3" -separate} \
        -format '%[fx:mean]' info:
}
screen_at() { shoot && shot_at "$@"; }
brighter() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

# A Wayland window over the whole work area: its title bar, light grey,
# runs along the top below the panel.
start terminal weston-terminal --maximized --shell=/bin/cat
title_y=45
terminal_up() { brighter "$(screen_at 1100 $title_y)" 0.6; }
eventually terminal_up || fail "the Wayland window did not come up"

notice_shown() {
    xdotool search --onlyvisible --name '^(Note|提示)' >/dev/null 2>&1
}
ours_shown() { xdotool search --onlyvisible --classname presenter 2>/dev/null | wc -l; }
# Starts one presenter and waits until only the desktop is left: the
# notice read and closed (the compositor gave it the keyboard), the splash
# gone.
start_presenter() { # start_presenter N
    rm -f in.fifo
    mkfifo in.fifo
    start "app$1" "$presenter" --receiver sim:in.fifo,out$1.txt
    presenter_pid=${pids[-1]}
    exec 3>in.fifo
    "$script" attach status identity status >&3
    wait_count "$1" "设备电源开启"
    # A clicker reports its status now and then; without it the receiver
    # counts it off after a few seconds, which would end a scene on a slow
    # machine.
    (while "$script" status; do sleep 1; done) >&3 2>/dev/null &
    heartbeat=$!
    pids+=($heartbeat)
    eventually notice_shown || fail "no notice window"
    for _ in $(seq 50); do
        ((${#pids[@]} > 0)) && kill -0 "$presenter_pid" || fail "presenter ended"
        (($(ours_shown) == 0)) && break
        host xdotool key Escape
        sleep 0.1
    done
    (($(ours_shown) == 0)) || fail "the notice or the splash stays"
}
stop_presenter() {
    kill "$heartbeat"
    wait "$heartbeat" 2>/dev/null
    exec 3>&-
    kill -TERM "$presenter_pid"
    wait "$presenter_pid" || fail "presenter did not end in order"
}

start_presenter 1
limits="Wayland会话，通过XWayland运行"
notice=$(log | grep -F "这是Wayland会话" | head -1)
[[ -n $notice ]] || fail "the notice is not in the log"
(($(count "$limits") == 1)) || fail "the log line on what is limited is not there once"
(($(log | grep -cF "这是Wayland会话") == 1)) || fail "the notice is not there once"
# Neither a remote desktop portal nor a virtual pointer here: said once.
wait_count 1 "这个桌面不能让翻页笔移动鼠标指针"

# The spotlight opens under the pointer, placed on the Wayland window at the
# right and clicked there; far to the left along the same title bar it
# darkens.
pointer_to 1100 $title_y
host xdotool click 1
shoot
near_before=$(shot_at 1100 $title_y) far_before=$(shot_at 200 $title_y)
"$script" status press >&3
wait_count 1 "打开场景1"
spot_under_pointer() {
    local near far
    shoot
    near=$(shot_at 1100 $title_y) far=$(shot_at 200 $title_y)
    # The title bar changes its shade as the window loses the keyboard to
    # the overlay: under the disc it stays far brighter than the darkened
    # rest.
    brighter "$far_before" "$(awk -v f="$far" 'BEGIN { print f + 0.15 }')" &&
        brighter "$near" "$(awk -v f="$far" 'BEGIN { print f + 0.3 }')"
}
eventually spot_under_pointer ||
    fail "the spotlight is not under the pointer (near $near_before -> $(screen_at 1100 $title_y), far $far_before -> $(screen_at 200 $title_y))"
"$script" status release >&3
wait_count 1 "关闭场景1"
# Opened again by the clicker alone, with no pointer event in between: at
# the place last seen, not at the centre.
"$script" status press >&3
wait_count 2 "打开场景1"
eventually spot_under_pointer || fail "the second spotlight is not under the pointer"
"$script" status release >&3
wait_count 2 "关闭场景1"
(($(count "还不知道鼠标指针的位置") <= 1)) || fail "the centre was said more than once"

# A click into the Wayland window gives it the keyboard; the black screen
# takes it back, so a key typed then ends it.
pointer_to 700 400
host xdotool click 1
"$script" status black >&3
wait_count 1 "开启黑屏模式"
for _ in $(seq 50); do
    (($(count "任意键键退出黑屏") > 0)) && break
    host xdotool key x
    sleep 0.1
done
(($(count "任意键键退出黑屏") == 1)) || fail "a key did not end the black screen"
# The keyboard is the Wayland window's again: what is typed now shows in
# its first line, as the terminal echoes it.
typed_line() { shoot && convert shot.png -crop "300x30+0+$((title_y + 15))" +repage -format '%[fx:mean]' info:; }
line_before=$(typed_line)
typed_shows() {
    host xdotool type --delay 20 xxxxxxxxxx
    brighter "$(typed_line)" "$(awk -v f="$line_before" 'BEGIN { print f + 0.02 }')"
}
eventually typed_shows || fail "keys typed after the black screen do not reach the Wayland window ($line_before -> $(typed_line))"

# Markup strokes land under the pointer: a drag across the black body of
# the Wayland window leaves a coloured line there.
"$script" markup:on >&3
wait_count 1 "开启全时标注模式"
stroke_drawn() {
    pointer_to 300 500
    host xdotool mousedown 1 mousemove 350 500 mousemove 400 500 mousemove 450 500 mouseup 1
    shoot
    brighter "$(shot_at 400 500)" 0.1
}
eventually stroke_drawn || fail "no markup stroke under the pointer's path"
brighter 0.05 "$(shot_at 400 560)" || fail "the stroke is not where the pointer went"
"$script" markup:off >&3
wait_count 1 "退出全时标注模式"

# No portal on this bus: the magnifier says it cannot capture, on a light
# plate at the pointer.
"$script" switch >&3
wait_count 1 "场景切换到2"
pointer_to 1100 $title_y
host xdotool click 1
"$script" status press >&3
wait_count 1 "打开场景2"
wait_count 1 "放大镜无法截取屏幕画面"
lens_not_black() { brighter "$(screen_at 1100 $title_y)" 0.6; }
eventually lens_not_black || fail "the magnifier shows a black lens without a portal"
"$script" status release >&3
wait_count 1 "关闭场景2"
stop_presenter

# With a portal answering, the lens enlarges its picture: all red here.
convert -size 1280x800 xc:'#e01010' portal.png
"$portal" picture "$PWD/portal.png" >portal.out 2>&1 &
pids+=($!)
eventually grep -q ready portal.out || fail "the stand-in portal did not start"
start_presenter 2
eventually grep -q request portal.out || fail "the portal was not asked at the start"
# The magnifier is still the scene the clicker opens.
pointer_to 1100 $title_y
host xdotool click 1
"$script" status press >&3
wait_count 2 "打开场景2"
lens_red() {
    shoot
    brighter "$(shot_at 1100 $title_y R)" 0.7 && brighter 0.3 "$(shot_at 1100 $title_y G)"
}
eventually lens_red || fail "the magnifier does not show the portal's picture"
# Asked once at the start, beside the notice, where the desktop's question
# disturbs no scene; then once for the opening.
(($(grep -c request portal.out) == 2)) || fail "the portal was asked $(grep -c request portal.out) times"
"$script" status release >&3
wait_count 2 "关闭场景2"
stop_presenter
(($(count "放大镜无法截取屏幕画面") == 1)) || fail "the magnifier said it cannot capture with a portal"
echo "PASS"
