#pragma once

#include <string>

// The name under which the program is installed for desktops: its desktop entry is
// "<name>.desktop" and its icon in the hicolor theme is "<name>.png".
inline constexpr char DesktopEntryName[] = "io.github.mernot.Mernot";

// What the toolkit will show the window on, as far as can be told before it starts.
struct DisplayTarget {
    enum class Kind {
        None,  // nothing: no display is named and no platform chosen
        X11,   // an X server, named by display
        Other, // a platform that finds its own way (Wayland, offscreen, a list to try)
    };
    Kind kind = Kind::None;
    std::string display; // for X11: the display's name
};

// Where the toolkit will go, from the command line's -platform and -display (empty when not
// given) and the environment as prepareDesktopPlatform() leaves it: the platform the command
// line or QT_QPA_PLATFORM chooses, else Wayland where WAYLAND_DISPLAY names one, else the X
// server that -display or DISPLAY names. Without a screen to go to the toolkit would abort
// the program with a message about reinstalling it.
DisplayTarget displayTarget(const std::string& platform, const std::string& display);

// Settings Qt reads only while the application object is made, so this comes first.
// Screens are scaled by whole factors only, so that every picture pixel stays a sharp
// square. In a Wayland session that also offers X11 (XWayland) the X11 platform is chosen,
// unless QT_QPA_PLATFORM names one: a Wayland client cannot place its own window, and the
// borderless window has to open at the centre of the screen. Wayland chosen, or a Wayland
// session without X11, goes to Wayland alone; where X11 is offered too, to X11 should Wayland
// fail (its plugin not installed, its server gone).
void prepareDesktopPlatform();

// Ties the running program to its desktop entry, from which desktops take its name and icon,
// and gives every window the note window's icon. After the application object exists.
void integrateWithDesktop();
