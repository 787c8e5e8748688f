#!/bin/bash
# The session bus the tests run on is sealed: on it nothing of the machine
# can be started (its service folders hold the desktop portals wherever a
# desktop is installed; CI installs xdg-desktop-portal-gtk so that they are
# there), only what a test puts into its own service folder; the display
# wrapper runs everything on such a bus; the bus and its folder go with the
# command; and no test of the suite starts a bus any other way.
# Usage: sealed_bus.sh BUILD_DIR
set -u
build=$1
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
command -v dbus-send >/dev/null || missing_tool dbus-send dbus-bin

machine_portal=/usr/share/dbus-1/services/org.freedesktop.portal.Desktop.service
if [[ -f $machine_portal ]]; then
    echo "the machine can start the portal ($machine_portal): the bus below must not"
elif [[ ${CI:-} == true ]]; then
    fail "no $machine_portal: tools/deps.sh test installs xdg-desktop-portal-gtk so that this is checked"
fi

# Run inside the bus: what it can start, and whether it starts the portal.
cat >"$work/probe.sh" <<'PROBE'
set -u
call() { dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "$@" 2>&1; }
activatable() { call org.freedesktop.DBus.ListActivatableNames | sed -n 's/^ *string "\(.*\)"$/\1/p' | sort | tr '\n' ' '; }
echo "bus: $DBUS_SESSION_BUS_ADDRESS"
echo "daemon: $(dirname "$PRESENTER_TEST_BUS_SERVICES")"
echo "activatable: $(activatable)"
echo "portal: $(call org.freedesktop.DBus.StartServiceByName string:org.freedesktop.portal.Desktop uint32:0 | tail -n 1)"
# The test's own folder is the one place a service can come from.
printf '[D-BUS Service]\nName=org.presenter.TestOwn\nExec=/bin/false\n' \
    >"$PRESENTER_TEST_BUS_SERVICES/org.presenter.TestOwn.service"
for _ in $(seq 100); do [[ $(activatable) == *org.presenter.TestOwn* ]] && break; sleep 0.05; done
echo "own: $(activatable)"
PROBE

check_probe() { # check_probe NAME OUTPUT
    local name=$1 out=$2
    grep -qxF "activatable: org.freedesktop.DBus " <<<"$out" ||
        fail "$name: the bus can start more than itself: $(grep activatable: <<<"$out")"
    grep -q "^portal: .*ServiceUnknown" <<<"$out" ||
        fail "$name: asking the bus for the portal did not answer 'unknown': $(grep portal: <<<"$out")"
    grep -qxF "own: org.freedesktop.DBus org.presenter.TestOwn " <<<"$out" ||
        fail "$name: a service in the test's own folder is not found: $(grep own: <<<"$out")"
}

out=$(bash "$support/with-session-bus.sh" bash "$work/probe.sh") || fail "the bus did not run the probe: $out"
check_probe "with-session-bus.sh" "$out"
# Ended with its command: nobody listens at its address, its folder is gone.
address=$(sed -n 's/^bus: //p' <<<"$out")
folder=$(sed -n 's/^daemon: //p' <<<"$out")
[[ -n $folder && ! -e $folder ]] || fail "the bus's folder $folder is left behind"
DBUS_SESSION_BUS_ADDRESS=$address dbus-send --session --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetId >/dev/null 2>&1 && fail "the bus at $address still answers after its command ended"

# A foreign address in the environment (the desktop's own bus) is not taken
# for the test's: the wrapper starts its own all the same.
out=$(DBUS_SESSION_BUS_ADDRESS=unix:path=$work/desktop-bus PRESENTER_TEST_BUS= \
    bash "$support/with-session-bus.sh" bash "$work/probe.sh") || fail "the bus did not start: $out"
grep -q "^bus: unix:path=$work/desktop-bus" <<<"$out" && fail "the wrapper kept the desktop's bus"

if command -v Xvfb >/dev/null; then
    out=$(bash "$support/with-xvfb.sh" bash "$work/probe.sh") || fail "the display wrapper did not run the probe: $out"
    check_probe "with-xvfb.sh" "$out"
else
    missing_tool Xvfb xvfb
fi

# No test starts a bus on its own (dbus-run-session and dbus-launch read
# the machine's service folders): each runs under the wrappers above.
# Through a file: the listing outgrows what one argument may hold.
ctest --test-dir "$build" --show-only=json-v1 >"$work/tests.json" 2>/dev/null || fail "cannot list the suite's tests"
python3 - "$work/tests.json" <<'PY' || exit 1
import json, sys
with open(sys.argv[1]) as listing:
    tests = json.load(listing)["tests"]
for test in tests:
    command = " ".join(test.get("command", []))
    if any(word in command for word in ("dbus-run-session", "dbus-launch", "dbus-daemon")):
        sys.exit("FAIL: %s starts a bus of its own: %s" % (test["name"], command))
PY
# The desktop rigs (tests/desktops) are the exception: they run a whole
# desktop session on purpose, as their own user in a throwaway home.
source_dir=$(cd "$support/../.." && pwd)
own=$(grep -rlE 'dbus-run-session|dbus-launch' "$source_dir/tests" "$source_dir/tools" "$source_dir/cmake" \
    --include='*.sh' --include='*.cpp' --include='*.h' --include='*.py' --include=CMakeLists.txt --include='*.cmake' \
    --exclude-dir=desktops | grep -vxF "$source_dir/tests/harness/sealed_bus.sh")
[[ -z $own ]] || fail "these start a bus of their own: $own"
echo "PASS"
