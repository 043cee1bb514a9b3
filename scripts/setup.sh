# Shared by ./run and ./test: installs the Debian packages that are missing and builds.
# Sourced, not run; expects MERNOT_ROOT to be the repository's folder.

# Packages the program needs to build and run.
MERNOT_BUILD_PACKAGES=(cmake g++ make qt6-base-dev libgl-dev libfontconfig-dev libxcb1-dev
                       libice-dev libxxhash-dev fonts-dejavu-core)
# Packages only the tests need: an X server, input driving and the clipboard, a window
# manager, Xlib and the session management library for the tests' own X clients, sanitizer
# and fuzzer runtimes, the C++ formatter, ACL and system-call tools, the Debian packaging
# tools and the package's checkers (lintian, AppStream, the manual page's formatter, the SVG
# renderer of GTK desktops for the scalable icon), the toolkit's translations, and what a
# screen reader reads the window through (a D-Bus session, AT-SPI and its Python binding).
MERNOT_TEST_PACKAGES=(xvfb xauth xdotool openbox x11-utils xclip libx11-dev libsm-dev clang
                      clang-format libclang-rt-14-dev e2fsprogs acl strace desktop-file-utils
                      dpkg-dev file imagemagick wmctrl lintian appstream libxml2-utils man-db
                      groff-base librsvg2-bin qt6-translations-l10n dbus-daemon at-spi2-core
                      python3-pyatspi)

# Installs those of the given packages that are not installed yet; refreshes the package
# lists first, and only when something is missing, so a second run costs nothing.
mernot_install_missing() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing ${missing[*]}" >&2
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures (once) and builds the Release tree in build/; extra arguments go to cmake.
# MERNOT_BUILD_TARGET, when set, builds that target alone.
mernot_build() {
    if [ ! -f "$MERNOT_ROOT/build/CMakeCache.txt" ]; then
        cmake -S "$MERNOT_ROOT" -B "$MERNOT_ROOT/build" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
    elif [ $# -gt 0 ]; then
        cmake "$MERNOT_ROOT/build" "$@" >/dev/null
    fi
    cmake --build "$MERNOT_ROOT/build" --parallel "$(nproc)" \
        ${MERNOT_BUILD_TARGET:+--target "$MERNOT_BUILD_TARGET"}
}
