# Sourced by the end-to-end scripts after they cd into their work folder:
# a home of the run's own (never the user's configuration, cache or logs),
# the background process handling, and waits on the daily log. Each script
# defines fail() itself, to show what matters for it. Those that type and
# click call require_private_display first (private-display.sh).
source "$(dirname "${BASH_SOURCE[0]}")/private-display.sh"
home=$(mktemp -d "$PWD/home.XXXXXX") || exit 1
mkdir -p "$home"/{cache,config,data,state,runtime}
chmod 700 "$home/runtime"
export HOME=$home XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data \
    XDG_STATE_HOME=$home/state XDG_RUNTIME_DIR=$home/runtime

source "$(dirname "${BASH_SOURCE[0]}")/background.sh"

log() { cat "$XDG_CACHE_HOME"/presenter/*.log 2>/dev/null; }
wait_log() { # wait_log TEXT: until the daily log holds TEXT
    for _ in $(seq 100); do log | grep -qF -- "$1" && return 0; sleep 0.1; done
    fail "no log line '$1'"
}
eventually() { # eventually CMD...: true once CMD succeeds within 10 s
    for _ in $(seq 100); do "$@" && return 0; sleep 0.1; done
    return 1
}
