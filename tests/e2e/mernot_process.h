#pragma once

#include "tests/e2e/window_shot.h"
#include "tests/e2e/x_server.h"

#include <QPoint>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

// The real mernot executable, run in a folder on an XServer and driven like a user would:
// the pointer and the keyboard through xdotool, the eyes through screenshots. Points are in
// the note window's own pixels. Its destructor ends the program if it still runs.
class MernotProcess {
public:
    static constexpr QSize WindowSize{120, 104};

    MernotProcess(const XServer& server, const QString& executable, const QString& folder);
    ~MernotProcess();
    MernotProcess(const MernotProcess&) = delete;
    MernotProcess& operator=(const MernotProcess&) = delete;

    // Adds to the program's environment; before start().
    void setEnvironment(const QString& name, const QString& value);
    // The program's arguments, none unless set; before start().
    void setArguments(const QStringList& arguments) { arguments_ = arguments; }
    // Starts the program under a Russian locale, whose notes are in Windows-1251.
    bool start();
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }

    QList<XWindow> visibleWindows() const;
    // Waits until the program shows a window other than the note window (a message box).
    std::optional<XWindow> waitForOtherWindow();
    // Waits until the 120 x 104 note window is visible and remembers where it is.
    bool waitForNoteWindow();
    const XWindow& noteWindow() const { return window_; }

    bool press(QPoint at, int button);
    bool release(QPoint at, int button);
    bool click(QPoint at, int button = 1, int count = 1);
    // Moves the pointer into the screen's corner, away from the window, so that no hint
    // shows over the sheet.
    bool parkPointer();
    bool keys(const QStringList& keys);
    bool type(const QString& text);
    // Asks the window manager to close the window, as its close command would.
    bool closeThroughWindowManager();

    WindowShot grab() const;

    void sendSignal(int signal);
    // The program's process id, 0 when it does not run.
    qint64 processId() const { return process_.processId(); }
    bool waitForExit();
    // True when the program ended by itself with the given status.
    bool exitedWith(int status) const;
    // What the program wrote to its output streams.
    QByteArray output() const;
    // That output, and how the program ended, for failure messages.
    QString report() const;

private:
    bool xdotool(const QStringList& arguments);
    // Moves the pointer to at, in window coordinates, then runs the xdotool command there.
    bool moveAndDo(QPoint at, const QStringList& command);
    QPoint onScreen(QPoint at) const;

    const XServer& server_;
    QString executable_;
    QString folder_;
    QStringList arguments_;
    QProcess process_;
    QProcessEnvironment extraEnvironment_;
    XWindow window_;
    QSet<int> heldButtons_;
    QTemporaryDir logFolder_; // not the notes folder, whose every file the tests judge
    QString error_;
};
