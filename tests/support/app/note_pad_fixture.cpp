/*
 * Starts a real NotePad in temporary folders and takes it down again. The constructor changes the
 * process's working folder and XDG_STATE_HOME before the pad is made, then routes the pad's
 * reports and end statuses back into the fixture. The destructor drops the pad before it restores
 * the working folder.
 */
#include "tests/support/app/note_pad_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

TApplication& application()
{
    // The cast is unchecked: it holds only where the test runs under a TApplication, as
    // MERNOT_NOTE_PAD_TEST_MAIN provides.
    return *static_cast<TApplication*>(QCoreApplication::instance());
}

} // namespace

NotePadFixture::NotePadFixture(std::optional<QByteArray> notes, int codePage, bool waitForWindow,
                               const std::function<void()>& beforeStart)
    : FormFixture(codePage)
    , previousFolder_(QDir::currentPath())
{
    QDir::setCurrent(dir_.path());
    qputenv("XDG_STATE_HOME", QFile::encodeName(stateDir_.path()));
    // An empty array still creates a file of zero bytes; only std::nullopt leaves the folder
    // without one.
    if (notes) {
        QFile file(notesPath());
        if (file.open(QIODevice::WriteOnly))
            file.write(*notes);
    }
    if (beforeStart)
        beforeStart();
    application().setReporter(
        [this](const QString& text, const QString& caption) { record(caption + ": " + text); });
    pad_ =
        std::make_unique<NotePad>(application(), state(), clock(), clock(), FormFixture::codePage(),
                                  [this](int status) { endStatuses_.append(status); });
    formMade(pad_->form());
    pad_->start();
    if (waitForWindow)
        awaitActiveWindow();
}

NotePadFixture::~NotePadFixture()
{
    // The pad's callbacks capture this fixture, so it goes while the members they write to still
    // exist.
    pad_.reset();
    QDir::setCurrent(previousFolder_);
}

QByteArray NotePadFixture::notesBytes() const
{
    QFile file(notesPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}
