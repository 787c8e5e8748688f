#!/bin/bash
# One desktop and its rows, run as the desktop's user inside the run's work
# folder: a throwaway home, private session and system buses (sealed: the
# services of our own folder only), the compositor, stand-in slides, an
# input injector, then the application on a simulated receiver driven by the
# clicker alone. Prints one PASS, FAIL or SKIP line a row; a failed row keeps
# its screenshot and logs in WORK/keep.
# Usage: session.sh DESKTOP WORK
set -u
desk=$1 work=$2
bin=$work/bin
cd "$work" || exit 1
# The desktops' screenshot portals save into the Pictures folder.
mkdir -p home/{cache,config,data,state,Pictures} run keep services shots
chmod 700 run
export HOME=$work/home XDG_CACHE_HOME=$work/home/cache XDG_CONFIG_HOME=$work/home/config \
    XDG_DATA_HOME=$work/home/data XDG_STATE_HOME=$work/home/state XDG_RUNTIME_DIR=$work/run
# No accessibility bus: nobody offers one here, and asking for it stalls.
export NO_AT_BRIDGE=1 GTK_A11Y=none QT_ACCESSIBILITY=0

# Everything started is kept by PID and ended, last first, when the session
# ends; what does not end on TERM within 5 s is killed.
pids=()
cleanup() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
    for _ in $(seq 50); do
        kill -0 "${pids[@]}" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "${pids[@]}" 2>/dev/null
}
trap cleanup EXIT
start() { # start NAME COMMAND...: in the background, output in NAME.out
    local name=$1
    shift
    "$@" >"$name.out" 2>&1 &
    pids+=($!)
}
eventually() { # eventually TENTHS CMD...: true once CMD succeeds, polling every 0.1 s
    local tenths=$1
    shift
    for _ in $(seq "$tenths"); do "$@" && return 0; sleep 0.1; done
    return 1
}

log() { cat "$XDG_CACHE_HOME"/presenter/*.log 2>/dev/null; }

# --- rows' results ---------------------------------------------------------
row_name='' row_title=''
row() { row_name=$1 row_title=$2; }
pass() { echo "PASS $desk: $row_title${1:+ ($1)}"; }
skip() { echo "SKIP $desk: $row_title: $1"; }
# missing WHAT: the desktop cannot run here; under CI, where everything it
# needs is installed, that is a failure.
missing() {
    if [[ ${CI:-} == true ]]; then echo "FAIL $desk: $1"; else echo "SKIP $desk: $1"; fi
}
fail() {
    echo "FAIL $desk: $row_title: $1"
    keep_all "$row_name"
}
keep_all() { # keep_all FOLDER: screenshots and logs so far, into keep/FOLDER
    local keep=keep/$1
    mkdir -p "$keep"
    cp shots/*.png "$keep/" 2>/dev/null
    cp ./*.out ./*.err "$keep/" 2>/dev/null
    log >"$keep/presenter.log"
    xwininfo -root -tree >"$keep/x-windows.txt" 2>&1
    [[ $desk == sway ]] && swaymsg -t get_tree >"$keep/sway-tree.json" 2>&1
}
# PRESENTER_DESK_KEEP=1 keeps everything of a run that passed too.
trap '[[ ${PRESENTER_DESK_KEEP:-} == 1 ]] && keep_all all; cleanup' EXIT

need() { # need PROGRAM...: all installed, or the desktop is missing here
    local program
    for program in "$@"; do
        command -v "$program" >/dev/null || { missing "$program is not installed (tools/deps.sh desktops)"; return 2; }
    done
}
# The desktop cannot run here: said so, and the session is over.
not_here() {
    echo "END $desk"
    exit 0
}
need dbus-daemon dbus-monitor dbus-update-activation-environment gdbus pgrep xdotool xwininfo xprop xdpyinfo \
    convert || not_here

# --- sealed buses ------------------------------------------------------------
service() { # service NAME EXEC: a service our session bus may start, when installed
    [[ -x $2 ]] && printf '[D-BUS Service]\nName=%s\nExec=%s\n' "$1" "$2" >"services/$1.service"
    return 0
}
service org.freedesktop.portal.Desktop /usr/libexec/xdg-desktop-portal
service org.freedesktop.impl.portal.PermissionStore /usr/libexec/xdg-permission-store
# Each desktop's own portal backends only: the portal falls back to any
# backend it can start for what the desktop's own lacks, and a foreign one
# may hang there.
case $desk in
    kwin-*)
        for kde_portal in /usr/lib/*/libexec/xdg-desktop-portal-kde; do
            service org.freedesktop.impl.portal.desktop.kde "$kde_portal"
        done
        ;;
    gnome-*)
        service org.freedesktop.impl.portal.desktop.gnome /usr/libexec/xdg-desktop-portal-gnome
        service org.freedesktop.impl.portal.desktop.gtk /usr/libexec/xdg-desktop-portal-gtk
        ;;
    sway)
        service org.freedesktop.impl.portal.desktop.wlr /usr/libexec/xdg-desktop-portal-wlr
        service org.freedesktop.impl.portal.desktop.gtk /usr/libexec/xdg-desktop-portal-gtk
        ;;
    xfce) service org.freedesktop.impl.portal.desktop.gtk /usr/libexec/xdg-desktop-portal-gtk ;;
