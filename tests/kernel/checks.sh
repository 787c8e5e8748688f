# The checks run inside the test machine (sourced by guest-init.sh, as root).
# Each check writes one line to $OUT/results: "PASS name" or "FAIL name: why".
# What the checks start writes into $OUT, kept for when one fails.

HERE=$SRC/tests/kernel
RULE=$SRC/platform/udev/70-presenter.rules
APP=$BUILD/presenter
SEAT_UID=1000
CLICKER_ID=305419896 # the receiver player's clicker, as the settings name it

uptime_s() { cut -d' ' -f1 /proc/uptime; }
section() { echo; echo "===== $* (t=$(uptime_s)s)"; }

result() { # result NAME STATUS [WHY]: STATUS 0 passes
    local name=$1 status=$2 why=${3:-}
    if [ "$status" = 0 ]; then
        echo "PASS $name" | tee -a "$OUT/results"
    else
        echo "FAIL $name${why:+: $why}" | tee -a "$OUT/results"
    fi
}

check() { # check NAME COMMAND...: passes when COMMAND succeeds
    local name=$1
    shift
    "$@"
    result "$name" $? "$*"
}

within() { # within SECONDS COMMAND...: polls COMMAND until it succeeds
    local end
    end=$(awk -v s="$1" '{ print $1 + s }' /proc/uptime)
    shift
    until "$@"; do
        awk -v end="$end" '{ exit !($1 > end) }' /proc/uptime && return 1
        sleep 0.1
    done
}

as_seat_user() {
    setpriv --reuid=$SEAT_UID --regid=$SEAT_UID --clear-groups "$@"
}

install_rule() { # install_rule FILE|none: the only rule of ours udev reads
    rm -f /run/udev/rules.d/*.rules
    [ "$1" = none ] || cp "$1" /run/udev/rules.d/
    udevadm control --reload
}

# --- the receiver as a USB device -------------------------------------------

plug() { # plug MODE NAME [held]: the receiver player in the background
    rm -f "/tmp/ready-$2"
    /usr/bin/python3 "$HERE/receiver.py" "$1" "/tmp/ready-$2" > "$OUT/receiver-$2.log" 2>&1 &
    RECEIVER_PID=$!
    within 30 test -s "/tmp/ready-$2" || return 1
    NODE=$(cat "/tmp/ready-$2")
    # While udev is held, nothing settles.
    [ "${3:-}" = held ] || udevadm settle --timeout=30
}

unplug() {
    kill -TERM "$RECEIVER_PID" 2> /dev/null
    wait "$RECEIVER_PID"
}

tagged_uaccess() { udevadm info -q property -n "$1" | grep -Eq '^(CURRENT_)?TAGS=.*:uaccess:'; }
seat_acl() { getfacl -n -p "$1" 2> /dev/null | grep -q "^user:$SEAT_UID:rw"; }
seat_user_opens() {
    as_seat_user /usr/bin/python3 -c 'import os, sys; os.close(os.open(sys.argv[1], os.O_RDWR))' "$1" 2> /dev/null
}

# --- the application ----------------------------------------------------------

start_app() { # start_app STAGE: offscreen, as the seat's user, a home of its own
    APP_HOME=/tmp/home-$1
    mkdir -p "$APP_HOME/runtime"
    chmod 700 "$APP_HOME/runtime"
    chown -R $SEAT_UID:$SEAT_UID "$APP_HOME"
    as_seat_user env -i PATH=/usr/bin:/bin HOME="$APP_HOME" XDG_RUNTIME_DIR="$APP_HOME/runtime" \
        LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen ASAN_OPTIONS="$ASAN_OPTIONS" UBSAN_OPTIONS="$UBSAN_OPTIONS" "$APP" > "$OUT/app-$1.out" 2>&1 &
    APP_PID=$!
}

stop_app() { # stop_app STAGE
    kill -TERM "$APP_PID" 2> /dev/null
    wait "$APP_PID"
    cat "$APP_HOME"/.cache/presenter/Presenter-*.log > "$OUT/app-$1.log" 2> /dev/null
}

logged() { grep -qsF -- "$1" "$APP_HOME"/.cache/presenter/Presenter-*.log; }
times_logged() { cat "$APP_HOME"/.cache/presenter/Presenter-*.log 2> /dev/null | grep -cF -- "$1"; }
logged_times() { [ "$(times_logged "$1")" -ge "$2" ]; } # logged_times TEXT N: at least N times

check_logged() { # check_logged NAME TEXT SECONDS
    within "$3" logged "$2"
    result "$1" $? "no '$2' in the daily log within $3 s"
}

# --- the checks ---------------------------------------------------------------

check_hidraw_manager() {
    section "the hidraw manager, as the seat user, on uhid receivers"
    # Test material only: uhid devices have no USB device above them, so the
    # shipped rule (which matches the USB device's ids) does not reach them.
    echo 'SUBSYSTEM=="hidraw", KERNELS=="0003:0C45:8206.*", TAG+="uaccess"' > /tmp/70-uhid-test.rules
    install_rule /tmp/70-uhid-test.rules
    # Written by the seat user, who may not write into $OUT.
    local report=/tmp/guest_hidraw.txt
    timeout 150 "$BUILD/tests/kernel/guest_hidraw" -o "$report,txt" -o -,txt
    local status=$?
    cp "$report" "$OUT/"
    local line
    while read -r line; do
        case "$line" in
            "PASS   : "*) result "hidraw: ${line#*::}" 0 ;;
            "SKIP   : "*) result "hidraw: ${line#*::}" 1 "skipped" ;;
            "FAIL!  : "*) result "hidraw: ${line#*::}" 1 ;;
        esac
    done < <(grep -E '^(PASS|FAIL!|SKIP)   ?: ' "$report" | sed 's/) .*/)/')
    result "hidraw: the test program ends well" $status "exit status $status"
}

