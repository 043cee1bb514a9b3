#!/usr/bin/env bash
# Builds the Debian package from a build tree, twice, for the same bytes; checks it with
# lintian; unpacks it into a scratch root and checks that everything lies where a desktop,
# a software centre and the manual page look for it; then starts the unpacked program
# under Xvfb, at normal density and scaled by two, and checks its window.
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

# Packs the build tree into folder $1 and prints the package's path.
pack() {
    local out=$1
    if ! timeout 240 cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" \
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
    for library in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libstdc++6; do
        grep -Eq "(^|, )${library//+/\\+} \(>= [^)]+\)" <<<"$depends" ||
            fail "Depends lacks a versioned $library: $depends"
    done
    grep -q 'fonts-dejavu-core' <<<"$depends" || fail "Depends lacks the font: $depends"
    [ "$(dpkg-deb -f "$deb" Recommends)" = "qt6-translations-l10n" ] ||
        fail "Recommends is '$(dpkg-deb -f "$deb" Recommends)', not the toolkit's translations"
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
    local size
    for size in 16 22 24 32 48 64 128 256; do
        check_icon "$size" "$icon"
    done
    program="$root/usr/bin/$command"
    window_class=$(entry_value "$entry" StartupWMClass)
}

# Infos lintian may still give, each for a reason (none so far). The package's own
# overrides (packaging/lintian-overrides) explain what lintian expects only of packages
# uploaded to Debian; they are listed with "O:".
allowed_infos=()

# No error and no warning; an info only if explained above. Prints lintian's findings.
check_lintian() {
    local report tag
    # Findings are judged below, so only a failure to check fails here. Its standard error
    # only warns that the tests run as root.
    report=$(lintian --fail-on none --display-info --show-overrides "$deb" \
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

# The metadata is valid and names the desktop entry, the program and the version as they are.
check_metainfo() {
    local metainfo="$root/usr/share/metainfo/io.github.mernot.Mernot.metainfo.xml"
    [ -f "$metainfo" ] || fail "no AppStream metadata at $metainfo"
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli finds the metadata invalid"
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
check_lintian
check_installed_files
check_documents
check_metainfo
check_manual
mernot_start_xvfb 640x480 "$scratch"
check_window 1 120 104
check_window 2 240 208
echo "package $(basename "$deb") checked"
