#!/usr/bin/env bash
# How the package is built, as a packager meets it:
#  - two copies of the sources, in folders of different names and with every file's time
#    different, as two checkouts of one commit are, build the same package bytes;
#  - a plain `cmake --install` leaves out the files only the Debian package carries (its
#    copyright and changelog, lintian's overrides), which the package has;
#  - configured as a distribution's build helper configures it (CMAKE_BUILD_TYPE=None, the
#    flags of dpkg-buildflags already in CXXFLAGS and LDFLAGS), no flag is given twice, and a
#    maintainer's DEB_BUILD_MAINT_OPTIONS holds whether the flags come from the environment
#    or from the build itself.
# Usage: check_package_build.sh SOURCE_FOLDER
set -euo pipefail

sources=$(realpath "$1")
source "$sources/scripts/xvfb.sh"
mernot_scratch_with_cleanup
scratch=$MERNOT_SCRATCH
unset SOURCE_DATE_EPOCH DEB_BUILD_MAINT_OPTIONS CXXFLAGS CPPFLAGS LDFLAGS

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Copies the sources (what git tracks, as it is in the working tree; everything but build
# folders outside a checkout) into folder $1 and gives every file and folder the time $2.
copy_sources() {
    local copy=$1 time=$2
    mkdir -p "$copy"
    if git -C "$sources" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        (cd "$sources" && git ls-files -z --cached | xargs -0 tar --ignore-failed-read -cf - 2>/dev/null) |
            tar -C "$copy" -xf -
    else
        tar -C "$sources" --exclude='./build*' -cf - . | tar -C "$copy" -xf -
    fi
    find "$copy" -exec touch -h -d "$time" {} +
}

# Configures and builds the program alone from sources $1 in $1/build, with cmake's further
# arguments.
build_program() {
    local copy=$1
    shift
    cmake -S "$copy" -B "$copy/build" -DBUILD_TESTING=OFF "$@" >"$copy.configure.log" 2>&1 ||
        { cat "$copy.configure.log" >&2; fail "cannot configure $copy"; }
    cmake --build "$copy/build" --parallel "$(nproc)" >"$copy.build.log" 2>&1 ||
        { tail -50 "$copy.build.log" >&2; fail "cannot build $copy"; }
}

# Packs the tree in $1/build into $1/out and prints the package's path.
pack() {
    local copy=$1
    timeout 600 cpack -G DEB --config "$copy/build/CPackConfig.cmake" -B "$copy/out" \
        >"$copy.cpack.log" 2>&1 || { cat "$copy.cpack.log" >&2; fail "cpack failed in $copy"; }
    local packages=("$copy"/out/*.deb)
    [ -f "${packages[0]}" ] || fail "no package in $copy/out"
    echo "${packages[0]}"
}

# Names the files of two packages that differ, to show why they do.
show_difference() {
    mkdir -p "$scratch/x1" "$scratch/x2"
    dpkg-deb -R "$1" "$scratch/x1"
    dpkg-deb -R "$2" "$scratch/x2"
    diff -r "$scratch/x1" "$scratch/x2" >&2 || true
}

check_same_bytes_from_two_checkouts() {
    copy_sources "$scratch/one" "2001-02-03 04:05:06"
    copy_sources "$scratch/second-checkout" "2024-11-12 13:14:15"
    build_program "$scratch/one" -DCMAKE_BUILD_TYPE=Release
    build_program "$scratch/second-checkout" -DCMAKE_BUILD_TYPE=Release
    local first second
    first=$(pack "$scratch/one")
    second=$(pack "$scratch/second-checkout")
    if ! cmp "$first" "$second"; then
        show_difference "$first" "$second"
        fail "two checkouts of the same sources build different packages"
    fi
    echo "same package bytes from both copies: $(sha256sum <"$first")"
}

check_debian_files_only_in_package() {
    local plain="$scratch/plain" deb
    DESTDIR="$plain" cmake --install "$scratch/one/build" --prefix /usr/local >/dev/null
    [ -x "$plain/usr/local/bin/mernot" ] || fail "cmake --install installed no program"
    local leaked
    leaked=$(find "$plain" -path '*/doc/mernot*' -o -path '*/lintian*' | sort)
    [ -z "$leaked" ] || fail "cmake --install installs the package's own files: $leaked"
    deb=$(echo "$scratch"/one/out/*.deb)
    local listing
    listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
    for file in ./usr/share/doc/mernot/copyright ./usr/share/doc/mernot/changelog.Debian.gz \
        ./usr/share/lintian/overrides/mernot; do
        grep -qx "$file" <<<"$listing" || fail "the package lacks $file"
    done
}

# The flags the build tree in $1 compiles the program with, then those it links it with (the
# link line up to its first object, which repeats the compiler's flags).
program_flags() {
    local tree=$1
    sed -n 's/^CXX_FLAGS = //p' "$tree/app/CMakeFiles/mernot.dir/flags.make"
    sed 's/ [^ ]*\.o .*//; s/^[^ ]* //' "$tree/app/CMakeFiles/mernot.dir/link.txt"
}

# Fails when a flag appears twice on one line of $1 (compiling, linking); $2 says where.
check_no_flag_twice() {
    local line twice
    while read -r line; do
        twice=$(tr ' ' '\n' <<<"$line" | grep . | sort | uniq -d)
        [ -z "$twice" ] || fail "$2: flags given twice: $twice"
    done <<<"$1"
}

check_flags_as_a_distribution_configures() {
    copy_sources "$scratch/distribution" "2010-01-01 00:00:00"
    local copy="$scratch/distribution"
    # The maintainer turns one hardening feature off; the helper computes the flags the same
    # way and hands them over, CPPFLAGS joined to CXXFLAGS as debhelper joins them.
    local options="hardening=+all,-format"
    local cxxflags ldflags flags
    cxxflags="$(cd "$copy" && DEB_BUILD_MAINT_OPTIONS=$options dpkg-buildflags --get CXXFLAGS) $(cd "$copy" && DEB_BUILD_MAINT_OPTIONS=$options dpkg-buildflags --get CPPFLAGS)"
    ldflags=$(cd "$copy" && DEB_BUILD_MAINT_OPTIONS=$options dpkg-buildflags --get LDFLAGS)
    (cd "$copy" && DEB_BUILD_MAINT_OPTIONS=$options CXXFLAGS=$cxxflags LDFLAGS=$ldflags \
        cmake -S . -B build -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF >"$copy.configure.log" 2>&1) ||
        { cat "$copy.configure.log" >&2; fail "cannot configure as a distribution does"; }
    flags=$(program_flags "$copy/build")
    echo "flags from the environment: $flags"
    check_no_flag_twice "$flags" "CMAKE_BUILD_TYPE=None with the flags in the environment"
    grep -q -- '-D_FORTIFY_SOURCE=2' <<<"$flags" || fail "the environment's flags are missing"
    grep -q -- '-Werror=format-security' <<<"$flags" &&
        fail "hardening=-format in DEB_BUILD_MAINT_OPTIONS was overridden"

    # Without flags in the environment, the build asks dpkg-buildflags itself, and the
    # maintainer's options still hold.
    rm -rf "$copy/build"
    (cd "$copy" && DEB_BUILD_MAINT_OPTIONS="hardening=-format" \
        cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >"$copy.configure.log" 2>&1) ||
        { cat "$copy.configure.log" >&2; fail "cannot configure with the maintainer's options"; }
    flags=$(program_flags "$copy/build")
    echo "flags the build asked for: $flags"
    check_no_flag_twice "$flags" "a Release build"
    grep -q -- '-Wl,-z,now' <<<"$flags" || fail "the build's own hardening is missing"
    grep -q -- '-Werror=format-security' <<<"$flags" &&
        fail "hardening=-format in DEB_BUILD_MAINT_OPTIONS was overridden"
    return 0
}

command -v dpkg-buildflags >/dev/null || fail "dpkg-buildflags (dpkg-dev) is missing"
check_flags_as_a_distribution_configures
check_same_bytes_from_two_checkouts
check_debian_files_only_in_package
echo "package build checks passed"
