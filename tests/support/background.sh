# Sourced by the display test scripts: processes started in the background
# are kept by PID and stopped, last first, when the script exits.
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null
        wait "${pids[i]}" 2>/dev/null
    done
}
trap cleanup EXIT
# start NAME COMMAND...: runs it in the background, output in NAME.out
start() {
    local name=$1
    shift
    "$@" >"$name.out" 2>&1 &
    pids+=($!)
}
