#!/usr/bin/env bash
# Runs the real program in Xvfb with the accessibility bus of AT-SPI, in a D-Bus session of
# its own, under an English and a Russian locale, and reads it as a screen reader does
# (screen_reader.py, with python3-pyatspi).
# Usage: check_screen_reader.sh PROGRAM
set -euo pipefail

program=$(realpath "$1")
here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")

if [ -z "${MERNOT_IN_BUS:-}" ]; then
    # A private session bus, gone with this script; and no session's own to reach.
    unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
    MERNOT_IN_BUS=1 exec dbus-run-session -- bash "${BASH_SOURCE[0]}" "$@"
fi

source "$here/../../scripts/xvfb.sh"
mernot_scratch_with_cleanup
scratch=$MERNOT_SCRATCH
launcher=""
stop_launcher() {
    [ -z "$launcher" ] || mernot_stop "$launcher"
    mernot_cleanup
}
trap stop_launcher EXIT

# Publishes the accessibility bus on the session bus; the registry starts on demand.
/usr/libexec/at-spi-bus-launcher --launch-immediately &
launcher=$!
mernot_start_xvfb 1024x768 "$scratch"
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

for language in en ru; do
    case $language in
    en) locale=C.UTF-8 ;;
    ru) locale=ru_RU.UTF-8 ;;
    esac
    mkdir -p "$scratch/$language"
    printf 'line 1\r\nline 2\r\n' >"$scratch/$language/Mernot.dat"
    # The toolkit speaks AT-SPI only when asked, as a desktop's accessibility setting asks it.
    LANG=$locale LANGUAGE= LC_ALL= QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
        "$program" -C "$scratch/$language" 2>"$scratch/$language.log" &
    MERNOT_PROGRAM_PID=$!
    if ! /usr/bin/python3 "$here/screen_reader.py" "$language"; then
        cat "$scratch/$language.log" >&2
        exit 1
    fi
    mernot_stop "$MERNOT_PROGRAM_PID"
    MERNOT_PROGRAM_PID=""
done
