#pragma once

#include <QImage>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

// A top-level window as the X server sees it.
struct XWindow {
    QString id;
    QString name;
    QRect geometry; // in screen pixels
};

// A private Xvfb on a free display number, optionally with openbox managing its windows.
// Everything it starts is stopped by its destructor, and dies with the test process if that
// is killed, so no server outlives a test.
class XServer {
public:
    enum class Desktop { Bare, Openbox };

    static constexpr QSize ScreenSize{1025, 769}; // odd, so centring has to round

    explicit XServer(Desktop desktop);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts the server and, for Openbox, the window manager; false with errorString() when
    // either fails to come up.
    bool start();
    QString errorString() const { return error_; }

    bool hasWindowManager() const { return desktop_ == Desktop::Openbox; }
    // The environment of a client of this server: the display, a private runtime folder,
    // and nothing that could send it to another display or session.
    QProcessEnvironment clientEnvironment() const;

    // Runs an X client tool to completion within a few seconds; its standard output, or
    // nothing (and errorString()) when it fails or does not end in time.
    std::optional<QByteArray> run(const QString& program, const QStringList& arguments) const;

    // Gives every character of text that the keyboard map lacks a key of its own, kept until
    // the server resets. xdotool would otherwise map its scratch key to each such letter and
    // take it back after the press: two changes of the map for every letter, each a chance for
    // a busy client to read a key against the wrong map. Two spare keys stay free, for
    // xdotool to map what does not fit. False with errorString() when the server cannot be
    // reached.
    bool mapKeysFor(const QString& text) const;

    // The visible windows of a process's top level, found by its _NET_WM_PID.
    QList<XWindow> visibleWindows(qint64 pid) const;
    // The whole screen as the server holds it; a null image when the grab fails.
    QImage grabScreen() const;

private:
    bool startXvfb();
    bool startOpenbox();
    bool waitForWindowManager();

    Desktop desktop_;
    QTemporaryDir home_; // runtime and configuration folders of the clients
    QString display_;
    QProcess xvfb_;
    QProcess openbox_;
    mutable QString error_;
};
