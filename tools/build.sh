#!/usr/bin/env bash
# Configures (once) and builds Presenter into build/ (or $PRESENTER_BUILD_DIR).
# PRESENTER_BUILD_TARGET=NAME builds only that target and what it needs.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${PRESENTER_BUILD_DIR:-$root/build}
if [[ ! -f "$build/build.ninja" ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
fi
targets=()
[[ -n ${PRESENTER_BUILD_TARGET:-} ]] && targets=(--target "$PRESENTER_BUILD_TARGET")
cmake --build "$build" "${targets[@]}" -- -j"$(nproc)"
