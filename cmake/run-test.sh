#!/bin/sh
# Runs one test binary with a fresh private home: HOME and the XDG folders
# point below $1, emptied first, so no run sees what an earlier one left.
home=$1
shift
rm -rf "$home"
mkdir -p "$home/cache" "$home/config" "$home/data" "$home/runtime"
chmod 700 "$home/runtime"
exec "$@"