esac
service org.gnome.Shell.Notifications /usr/share/gnome-shell/org.gnome.Shell.Notifications
service ca.desrt.dconf /usr/libexec/dconf-service
service org.kde.kglobalaccel /usr/bin/kglobalaccel5
for activities in /usr/lib/*/libexec/kactivitymanagerd; do service org.kde.ActivityManager "$activities"; done
for xfconfd in /usr/lib/*/xfce4/xfconf/xfconfd; do service org.xfce.Xfconf "$xfconfd"; done

bus() { # bus TYPE: a bus daemon of ours, its address in the variable of its type
    local conf=$work/$1-bus.conf servicedir=''
    [[ $1 == session ]] && servicedir="<servicedir>$work/services</servicedir>"
    cat >"$conf" <<EOT
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>$1</type>
  <listen>unix:path=$work/run/$1_bus_socket</listen>
  <auth>EXTERNAL</auth>
  $servicedir
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOT
    start "$1-bus" dbus-daemon --config-file="$conf" --nofork --nopidfile
    eventually 50 test -S "$work/run/$1_bus_socket" || return 1
    export "DBUS_${1^^}_BUS_ADDRESS=unix:path=$work/run/$1_bus_socket"
}
bus session && bus system || {
    echo "FAIL $desk: the private buses did not start"
    exit 1
}
# What the application asks of the notification service and the screenshot
# portal, seen on our own bus.
start monitor dbus-monitor --session "type='method_call',interface='org.freedesktop.Notifications',member='Notify'" \
    "type='method_call',interface='org.freedesktop.portal.Screenshot'" \
    "type='method_call',interface='org.freedesktop.portal.RemoteDesktop'" \
    "type='signal',interface='org.freedesktop.portal.Request',member='Response'"
has_owner() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}

# --- the desktop -----------------------------------------------------------
wayland=0 shooter='' injector=''
xwayland_display() { # xwayland_display PID: DISPLAY of the Xwayland PID started
    local child
    for child in $(pgrep -P "$1" -x Xwayland); do
        tr '\0' '\n' <"/proc/$child/cmdline" | grep -m1 -E '^:[0-9]+$'
    done
}
wait_xwayland() { # wait_xwayland PID: exports DISPLAY once Xwayland answers
    local display=''
    for _ in $(seq 200); do
        display=$(xwayland_display "$1")
        [[ -n $display ]] && DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break
        sleep 0.1
    done
    [[ -n $display ]] || return 1
    export DISPLAY=$display
}
xvfb() {
    local number
    Xvfb -displayfd 4 -screen 0 1920x1080x24 -noreset -nolisten tcp 4>display.number >xvfb.out 2>&1 &
    pids+=($!)
    eventually 100 test -s display.number || return 1
    number=$(tr -dc 0-9 <display.number)
    export DISPLAY=:$number
    eventually 50 xdpyinfo >/dev/null 2>&1
}
wm_runs() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
overview() { # overview [false]: the overview's state, or close it
    if [[ ${1:-} == false ]]; then
        gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
            --method org.freedesktop.DBus.Properties.Set org.gnome.Shell OverviewActive '<false>' >/dev/null 2>&1
    else
        gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
            --method org.freedesktop.DBus.Properties.Get org.gnome.Shell OverviewActive 2>/dev/null
    fi
}
# The shell shows the overview once its start-up is over: wait for that (5 s
# at most), then close it.
no_overview() {
    eventually 50 has_owner org.gnome.Shell || return 1
    eventually 50 overview_is true
    overview false
    eventually 20 overview_is false
}
overview_is() { overview | grep -q "$1"; }
plasma() {
    start kded kded5
    QT_QPA_PLATFORM=${1:-xcb} start plasmashell plasmashell
    eventually 300 has_owner org.kde.plasmashell
}
media() {
    start pipewire pipewire
    start wireplumber wireplumber
}
activation_env() {
    dbus-update-activation-environment DISPLAY WAYLAND_DISPLAY XAUTHORITY XDG_CURRENT_DESKTOP \
        XDG_SESSION_TYPE XDG_SESSION_DESKTOP KDE_FULL_SESSION KDE_SESSION_VERSION DBUS_SYSTEM_BUS_ADDRESS \
        NO_AT_BRIDGE GTK_A11Y >/dev/null 2>&1
}