check_rule_as_shipped() {
    section "the shipped rule on the receiver's USB path"
    install_rule "$RULE"
    plug hold rule || { result "rule: receiver plugged in" 1 "no hidraw node"; return; }
    check "rule: the node is tagged uaccess" tagged_uaccess "$NODE"
    check "rule: the seat user has read and write in the node's ACL" seat_acl "$NODE"
    check "rule: the seat user opens the node" seat_user_opens "$NODE"
    unplug

    section "without the rule"
    install_rule none
    plug hold norule || { result "no rule: receiver plugged in" 1 "no hidraw node"; return; }
    ! tagged_uaccess "$NODE" && ! seat_acl "$NODE" && ! seat_user_opens "$NODE"
    result "no rule: the node stays root's" $?
    start_app norule
    check_logged "no rule: the application logs the permission hint" \
        "No permission to open the receiver $NODE" 60
    # Installed as the Debian package does it, while both run.
    cp "$RULE" /run/udev/rules.d/
    udevadm control --reload-rules
    udevadm trigger --action=change --subsystem-match=hidraw
    check_logged "no rule: once installed, the running application opens the receiver" "接收器插入" 60
    stop_app norule
    unplug
}

# The exchange with the clicker, as the daily log tells it.
check_session() { # check_session LABEL STAGE
    check_logged "$1: receiver attached" "接收器插入" 60
    kill -USR1 "$RECEIVER_PID"
    check_logged "$1: identity taken" "USB设备ID接收成功" 30
    check_logged "$1: clicker on" "设备电源开启" 30
    check_logged "$1: scene opened" "打开场景1" 30
    check_logged "$1: scene closed" "关闭场景1" 30
    unplug
    check_logged "$1: unplug logged" "接收器拔出" 30
    ! logged "无法打开"
    result "$1: no failure to open logged" $?
    stop_app "$2"
    check "$1: the clicker's own settings file" test -f "$APP_HOME/.config/presenter/$CLICKER_ID.conf"
}

check_application() {
    install_rule "$RULE"
    section "the application, receiver plugged in first"
    plug play first || { result "app, receiver first: plugged in" 1 "no hidraw node"; return; }
    start_app first
    check_session "app, receiver first" first

    section "the application, receiver plugged in after the start"
    start_app later
    # The start-up's last line on a display without a tray.
    check_logged "app, receiver later: started" "没有系统托盘" 60
    plug play later || { result "app, receiver later: plugged in" 1 "no hidraw node"; return; }
    check_session "app, receiver later" later
}

# A receiver unplugged while udev is held, plugged and unplugged again, then
# another in its place: all take the same node name, and udev's late events
# for the first come after the new one has it.
check_late_removal() {
    section "the application while udev is held: the receiver swapped"
    install_rule "$RULE"
    start_app late
    check_logged "late removal: started" "没有系统托盘" 60
    plug hold late-a || { result "late removal: plugged in" 1 "no hidraw node"; return; }
    check_logged "late removal: first receiver attached" "接收器插入" 30
    udevadm control --stop-exec-queue
    unplug
    within 30 logged "接收器拔出"
    result "late removal: its unplug seen while udev is held" $?
    plug hold late-a-again held && unplug
    plug play late-b held || { result "late removal: second receiver plugged in" 1 "no hidraw node"; return; }
    udevadm control --start-exec-queue
    udevadm settle --timeout=30
    within 30 logged_times "接收器插入" 2
    result "late removal: second receiver attached" $?
    kill -USR1 "$RECEIVER_PID"
    # A whole session with the new one: by its end the late events are read.
    check_logged "late removal: scene with the second receiver" "关闭场景1" 30
    unplug
    within 30 logged_times "接收器拔出" 2
    stop_app late
    [ "$(times_logged "接收器插入")" = 2 ] && [ "$(times_logged "接收器拔出")" = 2 ]
    result "late removal: each receiver attached and removed once" $? \
        "$(times_logged "接收器插入") attached, $(times_logged "接收器拔出") removed"
    ! logged "无法打开"
    result "late removal: no failure to open logged" $?
}

run_checks() {
    check_hidraw_manager
    check_rule_as_shipped
    check_application
    check_late_removal
    section "the kernel's messages about HID and USB"
    dmesg | grep -iE 'hid|usb|uhid|dummy' | tail -n 40
}
