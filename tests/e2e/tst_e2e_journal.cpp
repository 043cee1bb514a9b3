#include "tests/e2e/tst_e2e.h"

#include "tests/e2e/e2e_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// What is typed survives a program that is killed: the next start shows it, from the journal
// in the user's state folder, and the minus button then saves it.

namespace {

// The user the program runs as: not root, whom no permission stops.
constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

// A folder of the test's that the user owns.
bool makeOwnedFolder(const QString& path)
{
    return QDir().mkpath(path) && ::chown(path.toLocal8Bit().constData(), Nobody, NoGroup) == 0;
}

QStringList journalsIn(const QString& stateFolder)
{
    return QDir(stateFolder).entryList({u"*.journal*"_s}, QDir::Files | QDir::Hidden);
}

// The program in folder as the user, with its state folder under top.
void runAsUser(MernotProcess& pad, const QString& program, const QTemporaryDir& top)
{
    pad.setArguments(
        {u"--reuid=%1"_s.arg(Nobody), u"--regid=%1"_s.arg(NoGroup), u"--clear-groups"_s, program});
    pad.setEnvironment(u"XDG_STATE_HOME"_s, top.filePath(u"state"_s));
    pad.setEnvironment(u"HOME"_s, top.filePath(u"state"_s));
}

} // namespace

void tst_E2e::killedWindowsTypingComesBack()
{
    QTemporaryDir top;
    QVERIFY(top.isValid());
    QVERIFY(QFile::setPermissions(top.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ReadOther |
                                                  QFile::ExeOther));
    const QString folder = top.filePath(u"notes"_s);
    const QString stateFolder = top.filePath(u"state/mernot"_s);
    QVERIFY(makeOwnedFolder(folder) && makeOwnedFolder(top.filePath(u"state"_s)));
    const QString notes = folder + u"/Mernot.dat"_s;
    const QByteArray before = numberedLines(3);
    QVERIFY(writeBytes(notes, before));
    QVERIFY(::chown(notes.toLocal8Bit().constData(), Nobody, NoGroup) == 0);

    {
        MernotProcess pad(*server_, u"/usr/bin/setpriv"_s, folder);
        runAsUser(pad, executable_, top);
        QVERIFY2(pad.start() && pad.waitForNoteWindow(), qPrintable(pad.report()));
        QVERIFY2(pad.type(u"typed"_s), qPrintable(pad.report()));
        // About a second after typing pauses, the journal holds it.
        QTRY_COMPARE_WITH_TIMEOUT(journalsIn(stateFolder).size(), 1, 5000);
        const QString journal = stateFolder + u'/' + journalsIn(stateFolder).first();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(journal).size() > 0, 5000);
        QCOMPARE(QFileInfo(journal).ownerId(), Nobody);
        struct stat info;
        QVERIFY(::stat(journal.toLocal8Bit().constData(), &info) == 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0600));
        QTest::qWait(1500); // the last key's batch, too
        pad.sendSignal(SIGKILL);
        QVERIFY(pad.waitForExit());
    }
    QCOMPARE(readBytes(notes), before); // the notes file is written only by a save

    MernotProcess pad(*server_, u"/usr/bin/setpriv"_s, folder);
    runAsUser(pad, executable_, top);
    QVERIFY2(pad.start(), qPrintable(pad.report()));
    // The start says where the notes come from before the window shows them.
    const std::optional<XWindow> box = pad.waitForOtherWindow();
    QVERIFY2(box, qPrintable(pad.report()));
    QVERIFY2(pad.keys({u"Return"_s}) && pad.waitForNoteWindow(), qPrintable(pad.report()));
    QCOMPARE(readBytes(notes), before); // untouched until the user saves
    QVERIFY2(pad.click(CloseButton), qPrintable(pad.report()));
    QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));
    QCOMPARE(readBytes(notes), before + "typed");
    QCOMPARE(journalsIn(stateFolder), QStringList()); // saved: the journal went
}

// The window manager's close throws what was typed away, as designed, and the journal with it:
// the next start shows the file as it was, and says nothing.
void tst_E2e::windowManagersCloseDropsTheJournal()
{
    if (!server_->hasWindowManager())
        QSKIP("closing a window takes a window manager");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QTemporaryDir state;
    QVERIFY(state.isValid());
    const QString stateFolder = state.filePath(u"mernot"_s);
    const QByteArray notes = numberedLines(2);
    MernotProcess pad(*server_, executable_, folder.path());
    pad.setEnvironment(u"XDG_STATE_HOME"_s, state.path());
    QVERIFY2(!openWithNotes(pad, folder, notes).isNull(), qPrintable(pad.report()));
    QVERIFY2(pad.type(u"thrown away"_s), qPrintable(pad.report()));
    QTRY_COMPARE_WITH_TIMEOUT(journalsIn(stateFolder).size(), 1, 5000);
    QVERIFY2(pad.closeThroughWindowManager(), qPrintable(pad.report()));
    QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));
    QCOMPARE(journalsIn(stateFolder), QStringList());
    QCOMPARE(readBytes(notesPath(folder)), notes);
}
