# Installs Mernot where desktops look for a program (the executable, its desktop entry, its
# icon in the hicolor theme and its AppStream metadata), with its manual page, licence and
# changelog, and packs that install as a Debian package:
#   cmake --install build          (into CMAKE_INSTALL_PREFIX, /usr/local by default; without
#                                   the files only the Debian package has)
#   cd build && cpack              (build/mernot_<version>_<arch>.deb, for /usr)
# The package is built as Debian builds its own: hardened (debian_build_flags.cmake),
# stripped like dh_strip strips, and the same bytes on every build of the same sources.
# With MERNOT_DEBUG_FILE on, the program's debug information is kept beside the package, in
# mernot.debug (keep_debug_information.cmake).
include(GNUInstallDirs)

# The desktop entry's file name without ".desktop", which is also the icon's name in the
# theme. The program sets the same name as its desktop file name (app/platform_start.h);
# a test compares the two.
set(MERNOT_DESKTOP_ID io.github.mernot.Mernot)

install(TARGETS mernot RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (cpack's) also drops the compiler's version notes, as dh_strip does.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:mernot>\"
            COMMAND_ERROR_IS_FATAL ANY)
    endif()")
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${MERNOT_DESKTOP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The menu icon at every size of the theme from 16 to 256 pixels, each drawn for its size by
# the picture program (assets/menu_icon.h), whose files menu_icon_<size>.png name the sizes,
# and the scalable one drawn from the same shapes for every other size.
file(GLOB menu_icons ${PROJECT_SOURCE_DIR}/assets/pictures/menu_icon_*.png)
foreach(menu_icon IN LISTS menu_icons)
    string(REGEX REPLACE ".*menu_icon_([0-9]+)\\.png$" "\\1" size ${menu_icon})
    install(FILES ${menu_icon}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${MERNOT_DESKTOP_ID}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/assets/pictures/menu_icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${MERNOT_DESKTOP_ID}.svg)

# The metadata software centres read: its launchable is the desktop entry above.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${MERNOT_DESKTOP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Compressed into the build folder as Debian wants manual pages and changelogs: gzip -9n
# leaves the name and time out, so the same text always gives the same bytes.
set(MERNOT_COMPRESSED)
function(mernot_gzip source name)
    set(copy ${PROJECT_BINARY_DIR}/packaging/${name})
    add_custom_command(
        OUTPUT ${copy}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
        COMMAND gzip -9nf ${copy}
        DEPENDS ${source}
        VERBATIM)
    set(MERNOT_COMPRESSED ${MERNOT_COMPRESSED} ${copy}.gz PARENT_SCOPE)
endfunction()
mernot_gzip(${CMAKE_CURRENT_LIST_DIR}/mernot.1 mernot.1)
mernot_gzip(${CMAKE_CURRENT_LIST_DIR}/changelog changelog.Debian)
add_custom_target(mernot_compressed_documents ALL DEPENDS ${MERNOT_COMPRESSED})

install(FILES ${PROJECT_BINARY_DIR}/packaging/mernot.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# What only the Debian package carries, in the component "debian", which a plain
# `cmake --install` leaves out: a distribution that packs Mernot brings its own (its helpers
# write the doc folder's copyright and changelog, and would clash with these), and an install
# into /usr/local has no use for a package's files. cpack installs it beside the rest
# (CPACK_INSTALL_CMAKE_PROJECTS below).
# The licence in Debian's machine-readable form, and the package's changelog. The doc
# folder is the package's name, not the project's.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright
              ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/mernot
        COMPONENT debian EXCLUDE_FROM_ALL)
# Where lintian finds the package's explained exceptions.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME mernot
        COMPONENT debian EXCLUDE_FROM_ALL)

# Unless SOURCE_DATE_EPOCH says otherwise, the package's files carry the time of the
# changelog's latest entry, as Debian's own builds do, so every cpack run gives the same
# package. dpkg-parsechangelog comes with dpkg-dev, which cpack needs anyway (dpkg-shlibdeps).
find_program(MERNOT_DPKG_PARSECHANGELOG dpkg-parsechangelog)
if(MERNOT_DPKG_PARSECHANGELOG)
    execute_process(
        COMMAND ${MERNOT_DPKG_PARSECHANGELOG} -l ${CMAKE_CURRENT_LIST_DIR}/changelog -STimestamp
        OUTPUT_VARIABLE CPACK_MERNOT_CHANGELOG_TIME
        OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
endif()
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_project_config.cmake)

set(CPACK_GENERATOR DEB)
# One package of everything a plain install installs, and of the component "debian".
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/"
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/")
set(CPACK_PACKAGE_NAME mernot)
set(CPACK_PACKAGE_VENDOR "Mernot developers")
set(CPACK_PACKAGE_CONTACT "Mernot developers <dev@mernot.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tiny note pad that scrolls its notes by itself")
# One quoted argument, its lines as they are to appear (separate arguments, or a ";", would
# make a list of it).
set(CPACK_PACKAGE_DESCRIPTION "Mernot keeps free text notes in a fixed 120 x 104 pixel window
without a frame. The note sheet scrolls by the arrow keys, by Enter or
automatically at an adjustable speed. Picture buttons start and stop the
scrolling, return to the top, clear the notes and save them on the way out.
The notes are kept in Mernot.dat, 8-bit text with CR LF line ends, in the
folder the program is started from.")
# Unless the debug information is to be kept (cpack_project_config.cmake).
set(CPACK_STRIP_FILES ON)
# The debug information in a file of its own beside the package, mernot.debug, for a package
# built for debugging; the packed program is stripped all the same. Debian's build flags
# include -g; without them the file holds the symbols alone. CPack's own debug package
# (CPACK_DEBIAN_DEBUGINFO_PACKAGE) is not used: its md5sums names the file by its path in the
# build folder, so debsums and lintian find the package broken.
option(MERNOT_DEBUG_FILE "Keep the packed program's debug information beside the package" OFF)
set(CPACK_MERNOT_DEBUG_FILE ${MERNOT_DEBUG_FILE})
set(CPACK_MERNOT_PROGRAM ${CMAKE_INSTALL_BINDIR}/mernot)
set(CPACK_MERNOT_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_MERNOT_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/keep_debug_information.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
# dpkg-shlibdeps (from dpkg-dev) finds the libraries the executable links to. The font is
# not among them: the sheet's 13-pixel lines are measured in DejaVu Sans.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
# The toolkit's own words (a message box's button, the sheet's context menu) in the user's
# language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
# The toolkit's Wayland platform, for those who choose to run natively on Wayland
# (QT_QPA_PLATFORM=wayland); without it Mernot goes to X11, or says why it cannot.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS qt6-wayland)
include(CPack)