start_kwin_wayland() {
    need kwin_wayland plasmashell kded5 kbuildsycoca5 spectacle pipewire wireplumber || return
    [[ -x $bin/kwin_input ]] || { missing "the KWin injector was not built (plasma-wayland-protocols)"; return 2; }
    export XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland XDG_SESSION_DESKTOP=KDE KDE_FULL_SESSION=true \
        KDE_SESSION_VERSION=5 WAYLAND_DISPLAY=wayland-presenter
    # KWin offers fake input only to programs a desktop file names.
    mkdir -p "$XDG_DATA_HOME/applications"
    printf '[Desktop Entry]\nType=Application\nName=Test input\nExec=%s\nNoDisplay=true\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n' \
        "$bin/kwin_input" >"$XDG_DATA_HOME/applications/presenter-test-input.desktop"
    kbuildsycoca5 >sycoca.out 2>&1
    # The packaged binary carries a file capability that a container's
    # bounding set may lack, which makes exec fail: a plain copy runs.
    cp /usr/bin/kwin_wayland "$work/kwin_wayland"
    media
    start kwin "$work/kwin_wayland" --virtual --xwayland --socket "$WAYLAND_DISPLAY" --width 1920 --height 1080 \
        --no-lockscreen
    wait_xwayland "${pids[-1]}" || return 1
    activation_env
    plasma wayland || return 1
    shooter=spectacle injector=$bin/kwin_input wayland=1
}
start_gnome_wayland() {
    need gnome-shell gnome-screenshot pipewire wireplumber python3 || return
    export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-presenter
    media
    start shell gnome-shell --headless --wayland --virtual-monitor 1920x1080 --wayland-display "$WAYLAND_DISPLAY"
    wait_xwayland "${pids[-1]}" || return 1
    local auth
    for auth in "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.*; do export XAUTHORITY=$auth; done
    activation_env
    no_overview || return 1
    shooter=gnome-screenshot injector="python3 $bin/gnome_input.py" wayland=1
}
start_sway() {
    need sway swaymsg grim wtype pipewire wireplumber || return
    [[ -x $bin/wlr_pointer ]] || { missing "the wlroots injector was not built"; return 2; }
    export XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland
    # sway tells the displays it made to what it starts.
    cat >sway.conf <<EOT
xwayland enable
output HEADLESS-1 resolution 1920x1080 position 0 0 bg #3070a0 solid_color
bar {
    position top
}
exec sh -c 'echo "WAYLAND_DISPLAY=\$WAYLAND_DISPLAY DISPLAY=\$DISPLAY SWAYSOCK=\$SWAYSOCK" >$work/sway.displays.tmp && mv $work/sway.displays.tmp $work/sway.displays'
EOT
    media
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 start sway sway -c sway.conf
    eventually 200 test -s sway.displays || return 1
    export $(cat sway.displays)
    activation_env
    shooter=grim injector="$bin/wlr_pointer 1920 1080" wayland=1
}
start_kwin_x11() {
    need Xvfb kwin_x11 plasmashell kded5 import || return
    export XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=x11 KDE_FULL_SESSION=true KDE_SESSION_VERSION=5
    xvfb || return 1
    activation_env
    media
    start kwin kwin_x11 --replace
    eventually 200 wm_runs || return 1
    plasma || return 1
    shooter=import injector=xdotool
}
start_gnome_x11() {
    need Xvfb gnome-shell import || return
    export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=x11
    xvfb || return 1
    activation_env
    media
    start shell gnome-shell --x11 --replace
    eventually 200 wm_runs || return 1
    no_overview || return 1
    shooter=import injector=xdotool
}
start_xfce() {
    need Xvfb xfwm4 xfce4-panel xfdesktop import || return
    export XDG_CURRENT_DESKTOP=XFCE XDG_SESSION_TYPE=x11
    xvfb || return 1
    activation_env
    # With the default panel in place the panel does not ask which one to use.
    mkdir -p "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
    cp /etc/xdg/xfce4/panel/default.xml "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml"
    start xfwm4 xfwm4 --compositor=on
    eventually 200 wm_runs || return 1
    start panel xfce4-panel
    start xfdesktop xfdesktop
    shooter=import injector=xdotool
}

