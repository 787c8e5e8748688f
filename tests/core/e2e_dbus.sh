#!/bin/bash
# The scripting interface of the real presenter on a session bus of the
# test's own (tests/support/with-session-bus.sh, which names no service
# folder of the machine): dbus-monitor sees PropertiesChanged as the
# simulated clicker opens and closes a scene and as a method blacks the
# screen; a property read answers the state; Quit ends the instance. Runs on
# the headless platform.
# Usage: e2e_dbus.sh PRESENTER CLICKER_SCRIPT WORKDIR
set -u
support=$(cd "$(dirname "${BASH_SOURCE[0]}")/../support" && pwd)
if [[ -z ${PRESENTER_TEST_BUS:-} || $PRESENTER_TEST_BUS != "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
    exec bash "$support/with-session-bus.sh" bash "${BASH_SOURCE[0]}" "$@"
fi
presenter=$1 script=$2 work=$3
mkdir -p "$work"
cd "$work" || exit 1
source "$support/e2e-common.sh"
fail() {
    echo "FAIL: $*" >&2
    echo "--- log" >&2
    cat "$XDG_CACHE_HOME"/presenter/*.log >&2 2>/dev/null
    echo "--- monitor" >&2
    tail -40 monitor.txt >&2 2>/dev/null
    echo "--- stderr" >&2
    tail -20 app.out >&2 2>/dev/null
    exit 1
}
source "$support/missing-tool.sh"
command -v dbus-monitor >/dev/null || missing_tool dbus-monitor dbus-bin
command -v dbus-send >/dev/null || missing_tool dbus-send dbus-bin

name=io.github.presenter.Presenter path=/io/github/presenter/Presenter
call() { # call METHOD [ARGS...]: a method of the interface, answered at once
    dbus-send --session --print-reply --reply-timeout=5000 --dest=$name $path "$name.$1" "${@:2}"
}
property() { # property NAME: its value as dbus-send prints it
    dbus-send --session --print-reply=literal --reply-timeout=5000 --dest=$name $path \
        org.freedesktop.DBus.Properties.Get string:$name "string:$1" | awk '{ print $NF }'
}

# The monitor listens before the instance is there: it says so with the
# bus's own signal to it.
dbus-monitor --session "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',path='$path'" >monitor.txt 2>&1 &
pids+=($!)
eventually grep -q "NameLost\|NameAcquired" monitor.txt || fail "dbus-monitor did not start listening"

mkfifo in.fifo
exec 3<>in.fifo
"$script" attach >&3
start app env QT_QPA_PLATFORM=offscreen "$presenter" --receiver sim:in.fifo,out.txt
presenter_pid=${pids[-1]}
wait_log "D-Bus接口已开启: $name"
[[ $(property ActiveMode) == none ]] || fail "ActiveMode before any scene: $(property ActiveMode)"

"$script" status identity status >&3
wait_log "设备电源开启"
(while sleep 1; do "$script" status; done) >&3 &
pids+=($!)
eventually grep -q '"ClickerConnected"' monitor.txt || fail "no change signal for the clicker coming on"
[[ $(property ClickerConnected) == true ]] || fail "ClickerConnected: $(property ClickerConnected)"

"$script" press >&3
wait_log "打开场景1"
eventually grep -q 'string "scene"' monitor.txt || fail "no change signal for the scene opening"
grep -q 'string "spotlight"' monitor.txt || fail "the signal did not name the spotlight"
[[ $(property Scene) == spotlight ]] || fail "Scene while open: $(property Scene)"
"$script" release >&3
wait_log "关闭场景1"
eventually test "$(property ActiveMode)" = none || fail "ActiveMode after the release: $(property ActiveMode)"

call BlackScreen >/dev/null || fail "BlackScreen was not answered"
wait_log "执行实例命令: black-screen"
eventually grep -q 'string "black-screen"' monitor.txt || fail "no change signal for the black screen"
call BlackScreen >/dev/null
call SetSceneSize string:laser int32:77 | grep -q "boolean true" || fail "SetSceneSize refused a level"
call SetSceneSize string:laser int32:101 | grep -q "boolean false" || fail "SetSceneSize took 101"
eventually grep -rq "ScaleLevelLaser=77" "$XDG_CONFIG_HOME" || fail "the laser size was not stored"

call Quit >/dev/null
eventually bash -c "! kill -0 $presenter_pid 2>/dev/null" || fail "Quit did not end the instance"
wait_log "应用程序退出"
echo "e2e_dbus: 1 passed, 0 failed"
