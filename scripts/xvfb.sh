#!/usr/bin/env bash
# The one way Mernot starts a virtual X server (Xvfb), for the shell scripts and the C++
# end-to-end tests alike.
#
# Run, as scripts/xvfb.sh WIDTHxHEIGHT, it becomes Xvfb (keeping its process id, so the
# caller can end it) with one screen of that size on a display nobody uses, and prints the
# display's number on standard output once the server takes clients. With --resets after
# the size, the server resets whenever its last client leaves, as one that xinit starts
# does: the benchmarks time the program as such a server's only client.
#
# Sourced, it offers the helpers below to scripts that run Mernot in such a server.

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    if [ $# -lt 1 ] || [ $# -gt 2 ] || { [ $# -eq 2 ] && [ "$2" != --resets ]; }; then
        echo "usage: $0 WIDTHxHEIGHT [--resets]" >&2
        exit 2
    fi
    # Xvfb picks a free display itself and writes its number once it is ready, so parallel
    # runs never race for a number. It must not reset when its last client leaves: a program
    # started next could meet the server in the middle of that reset and fail to connect.
    reset=(-noreset)
    [ $# -eq 2 ] && reset=()
    exec Xvfb -displayfd 1 -screen 0 "${1}x24" -nolisten tcp "${reset[@]}"
fi

MERNOT_XVFB_SCRIPT="$(realpath "${BASH_SOURCE[0]}")"

# Starts Xvfb with one screen of the given size (WIDTHxHEIGHT), waits until it takes
# clients and exports DISPLAY. Its process id is left in MERNOT_XVFB_PID for the caller to
# end; folder receives its log and display number.
mernot_start_xvfb() {
    local size=$1 folder=$2
    local numberFile="$folder/xvfb.display"
    : >"$numberFile"
    bash "$MERNOT_XVFB_SCRIPT" "$size" >"$numberFile" 2>"$folder/xvfb.log" &
    MERNOT_XVFB_PID=$!
    local attempt
    for attempt in $(seq 100); do
        [ -s "$numberFile" ] && break
        sleep 0.1
    done
    if [ ! -s "$numberFile" ]; then
        echo "Xvfb did not start:" >&2
        cat "$folder/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=":$(cat "$numberFile")"
}

# Prints the id of the first mapped window whose WM_CLASS instance name is name, waiting
# up to ten seconds for it; fails when none appears.
mernot_wait_for_window() {
    local name=$1 id attempt
    for attempt in $(seq 100); do
        id=$(xdotool search --onlyvisible --classname "^${name}\$" 2>/dev/null | head -n 1) || true
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    echo "no window of class $name appeared" >&2
    return 1
}

# True while process pid runs: neither gone nor ended and waiting to be reaped.
mernot_running() {
    local state
    state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d ' ' -f 1) || return 1
    [ -n "$state" ] && [ "$state" != Z ]
}

# Ends a process this script started: asks it to stop, and kills it when it has not
# stopped within five seconds.
mernot_stop() {
    local pid=$1 attempt
    kill "$pid" 2>/dev/null || return 0
    for attempt in $(seq 50); do
        mernot_running "$pid" || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# Makes a scratch folder, left in MERNOT_SCRATCH, and arranges that when the script exits
# the program it started (MERNOT_PROGRAM_PID) and the X server are ended and the folder is
# removed, whether the script succeeds or fails.
mernot_scratch_with_cleanup() {
    MERNOT_SCRATCH=$(mktemp -d)
    MERNOT_PROGRAM_PID=""
    MERNOT_XVFB_PID=""
    trap mernot_cleanup EXIT
}

mernot_cleanup() {
    local pid
    for pid in $MERNOT_PROGRAM_PID $MERNOT_XVFB_PID; do
        mernot_stop "$pid"
    done
    rm -rf "$MERNOT_SCRATCH"
}
