#include "app/platform_start.h"

#include "window/pictures.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QMessageLogContext>
#include <QRegularExpression>
#include <QTranslator>

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <thread>
#include <unistd.h>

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

void startLoadingFontConfiguration()
{
    // FcInit is safe to race: of two loads at once, one is kept and the other dropped.
    std::thread([] { FcInit(); }).detach();
}

PlatformStart::PlatformStart()
{
    watching = this;
    previous_ = qInstallMessageHandler(handleMessage);
    previousFilter_ = QLoggingCategory::installFilter(hearPlatformWarnings);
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
    QLoggingCategory::installFilter(previousFilter_); // the user's rules again, for every category
    qInstallMessageHandler(previous_);
    watching = nullptr;
    for (const HeldReport& report : std::as_const(held_)) {
        if (silenced_.contains(report.category))
            continue;
        const QMessageLogContext context(nullptr, 0, nullptr, report.category.constData());
        pass(report.type, context, report.message);
    }
    held_.clear();
}

void PlatformStart::hearPlatformWarnings(QLoggingCategory* category)
{
    PlatformStart* self = watching;
    if (self == nullptr)
        return;
    self->previousFilter_(category); // the rules of QT_LOGGING_RULES and the logging files
    if (!isPlatformReport(category->categoryName()))
        return;
    // Switched off, the platform's warnings would still end the start, only without saying
    // why: the toolkit's last words would be the fatal report about reinstalling the program.
    // They are heard here all the same, and not passed on.
    if (!category->isWarningEnabled())
        self->silenced_.insert(QByteArray(category->categoryName()));
    category->setEnabled(QtWarningMsg, true);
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

bool loadToolkitTranslation(QCoreApplication& application)
{
    // Owned by application, which must keep it for as long as it translates.
    auto* translator = new QTranslator(&application);
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator))
        return true;
    delete translator;
    return false;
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
