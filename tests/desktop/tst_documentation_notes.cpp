#include "store/load_notes.h"
#include "store/posix_file.h"
#include "store/save_lock.h"
#include "tests/desktop/documentation_pages.h"
#include "tests/support/app/note_pad_fixture.h"
#include "tests/support/store/test_files.h"
#include "window/tmemo.h"

#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <ctime>
#include <sys/stat.h>

using namespace pages;

// What the manual page and the README say of the notes file: the load's limits and the waits
// of a save, the names of the copies a save keeps, and where the state folder is, checked
// against the program.
class tst_DocumentationNotes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pagesGiveTheProgramsLimits_data();
    void pagesGiveTheProgramsLimits();
    void numberedCopiesAreNamedAsThePagesSay();
    void stateFolderKeepsWhatThePagesSay_data();
    void stateFolderKeepsWhatThePagesSay();
};

namespace {

const QString Readme = QStringLiteral("README.md");
const QString Manual = QStringLiteral("mernot.1");

// How the pages write a count: 1,000,000.
QString count(size_t value)
{
    return QLocale(QLocale::English).toString(qulonglong(value));
}

// How the pages write a time: 2 seconds, 2.5 seconds.
QString seconds(int milliseconds)
{
    return QLocale(QLocale::English).toString(milliseconds / 1000.0);
}

// The names in text that a numbered copy of Mernot.dat has, each once, in the order given.
QStringList numberedCopyNames(const QString& text)
{
    static const QRegularExpression name(QStringLiteral("Mernot\\.dat\\.~\\d+~"));
    QStringList names;
    for (const auto& match : name.globalMatch(text)) {
        if (!names.contains(match.captured()))
            names.append(match.captured());
    }
    return names;
}

// The first capture of pattern in text; empty when it is not there.
QString captured(const QString& text, const QString& pattern, int group = 1)
{
    return QRegularExpression(pattern).match(text).captured(group);
}

// The name the state folder gives what it keeps of the file at path, as both pages show it
// by example ("!home!ann!Mernot.dat" for /home/ann/Mernot.dat, then what was kept and when),
// as a pattern: every digit of the example's time stands for any digit.
QRegularExpression stateNamePattern(const QString& example, const QString& path)
{
    const QString exampleFile = QStringLiteral("!home!ann!Mernot.dat");
    if (!example.startsWith(exampleFile))
        return QRegularExpression(QStringLiteral("(?!)")); // matches nothing
    // Each "/" written as "!", "!" as "%21" and "%" as "%25".
    const QString escapedPath =
        QString(path).replace(u'%', "%25").replace(u'!', "%21").replace(u'/', u'!');
    QString pattern = QRegularExpression::escape(escapedPath);
    for (const QChar c : example.mid(exampleFile.size()))
        pattern += c.isDigit() ? QStringLiteral("\\d") : QRegularExpression::escape(QString(c));
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}

bool setImmutable(const QString& path, bool on)
{
    return QProcess::execute("chattr", {on ? "+i" : "-i", path}) == 0;
}

mode_t permissionsOf(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777
                                                                   : mode_t(-1);
}

} // namespace

void tst_DocumentationNotes::initTestCase()
{
    // The names of kept files tell the local time: the test clock's, read in UTC.
    qputenv("TZ", "UTC");
    ::tzset();
}

// Each figure is the program's own: a change of a limit or a wait fails here until the page
// that states it is changed too.
void tst_DocumentationNotes::pagesGiveTheProgramsLimits_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("claim");

    const QString lines = count(store::MaxLoadedLines);
    const QString megabytes = QLocale(QLocale::English).toString(store::MaxLoadedBytes / 1e6);
    const QString lock = seconds(store::MaxLockWaitMsecs);
    const QString silentWriter = seconds(store::MaxLoadWaitMsecs);
    const QString stillReader = seconds(store::posix::MaxWriteWaitMsecs);

    QTest::newRow("README: lines and bytes a load reads")
        << Readme << "A load reads at most " + lines + " lines or " + megabytes + " MB";
    QTest::newRow("README: the saves' lock")
        << Readme << "a lock that is still held after " + lock + " seconds is not waited for";
    QTest::newRow("README: a FIFO that sends nothing")
        << Readme << "a FIFO that sends nothing for " + silentWriter + " seconds";
    QTest::newRow("README: a FIFO that takes nothing")
        << Readme << "one that takes nothing for " + stillReader + " seconds";
    QTest::newRow("manual: what a load reads")
        << Manual << "A load reads at most " + lines + " lines and " + megabytes + " MB";
    QTest::newRow("manual: the saves' lock")
        << Manual << "it is waited for " + lock + " seconds at most";
    QTest::newRow("manual: a FIFO that sends nothing")
        << Manual << "a load ends after " + silentWriter + " seconds without a byte";
    QTest::newRow("manual: a FIFO that takes nothing")
        << Manual << "after " + stillReader + " seconds without progress";
}

