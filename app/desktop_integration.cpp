#include "app/desktop_integration.h"

#include "window/pictures.h"

#include <QGuiApplication>
#include <QIcon>

namespace {

bool hasValue(const char* name)
{
    return !qEnvironmentVariableIsEmpty(name);
}

// An empty QT_QPA_PLATFORM leaves Qt to its own choice, so only a name counts as the
// user's choice.
bool x11UnderWayland()
{
    return hasValue("WAYLAND_DISPLAY") && hasValue("DISPLAY") && !hasValue("QT_QPA_PLATFORM");
}

// The X server the toolkit's X11 platform connects to: -display's, else DISPLAY's.
DisplayTarget x11Target(const std::string& display)
{
    const std::string name =
        display.empty() ? qEnvironmentVariable("DISPLAY").toStdString() : display;
    if (name.empty())
        return {};
    return {DisplayTarget::Kind::X11, name};
}

} // namespace

DisplayTarget displayTarget(const std::string& platform, const std::string& display)
{
    const std::string chosen =
        platform.empty() ? qEnvironmentVariable("QT_QPA_PLATFORM").toStdString() : platform;
    if (!chosen.empty()) {
        // A list ("wayland;xcb") is tried in turn; options follow the name after a colon.
        const bool x11 =
            chosen.find(';') == std::string::npos && chosen.substr(0, chosen.find(':')) == "xcb";
        return x11 ? x11Target(display) : DisplayTarget{DisplayTarget::Kind::Other, {}};
    }
    if (hasValue("WAYLAND_DISPLAY"))
        return {DisplayTarget::Kind::Other, {}};
    return x11Target(display);
}

void prepareDesktopPlatform()
{
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Round);
    if (x11UnderWayland())
        qputenv("QT_QPA_PLATFORM", "xcb");
    else if (!hasValue("QT_QPA_PLATFORM") && hasValue("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "wayland"); // not X11, which has no display to go to
    else if (qgetenv("QT_QPA_PLATFORM") == "wayland" && hasValue("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "wayland;xcb");
}

void integrateWithDesktop()
{
    QGuiApplication::setDesktopFileName(DesktopEntryName);
    // Every window of the program, its message boxes included, shows the note window's own
    // icon rather than the toolkit's generic one. Decoded as the window's pictures are, as a
    // PNG by name: an icon made from the file's name first asks every image plugin whether
    // it reads the file, which cost more than all the window's pictures together.
    QGuiApplication::setWindowIcon(QIcon(loadWindowIcon()));
}
