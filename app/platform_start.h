#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

class QMessageLogContext;

// While the application object is made, the toolkit looks for a screen through its platform
// plugins, and when none starts it ends the process with a fatal report that suggests
// reinstalling the program (SIGABRT, status 134). This watches that start: the platforms' own
// reports of why they failed (no Wayland plugin, a Wayland or X display that does not answer)
// become "mernot: ..." lines on standard error, and the fatal report ends the process with
// status 1, as any other missing display does. Reports that are not about the platform pass
// on as usual; those about it are held, and passed on once the start succeeds.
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
    void pass(QtMsgType type, const QMessageLogContext& context, const QString& message) const;

    struct HeldReport {
        QtMsgType type;
        QByteArray category;
        QString message;
    };

    QtMessageHandler previous_ = nullptr;
    QList<HeldReport> held_;
    QStringList reasons_;
    bool watching_ = true;
};
