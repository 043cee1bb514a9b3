#!/usr/bin/env bash
# Builds the Debian package from a build tree, unpacks it into a scratch root and checks
# that everything lies where a desktop looks for it, then starts the unpacked program
# under Xvfb, at normal density and scaled by two, and checks its window.
# Usage: check_package.sh BUILD_FOLDER
set -euo pipefail

build=$(realpath "$1")
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xvfb.sh"

mernot_scratch_with_cleanup
scratch=$MERNOT_SCRATCH
root="$scratch/root"  # where the package is unpacked
deb=""                # the package built
program=""            # the unpacked executable
window_class=""       # the window class the desktop entry names

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The value of key $2 in desktop entry $1.
entry_value() {
    sed -n "s/^$2=//p" "$1" | head -n 1
}

build_package() {
    if ! timeout 240 cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" \
        >"$scratch/cpack.log" 2>&1; then
        cat "$scratch/cpack.log" >&2
        fail "cpack could not build the package"
    fi
    local packages=("$scratch"/out/*.deb)
    [ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || fail "expected one .deb, got: ${packages[*]}"
    deb=${packages[0]}
}

check_control_fields() {
    local depends maintainer description
    depends=$(dpkg-deb -f "$deb" Depends)
    maintainer=$(dpkg-deb -f "$deb" Maintainer)
    description=$(dpkg-deb -f "$deb" Description)
    echo "Depends: $depends"
    # Versioned library packages come only from dpkg-shlibdeps.
    for library in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libstdc++6; do
        grep -Eq "(^|, )${library//+/\\+} \(>= [^)]+\)" <<<"$depends" ||
            fail "Depends lacks a versioned $library: $depends"
    done
    grep -q 'fonts-dejavu-core' <<<"$depends" || fail "Depends lacks the font: $depends"
    [ "$maintainer" = "Mernot developers <dev@mernot.invalid>" ] || fail "Maintainer is '$maintainer'"
    [ "$(wc -l <<<"$description")" -ge 2 ] || fail "Description has no long part: $description"
    if dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '^\./usr/' | grep -q .; then
        fail "files outside /usr: $(dpkg-deb -c "$deb")"
    fi
}

check_icon() {
    local size=$1 name=$2
    local icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/$name.png"
    [ -f "$icon" ] || fail "no ${size}x${size} icon at $icon"
    file -b "$icon" | grep -q "^PNG image data, $size x $size," || fail "$icon: $(file -b "$icon")"
}

check_installed_files() {
    dpkg-deb -x "$deb" "$root"
    local entry="$root/usr/share/applications/io.github.mernot.Mernot.desktop"
    [ -f "$entry" ] || fail "no desktop entry at $entry"
    local complaints
    complaints=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $complaints"
    [ -z "$complaints" ] || fail "desktop-file-validate: $complaints"

    local command icon
    command=$(entry_value "$entry" Exec)
    [ -x "$root/usr/bin/$command" ] || fail "Exec=$command is not an executable in /usr/bin"
    file -b "$root/usr/bin/$command" | grep -q '^ELF ' || fail "$command is not an ELF program"
    icon=$(entry_value "$entry" Icon)
    [ "$icon" = "$(basename "$entry" .desktop)" ] || fail "Icon=$icon is not the entry's name"
    check_icon 32 "$icon"
    check_icon 64 "$icon"
    program="$root/usr/bin/$command"
    window_class=$(entry_value "$entry" StartupWMClass)
}

# Starts the unpacked program in a folder with empty notes, scaled by factor, and checks
# that its window, found by the desktop entry's window class, has the expected size and
# sits at the centre of the 640 x 480 screen.
check_window() {
    local factor=$1 width=$2 height=$3
    local folder="$scratch/run$factor"
    mkdir -p "$folder"
    : >"$folder/Mernot.dat"
    (cd "$folder" && exec env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM QT_SCALE_FACTOR="$factor" \
        "$program" >"$folder/output.log" 2>&1) &
    MERNOT_PROGRAM_PID=$!
    local id
    if ! id=$(mernot_wait_for_window "$window_class"); then
        cat "$folder/output.log" >&2
        fail "the program's window did not appear at factor $factor"
    fi
    local WIDTH HEIGHT X Y SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$id")"
    echo "factor $factor: window ${WIDTH}x${HEIGHT} at $X,$Y"
    [ "$WIDTH" -eq "$width" ] && [ "$HEIGHT" -eq "$height" ] ||
        fail "window is ${WIDTH}x${HEIGHT}, expected ${width}x${height}"
    [ "$X" -eq $(((640 - width) / 2)) ] && [ "$Y" -eq $(((480 - height) / 2)) ] ||
        fail "window at $X,$Y is not centred"
    mernot_stop "$MERNOT_PROGRAM_PID"
    MERNOT_PROGRAM_PID=""
}

build_package
check_control_fields
check_installed_files
mernot_start_xvfb 640x480 "$scratch"
check_window 1 120 104
check_window 2 240 208
echo "package $(basename "$deb") checked"
