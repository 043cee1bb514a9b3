#include "app/desktop_integration.h"

#include <QGuiApplication>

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

} // namespace

bool displayAvailable()
{
    return hasValue("DISPLAY") || hasValue("WAYLAND_DISPLAY") || hasValue("QT_QPA_PLATFORM");
}

void prepareDesktopPlatform()
{
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Round);
    if (x11UnderWayland())
        qputenv("QT_QPA_PLATFORM", "xcb");
}

void integrateWithDesktop()
{
    QGuiApplication::setDesktopFileName(DesktopEntryName);
}