case $desk in
    kwin-wayland) start_kwin_wayland ;;
    sway) start_sway ;;
    gnome-wayland) start_gnome_wayland ;;
    kwin-x11) start_kwin_x11 ;;
    gnome-x11) start_gnome_x11 ;;
    xfce) start_xfce ;;
    *) echo "FAIL $desk: no such desktop"; exit 1 ;;
esac
started=$?
((started == 2)) && not_here
if ((started != 0)); then
    row desktop "the desktop starts"
    fail "it did not come up"
    exit 1
fi

# --- input, screenshots ------------------------------------------------------
if [[ $injector != xdotool ]]; then
    coproc INPUT { exec $injector 2>"$work/injector.err"; }
    pids+=($INPUT_PID)
    read -r -t 20 ready <&"${INPUT[0]}"
    [[ ${ready:-} == ready ]] || { row desktop "the desktop takes injected input"; fail "the injector did not start"; exit 1; }
fi
keysym() { case $1 in 1) echo Escape ;; 109) echo Next ;; esac; }
inject() { # inject abs X Y | rel DX DY | click | key CODE (evdev: 109 Page Down, 1 Esc)
    if [[ $injector == xdotool ]]; then
        case $1 in
            abs) xdotool mousemove "$2" "$3" ;;
            rel) xdotool mousemove_relative -- "$2" "$3" ;;
            click) xdotool click 1 ;;
            key) xdotool key "$(keysym "$2")" ;;
        esac
        return
    fi
    # sway's keyboard: wtype, which makes a virtual keyboard of its own for
    # each call; clients take a new keyboard only once sway announced it, so
    # the key waits a little.
    if [[ $1 == key && $desk == sway ]]; then
        wtype -s 300 -k "$(keysym "$2")"
        return
    fi
    local reply
    echo "$*" >&"${INPUT[1]}"
    read -r -t 10 reply <&"${INPUT[0]}" && [[ $reply == ok ]]
}
shoot() { # shoot NAME: shots/NAME.png, the screen as the desktop shows it
    local file=$work/shots/$1.png
    rm -f "$file"
    case $shooter in
        grim) grim "$file" 2>>shooter.out ;;
        spectacle) QT_QPA_PLATFORM=wayland timeout 20 spectacle -b -n -f -o "$file" >>shooter.out 2>&1 ;;
        gnome-screenshot) timeout 20 gnome-screenshot -f "$file" >>shooter.out 2>&1 ;;
        import) import -window root "$file" 2>>shooter.out ;;
    esac
    eventually 30 test -s "$file"
}
mean_at() { # mean_at NAME X Y: mean brightness 0..1 of a 9x9 box of shots/NAME.png
    convert "shots/$1.png" -crop "9x9+$(($2 - 4))+$(($3 - 4))" +repage -colorspace gray -format '%[fx:mean]' info:
}
slides_at() { # slides_at NAME X Y: shots/NAME.png shows the slides' own colour at X Y
    convert "shots/$1.png" -crop "9x9+$(($2 - 4))+$(($3 - 4))" +repage -format '%[fx:mean.r] %[fx:mean.g]' info: |
        awk -v x="$2" -v y="$3" '{ r = (40 + 200 * x / 1920) / 255; g = (40 + 200 * y / 1080) / 255
            d = ($1 - r) ^ 2 + ($2 - g) ^ 2; exit !(d < 0.01) }'
}
below() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

