#include "app/platform_start.h"

#include <QMessageLogContext>
#include <QRegularExpression>

#include <cstdio>
#include <unistd.h>

namespace {

PlatformStart* watching = nullptr;

bool isPlatformReport(const char* category)
{
    return category != nullptr && QLatin1String(category).startsWith(QLatin1String("qt.qpa."));
}

QString waylandDisplayName()
{
    const QString name = qEnvironmentVariable("WAYLAND_DISPLAY");
    return name.isEmpty() ? QStringLiteral("wayland-0") : name;
}

} // namespace

PlatformStart::PlatformStart()
{
    watching = this;
    previous_ = qInstallMessageHandler(handleMessage);
}

PlatformStart::~PlatformStart()
{
    finish();
}

void PlatformStart::finish()
{
    if (!watching_)
        return;
    watching_ = false;
    qInstallMessageHandler(previous_);
    watching = nullptr;
    for (const HeldReport& report : std::as_const(held_)) {
        const QMessageLogContext context(nullptr, 0, nullptr, report.category.constData());
        pass(report.type, context, report.message);
    }
    held_.clear();
}

QString PlatformStart::reasonIn(const QString& category, const QString& message)
{
    // Qt 6's reports, by their category: the X11 platform's "could not connect to display
    // :1", and the plugin loader's "Could not find the Qt platform plugin "wayland" in """ for
    // a plugin that is not installed and "Could not load the Qt platform plugin "wayland" in
    // "" even though it was found." for one that found no server.
    static const QRegularExpression x11(QStringLiteral("^could not connect to display ?(.*)$"));
    static const QRegularExpression missing(
        QStringLiteral("^Could not find the Qt platform plugin \"([^\"]*)\""));
    static const QRegularExpression failed(
        QStringLiteral("^Could not load the Qt platform plugin \"([^\"]*)\".*even though"));
    if (category == QLatin1String("qt.qpa.xcb")) {
        const QRegularExpressionMatch match = x11.match(message);
        if (!match.hasMatch())
            return {};
        const QString display = match.captured(1).trimmed();
        return display.isEmpty() ? QStringLiteral("cannot open an X display: DISPLAY is not set")
                                 : QStringLiteral("cannot open display ") + display;
    }
    if (category != QLatin1String("qt.qpa.plugin"))
        return {};
    if (const QRegularExpressionMatch match = missing.match(message); match.hasMatch()) {
        if (match.captured(1) == QLatin1String("wayland"))
            return QStringLiteral("cannot use Wayland: the toolkit's Wayland platform is not "
                                  "installed (the qt6-wayland package)");
        return QStringLiteral("the toolkit has no platform named \"%1\"").arg(match.captured(1));
    }
    if (const QRegularExpressionMatch match = failed.match(message);
        match.hasMatch() && match.captured(1) == QLatin1String("wayland"))
        return QStringLiteral("cannot connect to the Wayland display ") + waylandDisplayName();
    return {};
}

void PlatformStart::handleMessage(QtMsgType type, const QMessageLogContext& context,
                                  const QString& message)
{
    PlatformStart* self = watching;
    if (self == nullptr)
        return;
    if (type == QtFatalMsg) {
        QStringList reasons = self->reasons_;
        if (reasons.isEmpty())
            reasons.append(message.section(u'\n', 0, 0));
        for (const QString& reason : std::as_const(reasons))
            std::fprintf(stderr, "mernot: %s\n", qPrintable(reason));
        // Nothing has been shown or typed yet: no clean-up is owed.
        ::_exit(1);
    }
    if (!isPlatformReport(context.category)) {
        self->pass(type, context, message);
        return;
    }
    const QString reason = reasonIn(QLatin1String(context.category), message);
    if (!reason.isEmpty() && !self->reasons_.contains(reason))
        self->reasons_.append(reason);
    self->held_.append({type, QByteArray(context.category), message});
}

void PlatformStart::pass(QtMsgType type, const QMessageLogContext& context,
                         const QString& message) const
{
    if (previous_ != nullptr)
        previous_(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}
