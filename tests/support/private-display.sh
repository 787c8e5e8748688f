# Sourced by the test scripts that type, click and move the pointer.
# require_private_display [DISPLAY...] (default $DISPLAY): ends the script
# unless each display is one that with-xvfb.sh started for this run (its
# root window carries the run's mark), so a script started by hand never
# drives the developer's desktop.
require_private_display() {
    local display
    for display in "${@:-${DISPLAY:-}}"; do
        if [[ -z $display || -z ${PRESENTER_TEST_DISPLAY_TOKEN:-} ]] ||
            ! xprop -display "$display" -root PRESENTER_TEST_DISPLAY_TOKEN 2>/dev/null |
            grep -qF "\"$PRESENTER_TEST_DISPLAY_TOKEN\""; then
            echo "refusing to run: display '$display' was not started for this test;" \
                "run it under tests/support/with-xvfb.sh" >&2
            exit 1
        fi
    done
}
