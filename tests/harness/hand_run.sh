#!/bin/bash
# Test programs started by hand stay harmless: one that types and clicks
# refuses any display that with-xvfb.sh did not start for it (a display
# without the run's mark, a forged mark, no mark at all) before it touches
# it, the scripts alike; the stand-in portal removes its folder when ended
# by a signal.
# Usage: hand_run.sh FAKE_PORTAL DISPLAY_TEST...
set -u
portal=$1
shift
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# Inside a marked display: the same display with a forged mark, and with
# none, is refused; so is no display.
cat >"$work/inside.sh" <<'INSIDE'
set -u
source "$1/private-display.sh"
shift
token=$PRESENTER_TEST_DISPLAY_TOKEN
for program in "$@"; do
    echo "== $program forged"
    PRESENTER_TEST_DISPLAY_TOKEN=0123456789abcdef01234567 "$program" 2>&1; echo "status $?"
    echo "== $program unmarked"
    env -u PRESENTER_TEST_DISPLAY_TOKEN "$program" 2>&1; echo "status $?"
    echo "== $program no display"
    env -u DISPLAY "$program" 2>&1; echo "status $?"
done
echo "== script forged"
(PRESENTER_TEST_DISPLAY_TOKEN=0123456789abcdef01234567 require_private_display; echo "ran on") 2>&1; echo "status $?"
echo "== script marked"
(require_private_display; echo "ran on") 2>&1; echo "status $?"
INSIDE
command -v Xvfb >/dev/null || missing_tool Xvfb xvfb
out=$(bash "$support/with-xvfb.sh" bash "$work/inside.sh" "$support" "$@")
section() { awk -v want="== $1" '$0 == want { on = 1; next } /^== / { on = 0 } on' <<<"$out"; }
check_section() { # check_section NAME: refused, said why, ran nothing
    local text
    text=$(section "$1")
    grep -qx "status 1" <<<"$text" || fail "$1: not refused: $text"
    grep -q "^refusing to run: " <<<"$text" || fail "$1: does not say why: $text"
    grep -q "^PASS\|^FAIL\|^Totals\|^ran on" <<<"$text" && fail "$1: ran before refusing: $text"
    return 0
}
for program in "$@"; do
    for kind in forged unmarked "no display"; do
        check_section "$program $kind"
    done
done
check_section "script forged"
section "script marked" | grep -qx "ran on" || fail "a script refuses its own display: $(section "script marked")"

# The stand-in portal, ended by each signal, leaves no folder behind.
picture=$work/picture.png
printf '\x89PNG\r\n\x1a\n' >"$picture"
cat >"$work/portal.sh" <<'PORTAL'
set -u
portal=$1 picture=$2 tmp=$3
for signal in TERM INT HUP; do
    mkdir "$tmp/$signal"
    TMPDIR=$tmp/$signal "$portal" picture "$picture" >"$tmp/$signal.out" 2>&1 &
    pid=$!
    for _ in $(seq 100); do grep -q ready "$tmp/$signal.out" && break; sleep 0.05; done
    grep -q ready "$tmp/$signal.out" || { echo "$signal: not ready: $(cat "$tmp/$signal.out")"; kill "$pid"; exit 1; }
    [[ -n $(ls -A "$tmp/$signal") ]] || { echo "$signal: no folder while running"; kill "$pid"; exit 1; }
    kill -"$signal" "$pid"
    wait "$pid"
    echo "$signal: status $?, left: $(ls -A "$tmp/$signal")"
done
PORTAL
mkdir "$work/tmp"
out=$(bash "$support/with-session-bus.sh" bash "$work/portal.sh" "$portal" "$picture" "$work/tmp") ||
    fail "the stand-in portal: $out"
for signal in TERM INT HUP; do
    grep -qx "$signal: status 0, left: " <<<"$out" || fail "the stand-in portal ended by SIG$signal: $out"
done
echo "PASS"
