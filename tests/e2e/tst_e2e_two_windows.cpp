#include "tests/e2e/tst_e2e.h"

#include "tests/e2e/e2e_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <csignal>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Two windows on the notes of one folder, ended by one signal at the same moment, as a logout
// without a session manager or a closed terminal ends them: each saves what was typed into it,
// one after the other under the saves' lock, and neither text is lost.

namespace {

constexpr int Runs = 20;

// Every file's bytes in the folders, their subfolders too.
QList<QByteArray> everyFileIn(const QStringList& folders)
{
    QList<QByteArray> files;
    for (const QString& folder : folders) {
        QDirIterator found(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (found.hasNext())
            files << readBytes(found.next());
    }
    return files;
}

} // namespace

void tst_E2e::twoWindowsEndedTogetherKeepBothTexts_data()
{
    QTest::addColumn<bool>("inPlace"); // a second hard link has the save write into the file
    QTest::newRow("a new file takes the old one's place") << false;
    QTest::newRow("written in place") << true;
}

void tst_E2e::twoWindowsEndedTogetherKeepBothTexts()
{
    QFETCH(bool, inPlace);
    if (server_->hasWindowManager())
        QSKIP("a signal takes no window manager: run on the bare server");
    const QByteArray notes = numberedLines(2);
    for (int run = 1; run <= Runs; ++run) {
        QTemporaryDir folder;
        QTemporaryDir state;
        QVERIFY(folder.isValid() && state.isValid());
        QVERIFY(writeBytes(notesPath(folder), notes));
        if (inPlace)
            QVERIFY(::link(QFile::encodeName(notesPath(folder)).constData(),
                           QFile::encodeName(folder.filePath(u"other name"_s)).constData()) == 0);
        MernotProcess first(*server_, executable_, folder.path());
        MernotProcess second(*server_, executable_, folder.path());
        for (auto [pad, typed] : {std::pair{&first, u"a"_s}, std::pair{&second, u"b"_s}}) {
            pad->setEnvironment(u"XDG_STATE_HOME"_s, state.path());
            QVERIFY2(pad->start() && pad->waitForNoteWindow(), qPrintable(pad->report()));
            QVERIFY2(!settledShot(*pad).isNull() && pad->type(typed), qPrintable(pad->report()));
        }
        QTest::qWait(300); // both keys are in their sheets
        first.sendSignal(SIGTERM);
        second.sendSignal(SIGTERM);
        for (MernotProcess* pad : {&first, &second})
            QVERIFY2(pad->waitForExit() && pad->exitedWith(0), qPrintable(pad->report()));

        const QList<QByteArray> files = everyFileIn({folder.path(), state.path()});
        for (const QByteArray& text : {notes + "a", notes + "b"})
            QVERIFY2(files.contains(text),
                     qPrintable(u"run %1: %2 is lost"_s.arg(run).arg(QString::fromLatin1(text))));
    }
}
