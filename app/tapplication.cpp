/*
 * Turns exceptions thrown while events are handled into a message box, and a quit event into a
 * signal. Those caught in notify and those given to the handler error sink meet in
 * handleException.
 */
#include "app/tapplication.h"

#include "app/error_report.h"
#include "store/notes_error.h"
#include "window/handler_guard.h"

#include <QMessageBox>

#include <cstdio>

namespace {

void showMessageBox(const QString& text, const QString& caption)
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    box.exec();
}

} // namespace

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
    , reporter_(showMessageBox)
{
    setApplicationName("mernot");
    setApplicationDisplayName(applicationTitle(applicationFilePath()));
    setHandlerErrorSink([this](const std::exception& error) { handleException(error); });
}

void TApplication::handleException(const std::exception& error)
{
    // The box keeps the design's words; standard error names the file and the system's cause.
    if (const auto* notesError = dynamic_cast<const store::NotesError*>(&error);
        notesError && !notesError->cause().empty())
        std::fprintf(stderr, "mernot: %s\n", notesError->cause().c_str());
    reporter_(reportText(QString::fromLocal8Bit(errorMessage(error))), title());
}

bool TApplication::event(QEvent* event)
{
    // The signal goes out before QApplication acts on the quit, so directly connected slots run
    // first.
    if (event->type() == QEvent::Quit)
        emit quitRequested();
    return QApplication::event(event);
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    // Caught here, for each event, an exception does not unwind through the toolkit's event loop;
    // the event counts as not handled and the loop goes on.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        handleException(error);
        return false;
    }
}
