# Sourced by the checks of this folder: the support folder, a work folder of
# the run's own (removed when the check ends), fail() and missing_tool.
support=$(cd "$(dirname "${BASH_SOURCE[0]}")/../support" && pwd)
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
source "$support/missing-tool.sh"
