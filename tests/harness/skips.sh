#!/bin/bash
# Skips show as skips and never hide a failure: the suite's own skip
# patterns, taken from the build, mark Qt Test's skips and the scripts'
# missing tools as skipped in CTest and leave a failure failed; a missing
# tool skips by hand and fails in CI (CI=true).
# Usage: skips.sh BUILD_DIR
set -u
build=$1
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# A missing tool, by hand and in CI.
out=$(env -u CI bash -c 'source "$1"; missing_tool no-such-tool no-such-package' _ "$support/missing-tool.sh" 2>&1)
status=$?
((status == 77)) && grep -q "^SKIP: no-such-tool is not installed" <<<"$out" ||
    fail "by hand a missing tool ends with $status: $out"
out=$(CI=true bash -c 'source "$1"; missing_tool no-such-tool no-such-package' _ "$support/missing-tool.sh" 2>&1)
status=$?
((status == 1)) && grep -q "^FAIL: no-such-tool is not installed" <<<"$out" ||
    fail "in CI a missing tool ends with $status: $out"

# The patterns every test of the suite carries, on stand-ins that print
# what Qt Test and the scripts print.
ctest --test-dir "$build" --show-only=json-v1 >"$work/tests.json" 2>/dev/null || fail "cannot list the suite's tests"
python3 - "$work/tests.json" >"$work/patterns" <<'PY' || fail "a test of the suite has no skip pattern"
import json, sys
patterns = set()
for test in json.load(open(sys.argv[1]))["tests"]:
    values = [p["value"] for p in test.get("properties", []) if p["name"] == "SKIP_REGULAR_EXPRESSION"]
    if not values:
        sys.exit("FAIL: %s has no skip pattern: call presenter_mark_skips() at the end of its folder's "
                 "CMakeLists.txt (presenter_add_test does that itself)" % test["name"])
    patterns.add(";".join(values[0]))
if len(patterns) != 1:
    sys.exit("FAIL: the tests differ in their skip patterns: %s" % patterns)
print(patterns.pop())
PY
mkdir "$work/project"
cat >"$work/project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(skips NONE)
enable_testing()
function(stand_in name status text)
    add_test(NAME \${name} COMMAND sh -c "printf '%s\\\\n' '\${text}'; exit \${status}")
    set_tests_properties(\${name} PROPERTIES SKIP_REGULAR_EXPRESSION "$(sed 's/\\/\\\\/g' "$work/patterns")")
endfunction()
stand_in(qt_skipped 0 "Totals: 3 passed, 0 failed, 1 skipped, 0 blacklisted, 5ms")
stand_in(qt_skipped_and_failed 1 "Totals: 3 passed, 1 failed, 1 skipped, 0 blacklisted, 5ms")
stand_in(qt_passed 0 "Totals: 3 passed, 0 failed, 0 skipped, 0 blacklisted, 5ms")
stand_in(tool_missing 77 "SKIP: weston is not installed (Debian package weston; tools/deps.sh test installs it)")
stand_in(tool_missing_in_ci 1 "FAIL: weston is not installed, although tools/deps.sh test installs it (Debian package weston)")
CMAKE
cmake -S "$work/project" -B "$work/project/build" >"$work/cmake.out" 2>&1 || { cat "$work/cmake.out" >&2; fail "cmake"; }
ctest --test-dir "$work/project/build" >"$work/ctest.out" 2>&1
verdict() { grep -E " $1 \.+" "$work/ctest.out" | sed 's/.*\.\.\.\s*//'; }
for expected in "qt_skipped:Skipped" "qt_skipped_and_failed:Failed" "qt_passed:Passed" \
    "tool_missing:Skipped" "tool_missing_in_ci:Failed"; do
    name=${expected%%:*} want=${expected#*:}
    [[ $(verdict "$name") == *"$want"* ]] || fail "$name: CTest says '$(verdict "$name")', not $want: $(cat "$work/ctest.out")"
done
cat "$work/ctest.out" | grep -E "qt_|tool_"
echo "PASS"
