# Installs Mernot where desktops look for a program (the executable, its desktop entry and
# its icon in the hicolor theme) and packs that install as a Debian package:
#   cmake --install build          (into CMAKE_INSTALL_PREFIX, /usr/local by default)
#   cd build && cpack              (build/mernot_<version>_<arch>.deb, for /usr)
include(GNUInstallDirs)

# The desktop entry's file name without ".desktop", which is also the icon's name in the
# theme. The program sets the same name as its desktop file name (app/desktop_integration.h);
# a test compares the two.
set(MERNOT_DESKTOP_ID io.github.mernot.Mernot)

install(TARGETS mernot RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${MERNOT_DESKTOP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The menu icon at every size of the theme from 16 to 256 pixels, each drawn for its size by
# the picture program (assets/menu_icon.h), whose files menu_icon_<size>.png name the sizes; at
# 32 pixels it is the window's own icon.
install(FILES ${PROJECT_SOURCE_DIR}/assets/pictures/icon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps
        RENAME ${MERNOT_DESKTOP_ID}.png)
file(GLOB menu_icons ${PROJECT_SOURCE_DIR}/assets/pictures/menu_icon_*.png)
foreach(menu_icon IN LISTS menu_icons)
    string(REGEX REPLACE ".*menu_icon_([0-9]+)\\.png$" "\\1" size ${menu_icon})
    install(FILES ${menu_icon}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${MERNOT_DESKTOP_ID}.png)
endforeach()

set(CPACK_GENERATOR DEB)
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
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
# dpkg-shlibdeps (from dpkg-dev) finds the libraries the executable links to. The font is
# not among them: the sheet's 13-pixel lines are measured in DejaVu Sans.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
include(CPack)