void tst_DocumentationNotes::pagesGiveTheProgramsLimits()
{
    QFETCH(QString, page);
    QFETCH(QString, claim);
    const QString words = page == Readme ? readmeWords() : manualWords();
    QVERIFY(!words.isEmpty());
    QVERIFY2(words.contains(claim), qPrintable(page + " does not say: " + claim));
}

// The copies the minus button's save keeps beside the notes are named as both pages name
// them, in their order, and standard error names each. (How copies are numbered after the
// highest present: tst_keep_copy; that an old Mernot.dat~ is left alone: tst_notes_file.)
void tst_DocumentationNotes::numberedCopiesAreNamedAsThePagesSay()
{
    const QStringList named = numberedCopyNames(manualWords());
    QVERIFY2(named.size() >= 2, qPrintable(named.join(", ")));
    QCOMPARE(numberedCopyNames(readmeWords()).mid(0, 2), named.mid(0, 2));

    // Text after a byte 26: the window shows less than the file holds.
    const QByteArray dos = "dos notes\r\n\x1a"
                           "text after the end of the data\r\n";
    NotePadFixture pad(dos);
    const QString folder = QFileInfo(pad.notesPath()).path();
    const QByteArray first = standardErrorOf([&] { pad.click(pad.controls().Image12); });
    QCOMPARE(pad.endStatuses(), QList<int>{0});
    // Another program writes the file after that save.
    QVERIFY(writeBytes(pad.notesPath(), "written by another program\r\n"));
    const QByteArray second = standardErrorOf([&] { pad.click(pad.controls().Image12); });
    QCOMPARE(pad.endStatuses(), (QList<int>{0, 0}));

    QCOMPARE(filesIn(folder), (QStringList{"Mernot.dat", named[0], named[1]}));
    QCOMPARE(readBytes(folder + "/" + named[0]), dos);
    QCOMPARE(readBytes(folder + "/" + named[1]), "written by another program\r\n");
    QCOMPARE(pad.notesBytes(), "dos notes\r\n");
    QVERIFY2(first.endsWith(" " + named[0].toUtf8() + "\n"), first.constData());
    QVERIFY2(second.endsWith(" " + named[1].toUtf8() + "\n"), second.constData());
}

void tst_DocumentationNotes::stateFolderKeepsWhatThePagesSay_data()
{
    QTest::addColumn<QString>("kept");         // "rescue" or "copy"
    QTest::addColumn<QString>("xdgStateHome"); // "unset", "relative" or "absolute"

    // A save on a way out that fails keeps the sheet as a rescue copy.
    QTest::newRow("rescue copy, XDG_STATE_HOME unset") << "rescue"
                                                       << "unset";
    QTest::newRow("rescue copy, XDG_STATE_HOME relative") << "rescue"
                                                          << "relative";
    QTest::newRow("rescue copy, XDG_STATE_HOME absolute") << "rescue"
                                                          << "absolute";
    // The file holds text the window did not show, and its folder takes no new file.
    QTest::newRow("copy of the notes, XDG_STATE_HOME unset") << "copy"
                                                             << "unset";
}

