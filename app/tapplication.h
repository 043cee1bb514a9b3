#pragma once

#include <QApplication>

#include <exception>
#include <functional>

// The application object. An error that escapes an event handler does not end the
// program: it is shown in a message box and the event loop goes on.
class TApplication : public QApplication {
    Q_OBJECT

public:
    // Shows one error: the report text and the caption.
    using Reporter = std::function<void(const QString& text, const QString& caption)>;

    TApplication(int& argc, char** argv);

    // The application's title, shown as the caption of error messages and by the desktop.
    QString title() const { return applicationDisplayName(); }

    // Reports error as every escaped error is reported: a message box; for an error of the
    // notes file with a cause, also a "mernot: <file>: <cause>" line on standard error.
    void handleException(const std::exception& error);
    // Replaces the message box, for tests.
    void setReporter(Reporter reporter) { reporter_ = std::move(reporter); }

    // The last resort behind the handler guard (window/handler_guard.h): the window's own
    // handlers report their errors at their call sites, so an error gets here only from code
    // the guard does not wrap, and is reported the same way rather than ending the program.
    bool notify(QObject* receiver, QEvent* event) override;

signals:
    // The event loop is asked to end: by the end of the session (the session manager's
    // "die"), or after the window manager closed the last window. Emitted before the
    // toolkit closes the windows that are still open.
    void quitRequested();

protected:
    bool event(QEvent* event) override;

private:
    Reporter reporter_;
};
