#pragma once

#include <QList>
#include <QLoggingCategory>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <string>

class QCoreApplication;
class QMessageLogContext;

// The toolkit's start on the desktop, in the order of the program's start: the platform it goes
// to and the settings it reads as it starts, what is begun beside it (the font configuration),
// what watches it (PlatformStart), and what it is given once it has started (its translation,
// the desktop entry and the icon).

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

// Starts reading the system's font configuration on a thread of its own, so that it
// overlaps the toolkit's start-up instead of delaying the window: the sheet needs its font
// before the window is shown, and reading the configuration is the largest single cost of
// starting. Call before the application object is made; the toolkit then finds the
// configuration loaded.
void startLoadingFontConfiguration();

// While the application object is made, the toolkit looks for a screen through its platform
// plugins, and when none starts it ends the process with a fatal report that suggests
// reinstalling the program (SIGABRT, status 134). This watches that start: the platforms' own
// reports of why they failed (no Wayland plugin, a Wayland or X display that does not answer)
// become "mernot: ..." lines on standard error, and the fatal report ends the process with
// status 1, as any other missing display does, also where the user's logging rules switch
// the platform's warnings off. Reports that are not about the platform pass on as usual;
// those about it are held, and passed on once the start succeeds, unless switched off.
class PlatformStart {
public:
    // Starts watching; before the application object is made. One at a time.
    PlatformStart();
    // Stops watching, as finish() does.
    ~PlatformStart();
    PlatformStart(const PlatformStart&) = delete;
    PlatformStart& operator=(const PlatformStart&) = delete;

    // The platform has started: gives the reports back to the handler they had before, and
    // hands it those held.
    void finish();

    // Why a platform failed, in Mernot's words, from one of the toolkit's reports of a start;
    // empty when the report says no such thing.
    static QString reasonIn(const QString& category, const QString& message);

private:
    static void handleMessage(QtMsgType type, const QMessageLogContext& context,
                              const QString& message);
    // Keeps the platform's warnings on, even where the user's logging rules switch them off.
    static void hearPlatformWarnings(QLoggingCategory* category);
    void pass(QtMsgType type, const QMessageLogContext& context, const QString& message) const;

    struct HeldReport {
        QtMsgType type;
        QByteArray category;
        QString message;
    };

    QtMessageHandler previous_ = nullptr;
    QLoggingCategory::CategoryFilter previousFilter_ = nullptr;
    QSet<QByteArray> silenced_; // platform categories the user's rules switch warnings off in
    QList<HeldReport> held_;
    QStringList reasons_;
    bool watching_ = true;
};

// Installs the toolkit's own translation for the user's language (the default locale) into
// application: the words Qt itself shows, such as the message box's button and the note
// sheet's context menu. They come from Qt's translations folder ("qtbase_<language>.qm",
// Debian's qt6-translations-l10n). Returns whether one was found; without one those words
// stay English.
bool loadToolkitTranslation(QCoreApplication& application);

// Ties the running program to its desktop entry, from which desktops take its name and icon,
// and gives every window the note window's icon. After the application object exists.
void integrateWithDesktop();
