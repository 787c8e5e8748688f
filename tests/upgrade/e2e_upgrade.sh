#!/bin/bash
# The whole update against a local update site, each case in a throwaway
# home with the release archive unpacked into ~/Applications as a user
# would: `presenter --check-update` hands the check to the running bundle,
# which downloads the newer release, verifies it, swaps it in and runs again
# from the new bundle while the old process ends, once the new release has
# shown it starts. A missing image, garbage, a wrong digest, a truncated
# archive, hostile archives and a release that says another version leave
# the old bundle in place and running; a release that crashes at start or
# never starts is rolled back and the old bundle runs again. No temporary
# copies are left behind.
# Usage: e2e_upgrade.sh BUILD_DIR UPDATE_SITE_SCRIPT [kill]
set -u
build=$1 site=$2
top=$(mktemp -d)
export QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='qt.*=false'
pids=()
# Every process running a program unpacked below $top is this run's: the
# bundles it started and any instance an update relaunched from them, also
# one the script never learnt of because a case failed first.
ours() {
    local proc
    for proc in /proc/[0-9]*; do
        [[ $(readlink "$proc/exe" 2>/dev/null) == "$top"/* ]] && echo "${proc#/proc/}"
    done
}
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null
        wait "${pids[i]}" 2>/dev/null
    done
    local left
    for _ in $(seq 100); do
        left=$(ours)
        [[ -z $left ]] && break
        kill $left 2>/dev/null
        sleep 0.05
    done
    [[ -n $left ]] && kill -KILL $left 2>/dev/null
    exec 3>&- 2>/dev/null
    rm -rf "$top"
}
trap cleanup EXIT

home=
fail() {
    echo "FAIL: $*" >&2
    if [[ -n $home ]]; then
        echo "--- log" >&2
        cat "$home"/cache/presenter/*.log >&2 2>/dev/null
        echo "--- output" >&2
        tail -20 "$home/app.out" >&2 2>/dev/null
    fi
    exit 1
}
log() { cat "$home"/cache/presenter/*.log 2>/dev/null; }
eventually() { # eventually SECONDS CMD...: true once CMD succeeds in time
    local tries=$(($1 * 20))
    shift
    for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.05; done
    return 1
}
has_log() { log | grep -qF -- "$1"; }
has_log_count() { [[ $(log | grep -c -- "$2") -ge $1 ]]; }
instance_pid() { head -1 "$home/runtime/presenter.lock" 2>/dev/null; }
alive() { kill -0 "$1" 2>/dev/null; }
gone() { ! kill -0 "$1" 2>/dev/null; }

# The release archive as cpack writes it: one top folder, a bundle.
cpack -G TGZ --config "$build/CPackConfig.cmake" -B "$top/pack" >"$top/cpack.out" 2>&1 ||
    { cat "$top/cpack.out" >&2; fail "cpack failed"; }
release=$(echo "$top"/pack/presenter-*-linux-"$(uname -m)".tar.gz)
[[ -f $release ]] || fail "no release archive in $top/pack"
[[ $(tar tzf "$release" | cut -d/ -f1 | sort -u) == Presenter ]] || fail "more than one top folder"
for entry in Presenter/bin/presenter Presenter/presenter.bundle Presenter/share/applications/presenter.desktop; do
    tar tzf "$release" | grep -qx "$entry" || fail "the archive has no $entry"
done

# The site, serving every case below its own folder.
mkdir -p "$top/site"
# It ends with this script (its input closes) or after the test's time-out.
exec 3> >(exec python3 "$site" serve "$top/site" "$top/port" 600)
eventually 10 test -s "$top/port" || fail "the update site did not start"
port=$(cat "$top/port")
md5() { python3 "$site" md5 "$1"; }
running_version=$(tar xzOf "$release" Presenter/bin/presenter >"$top/presenter" && chmod +x "$top/presenter" &&
    "$top/presenter" --version)
[[ $running_version =~ ^[0-9.]+$ ]] || fail "the release does not tell its version"
# A newer version text of the same length, for a copy that says it is newer.
new_version=9${running_version:1}

# case NAME VERSION URL MD5: the version file of that case.
prepare() {
    local dir=$top/site/$1/K720/skarnoval/linux
    mkdir -p "$dir"
    python3 "$site" version-file "$dir/version.xml" "$2" "$3" "$4"
}
default_image() { # the image address when the version file names none
    mkdir -p "$top/site/$1/K720/Skarnoval/linux"
    echo "$top/site/$1/K720/Skarnoval/linux/presenter-linux-$(uname -m).tar.gz"
}

# start_old NAME [CASE]: a fresh home with the release unpacked into
# ~/Applications, the bundle running, then --check-update against the site
# of CASE (NAME's own by default).
start_old() {
    home=$top/home-$1
    mkdir -p "$home/Applications" "$home/cache" "$home/config" "$home/data"
    mkdir -m 700 "$home/runtime"
    export HOME=$home XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data \
        XDG_RUNTIME_DIR=$home/runtime
    tar xzf "$release" -C "$home/Applications" || fail "cannot unpack the release"
    printf '[update]\nurl=http://127.0.0.1:%s/%s\n' "$port" "${2:-$1}" >"$home/services.conf"
    : >"$home/idle.txt"
    bundle=$home/Applications/Presenter
    "$bundle/bin/presenter" --services "$home/services.conf" --receiver "sim:$home/idle.txt" >"$home/app.out" 2>&1 &
    old=$!
    pids+=("$old")
    eventually 60 test -S "$home/runtime/presenter.socket" || fail "$1: the bundle did not start"
    eventually 30 has_log "启动应用程序" || fail "$1: no start-up line"
    "$bundle/bin/presenter" --check-update >"$home/check.out" 2>&1 || fail "$1: --check-update failed"
}

# The old bundle is untouched and runs; nothing temporary is left.
unchanged() {
    alive "$old" || fail "$1: the old process ended"
    [[ $("$bundle/bin/presenter" --version) =~ ^[0-9.]+$ ]] || fail "$1: the old bundle does not run"
    cmp -s "$bundle/bin/presenter" <(tar xzOf "$release" Presenter/bin/presenter) || fail "$1: the program changed"
    [[ -f $bundle/presenter.bundle && ! -e $bundle/NEW-RELEASE ]] || fail "$1: the bundle changed"
    clean "$1"
    kill -TERM "$old"
    wait "$old" 2>/dev/null
}
clean() {
    [[ $(ls -A "$home/Applications") == Presenter ]] || fail "$1: left in Applications: $(ls -A "$home/Applications")"
    ! ls "$home/runtime" | grep -q presenter-image || fail "$1: an extracted image was left"
    [[ ! -e $home/runtime/x && ! -e /tmp/presenter-update-site-absolute && ! -e $home/x ]] ||
        fail "$1: a file was written outside the image folder"
}

# Kills at random moments of a slow install (a release of many small
# files): with kill -9 or SIGTERM at any moment the install path holds
# exactly one runnable bundle; SIGTERM leaves nothing temporary behind, and
# after kill -9 the next start clears what is left. The moments are drawn
# from a seed, printed so that a failing row can be run again.
in_home() { # the processes running a program of this row's home
    local p exe
    for p in /proc/[0-9]*; do
        exe=$(readlink "$p/exe" 2>/dev/null) || continue
        [[ $exe == "$home"/* ]] && echo "${p#/proc/}"
    done
}
end_home() {
    local p
    for p in $(in_home); do kill -TERM "$p" 2>/dev/null; done
    eventually 30 test -z "$(in_home)" || {
        for p in $(in_home); do kill -KILL "$p" 2>/dev/null; done
        eventually 10 test -z "$(in_home)"
    } || fail "processes of $home do not end"
}
holds_lock() { [[ $(instance_pid) == "$1" ]]; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
if [[ ${3:-} == kill ]]; then
    seed=${PRESENTER_KILL_SEED:-2027}
    rows=${PRESENTER_KILL_ROWS:-20}
    echo "kill rows: seed $seed"
    RANDOM=$seed
    mkdir -p "$top/site/slow/K720/Skarnoval/linux"
    python3 "$site" slow "$release" "$(default_image slow)" 1500 "$running_version" "$new_version"
    prepare slow "$new_version" "" "$(md5 "$(default_image slow)")"
    # How long an install takes here, from its first line to the old
    # process's end: the span the kills are spread over.
    start_old slow-0 slow
    eventually 60 has_log "安装应用程序" || fail "slow-0: no install"
    began=$(now_ms)
    eventually 120 gone "$old" || fail "slow-0: the old process did not end"
    span=$(($(now_ms) - began))
    wait "$old" 2>/dev/null
    echo "an unkilled install takes $span ms"
    end_home
    for ((row = 1; row <= rows; row++)); do
        signal=$((RANDOM % 2 ? 9 : 15))
        delay=$((RANDOM % (span + 1)))
        name=slow-$row
        start_old "$name" slow
        eventually 60 has_log "安装应用程序" || fail "$name: no install"
        sleep "$((delay / 1000)).$(printf %03d $((delay % 1000)))"
        kill -"$signal" "$old" 2>/dev/null
        eventually 60 gone "$old" || fail "$name: the old process did not end after signal $signal"
        wait "$old" 2>/dev/null
        version=$("$bundle/bin/presenter" --version 2>/dev/null)
        [[ -f $bundle/presenter.bundle && ($version == "$running_version" || $version == "$new_version") ]] ||
            fail "$name: no runnable bundle at the install path after signal $signal at $delay ms"
        ((signal == 15)) && clean "$name (SIGTERM at $delay ms)"
        end_home
        starts=$(log | grep -c "启动应用程序: Presenter 版本: ")
        # The next start clears what the killed one left.
        "$bundle/bin/presenter" --services "$home/services.conf" --receiver "sim:$home/idle.txt" >>"$home/app.out" 2>&1 &
        next=$!
        pids+=("$next")
        # Its start-up line comes after its clearing.
        eventually 60 has_log_count $((starts + 1)) "启动应用程序: Presenter 版本: " ||
            fail "$name: the next start did not come up"
        eventually 30 holds_lock "$next" ||
            fail "$name: the next start ($next) does not hold the lock ($(instance_pid)): $(in_home)"
        clean "$name (signal $signal at $delay ms, then a start)"
        end_home
        wait "$next" 2>/dev/null
        echo "row $row: signal $signal at $delay ms: version $version, nothing left"
        rm -rf "$home"
    done
    echo "kills during an install: ok"
    exit 0
fi

# The update: the new bundle is in place and running, the old process ended.
python3 "$site" rebuild "$release" "$(default_image ok)" NEW-RELEASE "$running_version" "$new_version"
prepare ok "$new_version" "" "$(md5 "$(default_image ok)")"
start_old ok
eventually 60 gone "$old" || fail "ok: the old process did not end"
wait "$old" 2>/dev/null
eventually 60 test -S "$home/runtime/presenter.socket" || fail "ok: no instance after the restart"
relaunched=$(instance_pid)
[[ -n $relaunched && $relaunched != "$old" ]] && alive "$relaunched" || fail "ok: the new release is not running"
[[ $(readlink "/proc/$relaunched/exe") == "$bundle/bin/presenter" ]] ||
    fail "ok: running $(readlink "/proc/$relaunched/exe") instead of the new bundle"
[[ -f $bundle/NEW-RELEASE && -f $bundle/presenter.bundle ]] || fail "ok: the new bundle is not in place"
has_log "正在准备下载${new_version}版本" && has_log "应用程序自动重启" && has_log "版本: $new_version" ||
    fail "ok: missing log lines"
grep -qxF "Exec=\"$bundle/bin/presenter\"" "$home/data/applications/presenter.desktop" ||
    fail "ok: the menu entry does not start the new bundle"
! has_log "新版本未能正常启动" || fail "ok: rolled back"
clean ok
kill -TERM "$relaunched"
eventually 30 gone "$relaunched" || fail "ok: the new release did not end"
relaunched=

# failure NAME LINE: the check ends with that log line and changes nothing.
failure() {
    start_old "$1"
    eventually 60 has_log "$2" || fail "$1: no log line '$2'"
    unchanged "$1"
}

prepare missing 9.0.0.1 "http://127.0.0.1:$port/missing/nothing.tar.gz" 00112233445566778899aabbccddeeff
failure missing "秒后重新尝试下载软件"

head -c 4096 /dev/urandom >"$(default_image garbage)"
prepare garbage 9.0.0.1 "" "$(md5 "$(default_image garbage)")"
failure garbage "软件升级失败：Unrecognized archive format"

cp "$release" "$(default_image digest)"
prepare digest 9.0.0.1 "" 00000000000000000000000000000000
failure digest "软件升级失败：(null)"

head -c $(($(stat -c %s "$release") / 2)) "$release" >"$(default_image truncated)"
prepare truncated 9.0.0.1 "" "$(md5 "$(default_image truncated)")"
failure truncated "软件升级失败：truncated"

for kind in parent absolute link; do
    python3 "$site" hostile "$release" "$(default_image $kind)" "$kind"
    prepare "$kind" 9.0.0.1 "" "$(md5 "$(default_image $kind)")"
    failure "$kind" "软件升级失败：refused"
done
# A release that says another version than the version file is refused
# before the swap.
python3 "$site" rebuild "$release" "$(default_image otherversion)" NEW-RELEASE
prepare otherversion "$new_version" "" "$(md5 "$(default_image otherversion)")"
failure otherversion "软件升级失败：the new release's program says it is version \"$running_version\""
[[ $(log | grep -c "软件升级失败") == 1 ]] || fail "otherversion: not one refusal line"

# rolled_back NAME KIND LINE: the release is swapped in, fails to start,
# and the old bundle comes back and runs again from the install path.
rolled_back() {
    python3 "$site" broken "$release" "$(default_image "$1")" "$2" "$new_version"
    prepare "$1" "$new_version" "" "$(md5 "$(default_image "$1")")"
    start_old "$1"
    eventually 60 gone "$old" || fail "$1: the old process did not end"
    wait "$old" 2>/dev/null
    eventually 60 has_log "$3" || fail "$1: no log line '$3'"
    [[ $(log | grep -c "新版本未能正常启动") == 1 ]] || fail "$1: not one rollback line"
    eventually 60 test -S "$home/runtime/presenter.socket" || fail "$1: no instance after the rollback"
    eventually 60 has_log_count 2 "启动应用程序" || fail "$1: the old bundle did not start again"
    relaunched=$(instance_pid)
    [[ -n $relaunched ]] && alive "$relaunched" || fail "$1: nothing runs"
    [[ $(readlink "/proc/$relaunched/exe") == "$bundle/bin/presenter" ]] ||
        fail "$1: running $(readlink "/proc/$relaunched/exe") instead of the old bundle"
    cmp -s "$bundle/bin/presenter" <(tar xzOf "$release" Presenter/bin/presenter) || fail "$1: the program is not the old one"
    grep -qxF "Exec=\"$bundle/bin/presenter\"" "$home/data/applications/presenter.desktop" ||
        fail "$1: the menu entry does not start the old bundle"
    clean "$1"
    kill -TERM "$relaunched"
    eventually 30 gone "$relaunched" || fail "$1: the old bundle did not end"
    relaunched=
}
rolled_back segfault segfault "新版本未能正常启动（the new release ended at start），已恢复原来的版本"
rolled_back silent silent "新版本未能正常启动（the new release did not start within 20000 ms），已恢复原来的版本"
echo "update and its failures: ok"
