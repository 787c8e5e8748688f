#!/bin/bash
# Runs the application on real desktops, headless, one compositor start per
# desktop shared by its rows, and prints PASS, FAIL or SKIP for each row.
# A failed row's screenshot and logs stay in OUT/DESKTOP/. Desktops never
# run as root: as root this makes the user presenter-desk for the run (and
# removes it again when it made it); as anyone else it runs as that user.
# A desktop whose test programs were not built is skipped, and fails under
# CI=true, where tools/deps.sh installs all they need.
# PRESENTER_DESK_KEEP=1 keeps the screenshots and logs of passing rows too,
# PRESENTER_DESK_TRACE=1 traces each session's script into its output.
# Usage: run.sh BUILD OUT [DESKTOP...]
#   DESKTOP: kwin-wayland gnome-wayland sway kwin-x11 gnome-x11 xfce (all by default)
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "$1" && pwd) out=$2
shift 2
desktops=("$@")
((${#desktops[@]})) || desktops=(kwin-wayland gnome-wayland sway kwin-x11 gnome-x11 xfce)
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)

user=$(id -un) made_user=0
if (($(id -u) == 0)); then
    user=presenter-desk
    if ! id "$user" >/dev/null 2>&1; then
        useradd --no-create-home --home-dir /nonexistent --user-group --shell /bin/bash "$user" || exit 1
        made_user=1
    fi
fi
as_user() {
    if (($(id -u) == 0)); then runuser -u "$user" -- "$@"; else "$@"; fi
}

work=''
finish() {
    [[ -n $work ]] && rm -rf "$work"
    ((made_user)) && userdel "$user" 2>/dev/null
}
trap finish EXIT
fails=0 passed=0 failed=0 skipped=0
for desk in "${desktops[@]}"; do
    work=$(mktemp -d /tmp/presenter-desk-XXXXXX) || exit 1
    chmod 755 "$work"
    # The checkout may lie where that user cannot read (root's home in CI):
    # the session runs copies.
    mkdir -p "$work/bin"
    cp "$here"/*.sh "$here"/tools/*.py "$work/bin/"
    for program in presenter tests/core/clicker_script tests/desktops/slides_x tests/desktops/slides_wl \
        tests/desktops/kwin_input tests/desktops/wlr_pointer; do
        [[ -x $build/$program ]] && cp "$build/$program" "$work/bin/"
    done
    (($(id -u) == 0)) && chown -R "$user:" "$work"
    # Its own session and process group, so that whatever the desktop left
    # running is ended by that group's id.
    setsid bash -c 'echo $$ >"$0/session.pid"; exec "$@"' "$work" \
        bash -c "$(declare -f as_user); user=$user; as_user env -i PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 PRESENTER_DESK_KEEP=${PRESENTER_DESK_KEEP:-} CI=${CI:-} \
            bash ${PRESENTER_DESK_TRACE:+-x} '$work/bin/session.sh' '$desk' '$work'" \
        >"$work/session.out" 2>&1 &
    session=$!
    # A desktop that hangs must not hold CI: 240 s is about four times a
    # normal run of the slowest one.
    for _ in $(seq 2400); do kill -0 $session 2>/dev/null || break; sleep 0.1; done
    kill -0 $session 2>/dev/null && echo "FAIL $desk: the run did not end within 240 s" >>"$work/session.out"
    group=$(cat "$work/session.pid" 2>/dev/null)
    [[ -n $group ]] && kill -TERM -- -"$group" 2>/dev/null
    for _ in $(seq 50); do [[ -n $group ]] && kill -0 -- -"$group" 2>/dev/null || break; sleep 0.1; done
    [[ -n $group ]] && kill -KILL -- -"$group" 2>/dev/null
    wait $session 2>/dev/null
    # A session that ends without its last line and without saying why failed.
    grep -qE '^(END|FAIL) ' "$work/session.out" ||
        echo "FAIL $desk: the run ended early (its output is in $out/$desk)" >>"$work/session.out"
    grep -E '^(PASS|FAIL|SKIP) ' "$work/session.out"
    passed=$((passed + $(grep -c '^PASS ' "$work/session.out")))
    failed=$((failed + $(grep -c '^FAIL ' "$work/session.out")))
    skipped=$((skipped + $(grep -c '^SKIP ' "$work/session.out")))
    grep -q '^FAIL ' "$work/session.out" && fails=$((fails + 1))
    if grep -q '^FAIL ' "$work/session.out" || [[ -n $(ls -A "$work/keep" 2>/dev/null) ]]; then
        mkdir -p "$out/$desk"
        cp -r "$work/keep/." "$out/$desk/" 2>/dev/null
        # The programs' output of a session that kept nothing itself.
        [[ -n $(ls -A "$work/keep" 2>/dev/null) ]] || cp "$work"/*.out "$out/$desk/" 2>/dev/null
        cp "$work/session.out" "$out/$desk/"
    fi
    rm -rf "$work"
    work=''
done
echo "desktops: $passed passed, $failed failed, $skipped skipped"
((fails == 0)) || { echo "real desktops: failures on $fails desktop(s); screenshots and logs in $out" >&2; exit 1; }
