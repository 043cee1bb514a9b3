#!/usr/bin/env bash
# Builds the Debian package from a build tree, twice, for the same bytes; checks it with
# lintian; unpacks it into a scratch root and checks that everything lies where a desktop,
# a software centre and the manual page look for it; packs it once more keeping the debug
# information beside it; configures the sources without tests, as a package's own build
# does; then starts the unpacked program under Xvfb at whole, fractional and
# density-derived scale factors and checks its window.
# Usage: check_package.sh BUILD_FOLDER
set -euo pipefail

build=$(realpath "$1")
sources=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../..")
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

# Packs the build tree into folder $1, with cpack's further arguments, and prints the
# package's path.
pack() {
    local out=$1
    shift
    if ! timeout 240 cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" "$@" \
        >"$out.log" 2>&1; then
        cat "$out.log" >&2
        fail "cpack could not build the package"
    fi
    local packages=("$out"/*.deb)
    [ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || fail "expected one .deb, got: ${packages[*]}"
    echo "${packages[0]}"
}

# Packs twice, a second apart: without SOURCE_DATE_EPOCH the package's time is its
# changelog's, so both packages are the same bytes.
build_package() {
    deb=$(unset SOURCE_DATE_EPOCH && pack "$scratch/out")
    sleep 1
    local again
    again=$(unset SOURCE_DATE_EPOCH && pack "$scratch/again")
    cmp "$deb" "$again" || fail "two builds of the package differ"
}

check_control_fields() {
    local depends maintainer description
    depends=$(dpkg-deb -f "$deb" Depends)
    maintainer=$(dpkg-deb -f "$deb" Maintainer)
    description=$(dpkg-deb -f "$deb" Description)
    echo "Depends: $depends"
    # Versioned library packages come only from dpkg-shlibdeps.
    for library in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libstdc++6 libxxhash0; do
        grep -Eq "(^|, )${library//+/\\+} \(>= [^)]+\)" <<<"$depends" ||
            fail "Depends lacks a versioned $library: $depends"
    done
    grep -q 'fonts-dejavu-core' <<<"$depends" || fail "Depends lacks the font: $depends"
    [ "$(dpkg-deb -f "$deb" Recommends)" = "qt6-translations-l10n" ] ||
        fail "Recommends is '$(dpkg-deb -f "$deb" Recommends)', not the toolkit's translations"
    [ "$(dpkg-deb -f "$deb" Suggests)" = "qt6-wayland" ] ||
        fail "Suggests is '$(dpkg-deb -f "$deb" Suggests)', not the toolkit's Wayland platform"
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

# The scalable icon is well-formed SVG and, drawn at 256 pixels by the renderer GTK desktops
# use, is the 256-pixel icon: they come from the same shapes, so only the antialiasing of
# edge pixels may differ a little.
check_scalable_icon() {
    local name=$1
    local svg="$root/usr/share/icons/hicolor/scalable/apps/$name.svg"
    [ -f "$svg" ] || fail "no scalable icon at $svg"
    xmllint --noout "$svg" || fail "$svg is not well-formed"
    rsvg-convert --width 256 --height 256 "$svg" --output "$scratch/scalable.png" ||
        fail "rsvg-convert cannot draw $svg"
    local unlike
    unlike=$(compare -metric AE -fuzz 10% "$scratch/scalable.png" \
        "$root/usr/share/icons/hicolor/256x256/apps/$name.png" null: 2>&1) || true
    echo "scalable icon drawn at 256 pixels: $unlike pixels unlike the 256-pixel icon"
    [[ "$unlike" =~ ^[0-9]+$ ]] || fail "compare: $unlike"
    [ "$unlike" -le 64 ] || fail "the scalable icon is not the 256-pixel icon"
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
    # The toolkit completes the launch notification when the window maps.
    [ "$(entry_value "$entry" StartupNotify)" = true ] || fail "the entry asks for no startup notification"
    icon=$(entry_value "$entry" Icon)
    [ "$icon" = "$(basename "$entry" .desktop)" ] || fail "Icon=$icon is not the entry's name"
    local size
    for size in 16 22 24 32 48 64 128 256; do
        check_icon "$size" "$icon"
    done
    check_scalable_icon "$icon"
    program="$root/usr/bin/$command"
    window_class=$(entry_value "$entry" StartupWMClass)
}

# Infos and pedantic notes lintian may still give, each for a reason (none so far). The
# package's own overrides (packaging/lintian-overrides) explain what lintian expects only of
# packages uploaded to Debian; they are listed with "O:".
allowed_infos=()

# No error and no warning; an info or a pedantic note only if explained above. Prints
# lintian's findings.
check_lintian() {
    local report tag
    # Findings are judged below, so only a failure to check fails here. Its standard error
    # only warns that the tests run as root.
    report=$(lintian --fail-on none --display-info --pedantic --show-overrides "$deb" \
        2>"$scratch/lintian.log") ||
        { cat "$scratch/lintian.log" >&2; fail "lintian could not check the package"; }
    echo "lintian, overrides shown:"
    echo "${report:-(nothing)}"
    while read -r tag; do
        [ -n "$tag" ] || continue
        [[ " ${allowed_infos[*]} " == *" $tag "* ]] || fail "lintian: unexplained finding $tag"
    done < <(sed -n 's/^[EWIPX]: [^ ]*: \([^ ]*\).*/\1/p' <<<"$report" | sort -u)
    ! grep -q '^[EW]: ' <<<"$report" || fail "lintian reports errors or warnings"
}

# The licence in Debian's machine-readable form, with the text of LICENSE, and the
# changelog, compressed by gzip -9n, of the package's version.
check_documents() {
    local doc="$root/usr/share/doc/mernot"
    [ -f "$doc/copyright" ] || fail "no copyright file"
    head -n 1 "$doc/copyright" | grep -q '^Format: .*copyright-format/1.0/$' ||
        fail "copyright is not machine-readable"
    # The text is the stand-alone License paragraph's, indented, "." for an empty line.
    diff <(awk 'found { print; next } previous == "" && $0 == "License: Expat" { found = 1 }
                { previous = $0 }' "$doc/copyright" | sed 's/^ //; s/^\.$//') \
        <(tail -n +5 "$sources/LICENSE") || fail "copyright's licence is not LICENSE's"
    cmp <(gzip -9n -c "$sources/packaging/changelog") "$doc/changelog.Debian.gz" ||
        fail "changelog.Debian.gz is not the changelog compressed by gzip -9n"
    local version
    zcat "$doc/changelog.Debian.gz" >"$scratch/changelog"
    version=$(dpkg-parsechangelog -l "$scratch/changelog" -SVersion)
    [ "$version" = "$(dpkg-deb -f "$deb" Version)" ] || fail "changelog's version is $version"
}

# appstreamcli, pedantic, finds nothing but notes that the metadata file explains: each
# finding's tag must be named in one of its comments.
check_appstream_findings() {
    local metainfo=$1 report tag
    report=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1) ||
        { echo "$report" >&2; fail "appstreamcli finds the metadata invalid"; }
    echo "appstreamcli validate --pedantic:"
    echo "$report"
    while read -r tag; do
        [ -n "$tag" ] || continue
        xmllint --xpath '//comment()' "$metainfo" | grep -q -- "$tag" ||
            fail "appstreamcli: $tag is not explained in the metadata"
    done < <(sed -n 's/^[EWIP]: [^ ]*: \([^ ]*\).*/\1/p' <<<"$report" | sort -u)
}

# The metadata is valid and names the desktop entry, the program and the version as they are.
check_metainfo() {
    local metainfo="$root/usr/share/metainfo/io.github.mernot.Mernot.metainfo.xml"
    [ -f "$metainfo" ] || fail "no AppStream metadata at $metainfo"
    check_appstream_findings "$metainfo"
    local id launchable binary release
    id=$(xmllint --xpath 'string(/component/id)' "$metainfo")
    launchable=$(xmllint --xpath 'string(/component/launchable[@type="desktop-id"])' "$metainfo")
    binary=$(xmllint --xpath 'string(/component/provides/binary)' "$metainfo")
    release=$(xmllint --xpath 'string(/component/releases/release[1]/@version)' "$metainfo")
    [ "$launchable" = "$id.desktop" ] || fail "launchable $launchable is not $id.desktop"
    [ -f "$root/usr/share/applications/$launchable" ] || fail "no desktop entry $launchable"
    [ -x "$root/usr/bin/$binary" ] || fail "provided binary $binary is not in /usr/bin"
    [ "$release" = "$(dpkg-deb -f "$deb" Version | sed 's/-[^-]*$//')" ] ||
        fail "the latest release $release is not the package's version"
}

# The manual page formats without a warning, and every installed file it names is there.
check_manual() {
    local page="$root/usr/share/man/man1/mernot.1.gz"
    [ -f "$page" ] || fail "no manual page at $page"
    local complaints
    complaints=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$complaints" ] || fail "man --warnings: $complaints"
    local version
    version=$(dpkg-deb -f "$deb" Version | sed 's/-[^-]*$//')
    zcat "$page" | grep -q "^\.TH MERNOT 1 .* \"Mernot $version\"" ||
        fail "the manual page is not of version $version"
    local path named=0
    while read -r path; do
        [ -e "$root$path" ] || fail "the manual page names $path, which the package lacks"
        named=$((named + 1))
    done < <(zcat "$page" | sed -n 's|^\.I \(/usr/[^ ]*\)$|\1|p')
    [ "$named" -gt 0 ] || fail "the manual page names no installed file"
}

# The default package's program has no debug information and names no file holding it.
# Asked to keep it, cpack puts it in mernot.debug beside the package, with the program's
# build ID, while the packed program is stripped all the same and names that file; lintian
# still finds nothing.
check_debug_file() {
    local sections
    sections=$(readelf -S "$program") || fail "readelf cannot read $program"
    ! grep -q -e '\.debug_' -e '\.gnu_debuglink' -e '\.symtab' <<<"$sections" ||
        fail "the package's program carries debug information or a link to it"

    local out="$scratch/debug" debugged="$scratch/debug-root"
    local package
    package=$(pack "$out" -D CPACK_MERNOT_DEBUG_FILE=ON)
    local debug_file="$out/mernot.debug"
    [ -f "$debug_file" ] || fail "no mernot.debug beside $package"
    readelf -S "$debug_file" 2>/dev/null | grep -q '\.debug_info' ||
        fail "mernot.debug has no debug information"
    if dpkg-deb -c "$package" | grep -q -e '\.debug$' -e '/usr/lib/debug/'; then
        fail "the package holds debug information files: $(dpkg-deb -c "$package")"
    fi
    dpkg-deb -x "$package" "$debugged"
    local packed="$debugged/usr/bin/mernot"
    file -b "$packed" | grep -q ', stripped$' || fail "the packed program is not stripped"
    ! readelf -S "$packed" | grep -q '\.debug_info' ||
        fail "the packed program has debug information"
    [ "$(readelf --string-dump=.gnu_debuglink "$packed" | sed -n 's/.*\] *//p' | head -n 1)" = \
        "mernot.debug" ] || fail "the packed program does not name mernot.debug"
    local build_id
    build_id=$(readelf -n "$packed" | sed -n 's/.*Build ID: //p')
    local debug_id
    debug_id=$(readelf -n "$debug_file" 2>/dev/null | sed -n 's/.*Build ID: //p')
    [ -n "$build_id" ] && [ "$debug_id" = "$build_id" ] ||
        fail "mernot.debug is not of the packed program's build"
    local report
    report=$(lintian --fail-on none --display-info --pedantic "$package" 2>/dev/null)
    [ -z "$report" ] || fail "lintian on the package with its debug information kept: $report"
    echo "debug information kept in mernot.debug, build ID $build_id"
}

# Configured without tests, as a package's own build is, the sources give the program and
# the picture program and not one test program, so cpack (which builds everything first)
# builds no test; and with Debian's build flags the compiler optimises at Debian's -O2, not
# at a Release build's -O3.
check_build_without_tests() {
    local tree="$scratch/no-tests"
    cmake -S "$sources" -B "$tree" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        >"$scratch/no-tests.log" 2>&1 || { cat "$scratch/no-tests.log" >&2; fail "cmake failed"; }
    local targets
    targets=$(cmake --build "$tree" --target help | sed -n 's/^\.\.\. \([^ ]*\).*/\1/p')
    grep -qx mernot <<<"$targets" || fail "no program target without tests"
    if grep -q '^tst_' <<<"$targets"; then
        fail "test programs without tests: $(grep '^tst_' <<<"$targets" | tr '\n' ' ')"
    fi
    local flags="$tree/app/CMakeFiles/mernot_app.dir/flags.make"
    if command -v dpkg-buildflags >/dev/null; then
        grep -q -- ' -O2 ' "$flags" || fail "no -O2 in $(grep CXX_FLAGS "$flags")"
        ! grep -q -- '-O3' "$flags" || fail "-O3 in $(grep CXX_FLAGS "$flags")"
    fi
    echo "configured without tests: $(wc -l <<<"$targets") targets, none a test"
}

# Sets the screen's density as X11 desktops publish it (Xft.dpi in the root window's
# resources, which the toolkit reads), or removes it with no argument: 96 dpi.
set_screen_dpi() {
    if [ $# -eq 0 ]; then
        xprop -root -remove RESOURCE_MANAGER
    else
        xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$1"
    fi
}

# Starts the unpacked program in a folder with empty notes, with the given environment
# (none, or assignments such as QT_SCALE_FACTOR=2), and checks that its window, found by the
# desktop entry's window class, has the expected size and sits at the centre of the
# 640 x 480 screen, within `tolerance` pixels. Saves the window's picture as
# $scratch/window-<name>.png.
check_window() {
    local name=$1 width=$2 height=$3 tolerance=$4
    shift 4
    local folder="$scratch/run-$name"
    mkdir -p "$folder"
    : >"$folder/Mernot.dat"
    (cd "$folder" && exec env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u QT_SCALE_FACTOR "$@" \
        "$program" >"$folder/output.log" 2>&1) &
    MERNOT_PROGRAM_PID=$!
    local id
    if ! id=$(mernot_wait_for_window "$window_class"); then
        cat "$folder/output.log" >&2
        fail "the program's window did not appear ($name)"
    fi
    local WIDTH HEIGHT X Y SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$id")"
    echo "$name: window ${WIDTH}x${HEIGHT} at $X,$Y"
    [ "$WIDTH" -eq "$width" ] && [ "$HEIGHT" -eq "$height" ] ||
        fail "window is ${WIDTH}x${HEIGHT}, expected ${width}x${height} ($name)"
    local dx=$((X - (640 - width) / 2)) dy=$((Y - (480 - height) / 2))
    [ "${dx#-}" -le "$tolerance" ] && [ "${dy#-}" -le "$tolerance" ] ||
        fail "window at $X,$Y is not centred ($name)"
    sleep 1 # the window maps before its first paint reaches the server
    import -window "$id" "png:$scratch/window-$name.png"
    mernot_stop "$MERNOT_PROGRAM_PID"
    MERNOT_PROGRAM_PID=""
}

# The strips above and below the sheet (title strip, bottom bar and its buttons) of two
# windows at factor two are the same pixels. The sheet is left out: its caret blinks.
check_same_strips() {
    local first="$scratch/window-$1.png" second="$scratch/window-$2.png" strip unlike
    for strip in 240x24+0+0 240x56+0+152; do
        unlike=$(compare -metric AE "$first[$strip]" "$second[$strip]" null: 2>&1) || true
        [ "$unlike" = 0 ] || fail "$1 and $2 differ in $strip: $unlike pixels"
    done
}

# Whole factors; a fractional QT_SCALE_FACTOR, applied as given; a screen's density, whose
# factor is rounded to a whole one (150 % to 2, 125 % to 1) and drawn exactly as that
# factor asked for; and both, which multiply. At three times the window is centred on a
# screen 213 1/3 logical pixels wide, so in whole logical pixels: up to two device pixels off.
check_scale_factors() {
    check_window 1x 120 104 0
    check_window 2x 240 208 0 QT_SCALE_FACTOR=2
    check_window 1.5x 180 156 0 QT_SCALE_FACTOR=1.5
    set_screen_dpi 144
    check_window 144dpi 240 208 0
    check_window 144dpi-and-1.5x 360 312 2 QT_SCALE_FACTOR=1.5
    set_screen_dpi 120
    check_window 120dpi 120 104 0
    set_screen_dpi
    check_same_strips 2x 144dpi
}

build_package
check_control_fields
check_lintian
check_installed_files
check_documents
check_metainfo
check_manual
check_debug_file
check_build_without_tests
mernot_start_xvfb 640x480 "$scratch"
check_scale_factors
echo "package $(basename "$deb") checked"
