# Sourced by the test scripts. missing_tool PROGRAM PACKAGE: a program that
# tools/deps.sh installs is not there. By hand the test is skipped (status 77,
# which CTest shows as skipped) and says why; in CI (CI=true), where
# tools/deps.sh ran first, that is a fault of the machine's set-up and fails.
missing_tool() {
    if [[ ${CI:-} == true ]]; then
        echo "FAIL: $1 is not installed, although tools/deps.sh test installs it (Debian package $2)" >&2
        exit 1
    fi
    echo "SKIP: $1 is not installed (Debian package $2; tools/deps.sh test installs it)" >&2
    exit 77
}
