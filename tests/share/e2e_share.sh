#!/bin/bash
# The real presenter against the tests' share service: a clicker that
# identifies itself triggers the signed status query, and the share the
# service holds for that clicker is stored for the black screen, with its
# file name in the Share tab. Runs under tests/support/with-xvfb.sh.
# Usage: e2e_share.sh PRESENTER CLICKER_SCRIPT SHARE_SERVICE WORKDIR
set -u
presenter=$1 script=$2 service=$3 work=$4
mkdir -p "$work"
cd "$work" || exit 1
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e-common.sh"
require_private_display
fail() {
    echo "FAIL: $*" >&2
    echo "--- log" >&2
    cat "$XDG_CACHE_HOME"/presenter/*.log >&2 2>/dev/null
    echo "--- service" >&2
    cat service.out >&2
    exit 1
}

# The virtual clicker of the script has the ID 305441741.
link=https://share.example/d/held
start service "$service" 0 60 "hold:305441741:talk.pdf:$link"
eventually test -s service.out || fail "the share service did not start"
url=$(head -1 service.out)
mkdir -p "$XDG_CONFIG_HOME/presenter"
printf '[share]\nurl=%s\nkey=test-key-0123456ab\n' "$url" >"$XDG_CONFIG_HOME/presenter/services.conf"

mkfifo in.fifo
start app "$presenter" --receiver sim:in.fifo
exec 3>in.fifo
"$script" attach status identity:160 status >&3

asked() { grep -qF "status d=305441741 n= s=0 c=0: ok" service.out; }
eventually asked || fail "no signed status query reached the service"
logged() { grep -qF "从服务器成功获取本地资料分享链接: $link" "$XDG_CACHE_HOME"/presenter/*.log 2>/dev/null; }
eventually logged || fail "the held share was not taken"
stored() {
    grep -qF "QrLocalUrl=$link" "$XDG_CONFIG_HOME/presenter/305441741.conf" 2>/dev/null \
        && grep -qF "QrLocalPath=talk.pdf" "$XDG_CONFIG_HOME/presenter/305441741.conf"
}
eventually stored || fail "the link and file name were not stored for the clicker"
grep -q "test-key" "$XDG_CACHE_HOME"/presenter/*.log && fail "the key reached the log"
echo PASS