# --- stand-in slides ---------------------------------------------------------
# On a Wayland desktop an X window has had the keyboard before the slides, a
# native Wayland window over the whole screen, take it; on X the slides are
# the X window.
slides=slides_x
if ((wayland)) && [[ ! -x $bin/slides_wl ]]; then
    missing "the Wayland slides were not built (libwayland-dev, wayland-protocols)"
    not_here
elif ((wayland)); then
    start slides_x "$bin/slides_x" SLIDES-X
    eventually 100 grep -q '^keyboard enter' slides_x.out || inject click
    slides=slides_wl
    start slides_wl "$bin/slides_wl" SLIDES fullscreen
else
    start slides_x "$bin/slides_x" SLIDES fullscreen
fi
sway_focused() { # sway_focused: "APP_ID NAME" of the window with sway's focus
    swaymsg -t get_tree | python3 -c '
import json, sys
def focused(node):
    if node.get("focused"):
        return node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        found = focused(child)
        if found:
            return found
node = focused(json.load(sys.stdin)) or {}
print(node.get("app_id") or "-", node.get("name"))'
}
slides_have_keyboard() {
    # sway's seat has a keyboard only while wtype types: ask sway where its
    # focus is.
    if [[ $desk == sway ]]; then
        [[ $(sway_focused) == "slides_wl "* ]]
        return
    fi
    [[ $(grep '^keyboard' $slides.out | tail -1) == "keyboard enter" ]]
}
focus_slides() {
    eventually 30 slides_have_keyboard && return 0
    inject abs 1700 900 && inject click
    eventually 30 slides_have_keyboard
}
if ! focus_slides; then
    row desktop "the slides take the keyboard"
    shoot slides
    fail "they never got it"
    exit 1
fi
# Where the pointer is, as the slides (on Wayland) or the X server saw it last.
pointer_x() {
    if ((wayland)); then
        grep '^pointer ' slides_wl.out | tail -1 | cut -d' ' -f2
    else
        xdotool getmouselocation --shell | sed -n 's/^X=//p'
    fi
}

# --- the application ---------------------------------------------------------
count() { log | grep -cF -- "$1"; }
more_than() { (($(count "$2") > $1)); }
wait_more() { # wait_more N TEXT: until the log holds TEXT more than N times (10 s)
    eventually 100 more_than "$1" "$2"
}
clk() { "$bin/clicker_script" "$@" >&3; }
step() { # step STEP TEXT: one clicker step, and the log line it brings
    local n
    n=$(count "$2")
    clk "$1"
    wait_more "$n" "$2"
}
# A presenter who has used it before: the guide of a first start (a viewer
# window taking the keyboard at some moment of the rows) was opened then.
mkdir -p "$XDG_DATA_HOME/presenter"
echo 1 >"$XDG_DATA_HOME/presenter/guide-opened"
rm -f in.fifo
mkfifo in.fifo
start app "$bin/presenter" --receiver sim:in.fifo,out.txt
app_pid=${pids[-1]}
exec 3>in.fifo
clk attach status identity status
# A clicker reports its status now and then; without it the receiver counts
# it off after a few seconds.
(while "$bin/clicker_script" status; do sleep 1; done) >&3 2>/dev/null &
pids+=($!)
if ! wait_more 0 "设备电源开启"; then
    row app "the application starts with the clicker"
    fail "no clicker in the log"
    exit 1
fi
notice_window() { xdotool search --onlyvisible --name '^(Note|提示)$' 2>/dev/null | head -1; }
# The notice window shows on the screen, not hidden behind the slides: at
# its middle the screenshot is not the slides' own colour there.
notice_on_screen() {
    local window=$(notice_window) x y
    [[ -n $window ]] || return 1
    eval "$(xwininfo -id "$window" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
        /Width:/ { w = $2 } /Height:/ { h = $2 } END { print "x=" int(x + w / 2) " y=" int(y + h / 2) }')"
    shoot notice && ! slides_at notice "$x" "$y"
}

# --- rows ----------------------------------------------------------------------
row notice "the Wayland notice is seen"
if ((!wayland)); then
    skip "an X11 session has no Wayland notice"
