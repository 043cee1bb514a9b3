#pragma once

// The name under which the program is installed for desktops: its desktop entry is
// "<name>.desktop" and its icon in the hicolor theme is "<name>.png".
inline constexpr char DesktopEntryName[] = "io.github.mernot.Mernot";

// Whether the toolkit will find a screen: a display is named in DISPLAY or WAYLAND_DISPLAY,
// or QT_QPA_PLATFORM chooses a platform (offscreen, for instance, needs no display). Without
// one the toolkit would abort the program with a message about reinstalling it.
bool displayAvailable();

// Settings Qt reads only while the application object is made, so this comes first.
// Screens are scaled by whole factors only, so that every picture pixel stays a sharp
// square. In a Wayland session that also offers X11 (XWayland) the X11 platform is chosen,
// unless QT_QPA_PLATFORM names one: a Wayland client cannot place its own window, and the
// borderless window has to open at the centre of the screen.
void prepareDesktopPlatform();

// Ties the running program to its desktop entry, from which desktops take its name and icon.
void integrateWithDesktop();
