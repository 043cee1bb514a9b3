/*
 * Runs the form alone against a RecordingHost, which supplies the lines to load and keeps the
 * saves and edits the form hands it. The constructor prepares the lines and the error sink before
 * it makes the form, then installs the event filters, runs FormCreate and shows the window.
 */
#include "tests/support/window/window_fixture.h"

#include "store/line_splitter.h"
#include "window/handler_guard.h"
#include "window/tform1.h"

#include <QCoreApplication>

#include <cstdio>
#include <stdexcept>

void RecordingHost::LoadNotes(std::string& loaded)
{
    // Appends, so anything already in loaded stays in front.
    loaded += lines;
}

void RecordingHost::CloseWithSave(const std::string& sheetBytes)
{
    // Recorded before the throw, so a save that is made to fail is still listed.
    saves.append(QByteArray::fromStdString(sheetBytes));
    if (saveFailure)
        throw std::runtime_error(*saveFailure);
}

void RecordingHost::NotesEdited(const store::TextEdit& edit)
{
    edits.push_back(edit);
}

WindowFixture::WindowFixture(const QByteArray& notes, int codePage, bool waitForWindow)
    : FormFixture(codePage)
{
    store::LineSplitter splitter(host_.lines);
    splitter.feed(std::string_view(notes.constData(), std::size_t(notes.size())));
    splitter.finish();
    // In place before FormCreate runs, so an error reported from there already lands in reports().
    setHandlerErrorSink(
        [this](const std::exception& error) { record(QString::fromLocal8Bit(error.what())); });
    form_ = std::make_unique<TForm1>(state(), host_, clock(), FormFixture::codePage());
    formMade(*form_);
    QCoreApplication::instance()->installEventFilter(&mouseRouter_);
    QCoreApplication::instance()->installEventFilter(&hints_);
    runHandler([this] { form_->FormCreate(); });
    form_->showCentred();
    if (waitForWindow)
        awaitActiveWindow();
}

// The constructor's sink captures this fixture and must not outlive it; the replacement captures
// nothing.
WindowFixture::~WindowFixture()
{
    // Errors after the test are no report of its own.
    setHandlerErrorSink(
        [](const std::exception& error) { std::fprintf(stderr, "mernot: %s\n", error.what()); });
}
