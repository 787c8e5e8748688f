#!/bin/bash
# Runs bench_stillscenes on private displays of 1920x1080 and 3840x2160
# without a compositing manager. Usage: still_scenes.sh BENCH_BINARY
set -eu
here=$(dirname "${BASH_SOURCE[0]}")
for screen in 1920x1080x24 3840x2160x24; do
    echo "== display $screen"
    XVFB_SCREEN=$screen "$here/../../tests/support/with-xvfb.sh" "$1" 2>/dev/null
done