elif ! eventually 150 more_than 0 "这是Wayland会话"; then
    fail "the notice is not in the daily log"
else
    shoot notice
    shown=''
    eventually 50 test -n "$(notice_window)" && notice_on_screen && shown=window
    if [[ -z $shown ]] && grep -q 'member=Notify' monitor.out && has_owner org.freedesktop.Notifications; then
        shown=notification
    fi
    if [[ -z $shown ]]; then
        shoot notice
        fail "neither a notification (with a service to show it) nor the notice window on the screen$([[ -n $(notice_window) ]] && echo ' (the window is there, hidden)')"
    else
        pass "$shown"
    fi
fi
# GNOME asks once whether we may take screenshots: the application asks at a
# calm moment, and the test answers it then.
screenshot_permission() {
    gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore \
        --object-path /org/freedesktop/impl/portal/PermissionStore \
        --method org.freedesktop.impl.portal.PermissionStore.Lookup screenshot screenshot 2>/dev/null
}
screenshot_asked() { (($(grep -c 'member=Screenshot' monitor.out) > 0)); }
allow_screenshots() {
    [[ $desk == gnome-wayland ]] || return 0
    eventually 30 screenshot_asked || return 0
    [[ -n $(screenshot_permission) ]] && return 0
    shoot consent
    # The dialog's Allow button, at this screen size.
    for try in 1 2 3 4 5 6; do
        inject abs 1082 636 && inject click
        eventually 10 test -n "$(screenshot_permission)" && return 0
        shoot "consent-$try"
    done
    return 1
}
# GNOME asks too whether we may move the pointer ("Remote desktop"): its
# switch first, then Share.
remote_answered() { more_than 0 "桌面的远程交互已开始" || more_than 0 "桌面未允许远程交互"; }
allow_remote_interaction() {
    [[ $desk == gnome-wayland ]] || return 0
    eventually 30 grep -q 'member=Start' monitor.out || return 0
    for try in 1 2 3; do
        remote_answered && return 0
        inject abs 1139 480 && inject click && inject abs 1162 429 && inject click
        eventually 30 remote_answered && return 0
        shoot "remote-consent-$try"
    done
    return 1
}
allow_screenshots
allow_remote_interaction
# A notice window goes with a click on its button (or Escape, once it has
# the keyboard).
for _ in 1 2 3; do
    window=$(notice_window)
    [[ -n $window ]] || break
    eval "$(xwininfo -id "$window" | awk '/Absolute upper-left X/ { print "nx=" $4 }
        /Absolute upper-left Y/ { print "ny=" $4 } /Width:/ { print "nw=" $2 } /Height:/ { print "nh=" $2 }')"
    inject abs $((nx + nw - 52)) $((ny + nh - 26)) && inject click
    eventually 20 test -z "$(notice_window)" && break
    inject key 1
    eventually 20 test -z "$(notice_window)" && break
done
[[ -n $(notice_window) ]] && shoot notice-stays

focus_slides

row focus "after a scene, the black screen and markup the keyboard goes back to the slides"
failed=()
typed() { # typed: the slides get the keyboard back (5 s), and a page key pressed then reaches them
    local before
    eventually 50 slides_have_keyboard || return 1
    # wtype numbers the keys of the keymap it brings from 1: any key of it.
    local key='^key 109$'
    [[ $desk == sway ]] && key='^key '
    before=$(grep -c "$key" $slides.out)
    # A virtual keyboard made for the key may lose its first one: three
    # tries, each going where the keyboard is.
    for _ in 1 2 3; do
        inject key 109
        eventually 20 test "$(grep -c "$key" $slides.out)" -gt "$before" && return 0
    done
    return 1
}
for mode in scene black markup; do
    case $mode in
        scene) step press "打开场景" && step release "关闭场景" ;;
        black) step black "开启黑屏模式" && step black "退出黑屏模式" ;;
        markup) step markup:on "开启全时标注模式" && step markup:off "退出全时标注模式" ;;
    esac
    if ! typed; then
        active=$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | grep -oE '0x[0-9a-f]+' | head -1)
        what=none
        if [[ -n $active && $active != 0x0 ]]; then
            what="$(xdotool getwindowname "$active" 2>/dev/null), $(xwininfo -id "$active" 2>/dev/null |
                sed -n 's/^ *Map State: //p') $(xwininfo -id "$active" 2>/dev/null | sed -n 's/^ *-geometry //p')"
        fi
        failed+=("$mode (X's active window: $what)")
        shoot "focus-after-$mode"
        focus_slides
    fi