// The state folder is where both pages put it, made private to the user, and what it keeps
// is named as their examples are. (That a failed way out ends with status 1 whatever the
// reason: tst_session_end and the end-to-end tests.)
void tst_DocumentationNotes::stateFolderKeepsWhatThePagesSay()
{
    QFETCH(QString, kept);
    QFETCH(QString, xdgStateHome);
    const QString manual = manualWords();
    const QString readme = readmeWords();
    // "$XDG_STATE_HOME/mernot/, by default ~/.local/state/mernot/", with the README's marks.
    const QString xdgPattern =
        QStringLiteral("(\\$XDG_STATE_HOME/[^\\s`,]+/)[`,]* \\(?by default `?(~/[^\\s`,]+/)");
    const QString inXdg = captured(manual, xdgPattern);
    const QString byDefault = captured(manual, xdgPattern, 2);
    QVERIFY2(!inXdg.isEmpty() && !byDefault.isEmpty(), "the manual page names no state folder");
    QCOMPARE(captured(readme, xdgPattern), inXdg);
    QCOMPARE(captured(readme, xdgPattern, 2), byDefault);
    const QString namePattern = kept == "rescue"
                                    ? QStringLiteral("(!home!ann!\\S+\\.unsaved-[\\d_-]+\\d)")
                                    : QStringLiteral("(!home!ann!Mernot\\.dat\\.[\\d_-]+\\d)");
    const QString example = captured(manual, namePattern);
    QVERIFY2(!example.isEmpty(), "the manual page shows no such name");
    QCOMPARE(captured(readme, namePattern), example);

    const QByteArray notes = "notes\r\n\x1a"
                             "text after the end of the data\r\n";
    NotePadFixture pad(kept == "rescue" ? std::optional<QByteArray>() : notes);
    const QString typed = "typed, and not to be lost";
    const QString folder = QFileInfo(pad.notesPath()).path();
    if (kept == "rescue") {
        QVERIFY(QDir().mkdir(pad.notesPath())); // a folder where the notes go: no save can work
        typeText(pad.controls().memo1, typed);
    } else if (!setImmutable(folder, true)) {
        QSKIP("chattr +i does not work on this file system");
    }
    const auto mutableAgain = qScopeGuard([&] { setImmutable(folder, false); });

    QTemporaryDir home;
    QTemporaryDir state;
    const QByteArray savedHome = qgetenv("HOME");
    const auto homeAgain = qScopeGuard([&] { qputenv("HOME", savedHome); });
    qputenv("HOME", QFile::encodeName(home.path()));
    QString stateFolder = home.path() + byDefault.mid(1);
    if (xdgStateHome == "unset") {
        qunsetenv("XDG_STATE_HOME");
    } else if (xdgStateHome == "relative") { // not a place the user chose: left aside
        qputenv("XDG_STATE_HOME", "relative/state");
    } else {
        qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
        stateFolder = state.path() + inXdg.mid(QStringLiteral("$XDG_STATE_HOME").size());
    }
    stateFolder.chop(1); // the pages end a folder's name with "/"

    const QByteArray said = standardErrorOf([&] {
        if (kept == "rescue") {
            std::raise(SIGTERM); // as the end of the session or the X server's loss would
            QTRY_COMPARE(pad.endStatuses(), QList<int>{1});
        } else {
            pad.click(pad.controls().Image12);
        }
    });
    QCOMPARE(pad.endStatuses(), QList<int>{kept == "rescue" ? 1 : 0});
    QCOMPARE(permissionsOf(stateFolder), mode_t(0700));
    const QStringList inState = filesIn(stateFolder);
    QCOMPARE(inState.size(), 1);
    const QRegularExpression expected = stateNamePattern(example, pad.notesPath());
    QVERIFY2(expected.match(inState.front()).hasMatch(),
             qPrintable(inState.front() + " is not like " + example));
    QVERIFY(inState.front().endsWith("2024-05-17_09-00-00")); // the test clock's time
    const QString path = stateFolder + "/" + inState.front();
    QCOMPARE(readBytes(path), kept == "rescue" ? typed.toLatin1() : notes);
    QVERIFY2(said.contains(QFile::encodeName(path)), said.constData());
    if (kept == "copy")
        QCOMPARE(pad.notesBytes(), "notes\r\n");
    QVERIFY(!QFileInfo::exists(folder + "/relative"));
}

MERNOT_NOTE_PAD_TEST_MAIN(tst_DocumentationNotes)
#include "tst_documentation_notes.moc"
