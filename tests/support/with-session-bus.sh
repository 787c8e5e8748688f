#!/bin/bash
# Runs a command on a session bus of its own, from session-bus.conf beside
# this script: it reads none of the machine's service folders, so nothing on
# it can start a desktop service (a portal, a keyring, the accessibility bus)
# with the test's environment; the system bus points where nobody listens.
# Only what the test puts into the folder
# $PRESENTER_TEST_BUS_SERVICES can be started on demand. The bus is stopped
# by its PID and its folder removed when the command ends.
# Usage: with-session-bus.sh COMMAND...
set -u
support=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$support/missing-tool.sh"
command -v dbus-daemon >/dev/null || missing_tool dbus-daemon dbus-daemon
dir=$(mktemp -d "${TMPDIR:-/tmp}/presenter-bus-XXXXXX") || exit 1
bus=
stop_bus() {
    [[ -n $bus ]] && kill "$bus" 2>/dev/null && wait "$bus" 2>/dev/null
    rm -rf "$dir"
}
trap stop_bus EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP
mkdir "$dir/services"
cat >"$dir/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <include>$support/session-bus.conf</include>
  <listen>unix:dir=$dir</listen>
  <servicedir>$dir/services</servicedir>
</busconfig>
EOF
dbus-daemon --config-file="$dir/bus.conf" --nofork --print-address=3 3>"$dir/address" 2>"$dir/daemon.err" &
bus=$!
for _ in $(seq 100); do [[ -s $dir/address ]] && break; sleep 0.05; done
address=$(head -n 1 "$dir/address")
[[ -n $address ]] || { echo "the test's session bus did not start:" >&2; cat "$dir/daemon.err" >&2; exit 1; }
# PRESENTER_TEST_BUS tells the test binaries that this bus is the test's own
# (tests/support/TestMain.h): any other address they are given is not.
export DBUS_SESSION_BUS_ADDRESS=$address PRESENTER_TEST_BUS=$address PRESENTER_TEST_BUS_SERVICES=$dir/services
# No test needs the machine's system bus: nothing listens here.
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$dir/no-system-bus
unset DBUS_SESSION_BUS_PID DBUS_SESSION_BUS_WINDOWID DBUS_STARTER_ADDRESS DBUS_STARTER_BUS_TYPE
"$@"
