#!/bin/sh
# Runs a test program on a virtual X display of its own (xvfb-run -a) with Qt's xcb platform,
# so that its windows are laid out with the fonts and metrics an X desktop gives them.
# Ends with 77 (ctest: skipped) when xvfb-run is not installed.
if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "SKIPPED: xvfb-run is not installed (Debian packages xvfb and xauth), so the window" \
         "tests did not run on an X server" >&2
    exit 77
fi
QT_QPA_PLATFORM=xcb
export QT_QPA_PLATFORM
log=$(mktemp) || exit 1
trap 'rm -f "$log"' EXIT
attempt=1
while :; do
    xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$@" 2>"$log"
    status=$?
    cat "$log" >&2
    # Another X server may take the free display number between xvfb-run's look and its start;
    # the tests never ran then.
    if [ "$status" -ne 0 ] && [ "$attempt" -lt 3 ] && grep -q "Xvfb failed to start" "$log"; then
        attempt=$((attempt + 1))
        continue
    fi
    exit "$status"
done