done
if ((${#failed[@]})); then
    fail "not after: ${failed[*]} (the X window got $(grep -c '^key 109' slides_x.out) of the keys$([[ $desk == sway ]] && echo "; sway's focus: $(sway_focused)"))"
else
    pass
fi

row key "a key pressed in a scene ends it"
# On X the key is seen wherever it goes. On Wayland a window of ours that no
# one sees holds the keyboard for it, from the moment the slides lose it,
# and the key is ours alone.
if [[ $desk == sway ]]; then
    skip "sway gives the keyboard to no other window over a full-screen one: the key goes to the slides"
elif step press "打开场景" && { ((!wayland)) || eventually 50 eval '! slides_have_keyboard'; }; then
    n=$(count "任意键键退出场景")
    keys=$(grep -c '^key ' $slides.out)
    inject key 109
    if ! wait_more "$n" "任意键键退出场景"; then
        fail "the scene stayed open"
    elif ((wayland && $(grep -c '^key ' $slides.out) != keys)); then
        fail "the slides got the key too"
    else
        pass
    fi
    clk release
else
    fail "the slides kept the keyboard in the scene"
    clk release
fi
focus_slides

row pointer "a scene opened by the clicker alone opens at the pointer (twice, moved between)"
# What the rows compare with is the slides alone: the compositor may still
# show the scene the row before ended a moment ago.
deadline=$((SECONDS + 5))
until shoot before && slides_at before 400 800 && slides_at before 1400 300 && slides_at before 500 750; do
    ((SECONDS < deadline)) || break
done
spot_at() { # spot_at NAME X Y FX FY: the spotlight lights X Y and darkens FX FY
    below "$(awk -v b="$(mean_at before "$2" "$3")" 'BEGIN { print b * 0.8 }')" "$(mean_at "$1" "$2" "$3")" &&
        below "$(mean_at "$1" "$4" "$5")" "$(awk -v b="$(mean_at before "$4" "$5")" 'BEGIN { print b * 0.6 }')"
}
open_at() { # open_at X Y FX FY: pointer to X Y, the clicker opens the spotlight there
    local n shots=0
    inject abs "$1" "$2"
    n=$(count "打开场景")
    clk press
    wait_more "$n" "打开场景" || return 1
    # Within 3 s (a screenshot takes up to a second here).
    local deadline=$((SECONDS + 3))
    while ((SECONDS <= deadline)); do
        shots=$((shots + 1))
        shoot "spot-$1-$2" && spot_at "spot-$1-$2" "$@" && return 0
    done
    return 1
}
close_scene() { step release "关闭场景"; }
missed=()
open_at 1400 300 400 800 || missed+=("first at 1400,300")
close_scene
open_at 500 750 1400 300 || missed+=("second at 500,750")
close_scene
if ((${#missed[@]})); then fail "not at the pointer: ${missed[*]}"; else pass; fi

row follow "the pointer follows the clicker"
inject abs 900 500
pointer_at_start() { [[ $(pointer_x) == 900 ]]; }
eventually 30 pointer_at_start
x0=$(pointer_x)
n=$(count "打开场景")
clk press
wait_more "$n" "打开场景"
clk move:60:0 move:60:0 move:60:0
close_scene
# The slides learn where the pointer went from the next motion: a nudge
# there and back each tenth of a second, for 5 s at most, as the moves may
# still be on their way through the compositor.
followed() {
    local lines
    lines=$(grep -c '^pointer ' $slides.out)
    inject rel "$nudge" 0
    nudge=$((-nudge))
    ((wayland)) && eventually 10 test "$(grep -c '^pointer ' $slides.out)" -gt "$lines"
    x1=$(pointer_x)
    ((x1 - x0 >= 60))
}
nudge=1
if eventually 50 followed; then pass "from x $x0 to $x1"; else
    shoot follow
    fail "the pointer stayed: x $x0 before, $x1 after the clicker moved right"
fi

row magnifier "the first magnifier shows no dialog in the scene"
n=$(count "场景切换到")
clk switch
wait_more "$n" "场景切换到"
allow_screenshots
known=$(screenshot_permission)
asked=$(grep -c 'member=Screenshot' monitor.out)
inject abs 1200 400
n=$(count "打开场景")
clk press
wait_more "$n" "打开场景"
# The lens asks for its picture as it opens.
eventually 30 test "$(grep -c 'member=Screenshot' monitor.out)" -gt "$asked"
shoot magnifier
sleep_log=$(count "放大镜无法截取屏幕画面")
in_scene=$(($(grep -c 'member=Screenshot' monitor.out) - asked))
close_scene
if [[ $desk == gnome-wayland && -z $known ]] && ((in_scene > 0)); then
    fail "the screenshot access dialog came up in the scene (first asked there)"
elif ((sleep_log > 0)); then
    fail "the lens cannot capture the screen"
else
    pass
fi

# sway has no task bar, and its X window manager keeps only the window
# states it acts on (no skip-taskbar): there the tiling is what matters.
row taskbar "$([[ $desk == sway ]] && echo 'our windows stay out of the tiling' || echo 'our windows stay out of the task bar')"
n=$(count "打开场景")
clk press
wait_more "$n" "打开场景"
offenders=()
[[ $desk == sway ]] || for window in $(xdotool search --onlyvisible --classname presenter 2>/dev/null); do
    xwininfo -id "$window" | grep -q 'Override Redirect State: yes' && continue
    # A notice the user has to read and close may be a task.
    [[ $window == "$(notice_window)" ]] && continue
    state=$(xprop -id "$window" _NET_WM_STATE 2>/dev/null)
    [[ $state == *_NET_WM_STATE_SKIP_TASKBAR* && $state == *_NET_WM_STATE_SKIP_PAGER* ]] ||
        offenders+=("$(xwininfo -id "$window" | sed -n 's/.*Window id: [^ ]* //p')")
done
# A tiling compositor floats what it must not tile.
if [[ $desk == sway ]]; then
    tiled=$(swaymsg -t get_tree | python3 -c '
import json, sys
def walk(node, floating):
    props = node.get("window_properties") or {}
    if node.get("type") == "con" and not floating and props.get("class") == "presenter":
        rect = node.get("rect") or {}
        print(repr(node.get("name")) + " (window %s, %sx%s, type %s)" % (node.get("window"),
            rect.get("width"), rect.get("height"), props.get("window_type")))
    for child in node.get("nodes", []):
        walk(child, floating)
    for child in node.get("floating_nodes", []):
        walk(child, True)
walk(json.load(sys.stdin), False)')
    [[ -n $tiled ]] && offenders+=("tiled: $tiled")
fi
close_scene
# Nothing of the panel rises over the slides while markup holds the keyboard
# (its window lets the slides show through) nor once it is gone.
# GNOME flashes the screen white as its portal takes the magnifier's picture
# (the scene just opened): the pictures wait until that is over.
unflashed() { # unflashed NAME: shoot NAME until it is not all white (3 s)
    local deadline=$((SECONDS + 3))
    until shoot "$1" && [[ $(convert "shots/$1.png" -format '%[fx:minima]' info:) != 1 ]]; do
        ((SECONDS < deadline)) || return 1
    done
}
step markup:on "开启全时标注模式"
unflashed markup
step markup:off "退出全时标注模式"
unflashed after
risen=''
for shot in markup after; do
    for y in 12 1068; do
        for x in 300 960 1600; do
            a=$(mean_at before $x $y) b=$(mean_at $shot $x $y)
            below "$(awk -v a="$a" -v b="$b" 'BEGIN { d = a - b; print d < 0 ? -d : d }')" 0.1 ||
                risen="$x,$y ($shot)"
        done
    done
done
if ((${#offenders[@]})); then
    fail "in the task bar or tiled: ${offenders[*]}"
elif [[ -n $risen ]]; then
    fail "the screen changed over the slides at $risen"
else
    pass
fi

kill -0 "$app_pid" 2>/dev/null || { row app "the application keeps running"; fail "it ended"; }
"$bin/presenter" --command quit >/dev/null 2>&1
eventually 100 test ! -d "/proc/$app_pid"
echo "END $desk"
