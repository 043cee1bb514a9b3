#include "tests/desktop/documentation_pages.h"
#include "tests/support/app/note_pad_fixture.h"
#include "window/tmemo.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

// What the manual page and the README say of the program's options, exit statuses and menu,
// checked against the real program.
class tst_Documentation : public QObject {
    Q_OBJECT

private slots:
    void manualPageListsTheProgramsOwnOptions();
    void readmeNamesOnlyRealOptions();
    void pagesListEveryExitStatus();
    void exitStatusesAreTheDocumentedOnes_data();
    void exitStatusesAreTheDocumentedOnes();
    void sheetHasTheUsualMenuForText();
};

namespace {

// What the program is run with: its display settings, and what happens once it runs.
enum class DisplayKind { None, Dead, Offscreen };
enum class Then { Wait, Terminate };

QSet<QString> optionsIn(const QString& text)
{
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])--?[A-Za-z][a-z-]*"));
    QSet<QString> options;
    for (const auto& match : option.globalMatch(text))
        options.insert(match.captured());
    return options;
}

// A display number no X server on this machine has taken.
QString deadDisplay()
{
    for (int number = 4000 + int(QCoreApplication::applicationPid() % 1000);; ++number) {
        const QString name = QString::number(number);
        if (!QFile::exists("/tmp/.X11-unix/X" + name) && !QFile::exists("/tmp/.X" + name + "-lock"))
            return ':' + name;
    }
}

QProcessEnvironment environmentFor(DisplayKind display)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    if (display == DisplayKind::Dead)
        environment.insert("DISPLAY", deadDisplay());
    else if (display == DisplayKind::Offscreen)
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    return environment;
}

// Whether the process catches SIGTERM yet, from the mask of caught signals the kernel shows.
bool catchesTermination(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return line.mid(7).trimmed().toULongLong(nullptr, 16) & (1ULL << (SIGTERM - 1));
    }
    return false;
}

} // namespace

using namespace pages;

// Every option the OPTIONS list names is one the usage lists, and the other way round.
void tst_Documentation::manualPageListsTheProgramsOwnOptions()
{
    const QSet<QString> documented = optionsIn(taggedLines(manualSection("OPTIONS")).join(u' '));
    QProcess program;
    program.setProcessEnvironment(environmentFor(DisplayKind::None));
    program.start(QStringLiteral(MERNOT_PROGRAM), {"--help"});
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitCode(), 0);
    QSet<QString> listed;
    for (const QString& line : QString::fromUtf8(program.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith("  -"))
            listed.unite(optionsIn(line.section("  ", 1, 1)));
    }
    QVERIFY(!listed.isEmpty());
    QCOMPARE(documented, listed);
}

// Each "mernot --option" the README shows is an option of the manual page.
void tst_Documentation::readmeNamesOnlyRealOptions()
{
    static const QRegularExpression command(QStringLiteral("`mernot (-[^ `]+)"));
    const QSet<QString> documented = optionsIn(taggedLines(manualSection("OPTIONS")).join(u' '));
    int named = 0;
    for (const auto& match : command.globalMatch(sourceFile("README.md"))) {
        QVERIFY2(documented.contains(match.captured(1)), qPrintable(match.captured()));
        ++named;
    }
    QVERIFY(named > 0);
}

// The statuses the pages list are exactly the statuses the rows below show.
void tst_Documentation::pagesListEveryExitStatus()
{
    QSet<int> listed;
    for (const QString& tag : taggedLines(manualSection("EXIT STATUS")))
        listed.insert(tag.section(u' ', 1).toInt());
    QCOMPARE(listed, QSet<int>({0, 1, 2}));
    // The README's list, "- 0 when ...", names the same.
    static const QRegularExpression item(QStringLiteral("^- (\\d+) when "),
                                         QRegularExpression::MultilineOption);
    QSet<int> inReadme;
    for (const auto& match : item.globalMatch(sourceFile("README.md")))
        inReadme.insert(match.captured(1).toInt());
    QCOMPARE(inReadme, listed);
}

void tst_Documentation::exitStatusesAreTheDocumentedOnes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<DisplayKind>("display");
    QTest::addColumn<Then>("then");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output"); // patterns found somewhere in the streams
    QTest::addColumn<QString>("errors");

    QTest::newRow("0: the help") << QStringList{"--help"} << DisplayKind::None << Then::Wait << 0
                                 << "Usage: mernot" << QString();
    QTest::newRow("0: the version")
        << QStringList{"-v"} << DisplayKind::None << Then::Wait << 0
        << QRegularExpression::escape("mernot " MERNOT_VERSION) << QString();
    QTest::newRow("0: asked to end, nothing changed")
        << QStringList{} << DisplayKind::Offscreen << Then::Terminate << 0 << QString()
        << QString();
    QTest::newRow("1: no display") << QStringList{} << DisplayKind::None << Then::Wait << 1
                                   << QString() << "mernot: no display";
    QTest::newRow("1: a display that cannot be opened")
        << QStringList{} << DisplayKind::Dead << Then::Wait << 1 << QString()
        << "mernot: cannot open display";
    QTest::newRow("2: an unknown option")
        << QStringList{"--bogus"} << DisplayKind::None << Then::Wait << 2 << QString()
        << "--bogus.*\nUsage: mernot";
    QTest::newRow("2: a file name") << QStringList{"notes.txt"} << DisplayKind::None << Then::Wait
                                    << 2 << QString() << "notes\\.txt.*\nUsage: mernot";
}

// Runs the real program in a folder with notes; a program asked to end must leave them as
// they are.
void tst_Documentation::exitStatusesAreTheDocumentedOnes()
{
    QFETCH(QStringList, arguments);
    QFETCH(DisplayKind, display);
    QFETCH(Then, then);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, errors);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray notes = "first line\r\nsecond line\r\n";
    QFile file(folder.filePath("Mernot.dat"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(notes) == notes.size());
    file.close();

    QProcess program;
    program.setProcessEnvironment(environmentFor(display));
    program.setWorkingDirectory(folder.path());
    program.start(QStringLiteral(MERNOT_PROGRAM), arguments);
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    if (then == Then::Terminate) {
        QTRY_VERIFY_WITH_TIMEOUT(catchesTermination(program.processId()), 30000);
        program.terminate();
    }
    QVERIFY2(program.waitForFinished(60000), qPrintable(program.errorString()));

    const QString standardOutput = QString::fromUtf8(program.readAllStandardOutput());
    const QString standardError = QString::fromUtf8(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(standardOutput.contains(QRegularExpression(output)), qPrintable(standardOutput));
    QVERIFY2(standardError.contains(QRegularExpression(errors)), qPrintable(standardError));
    QCOMPARE(program.exitCode(), status);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), notes);
}

// A right press on the sheet, through the window as the pointer gives it, opens the
// toolkit's menu for text.
void tst_Documentation::sheetHasTheUsualMenuForText()
{
    NotePadFixture pad("notes\r\n");
    QStringList entries;
    QTimer::singleShot(0, [&entries] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (const QAction* action : menu->actions()) {
            if (!action->isSeparator())
                entries.append(action->text().section(u'\t', 0, 0).remove(u'&'));
        }
        menu->close();
    });
    const TMemo* sheet = pad.controls().memo1;
    const QPoint onTheSheet = sheet->mapTo(&pad.form(), QPoint(20, 20));
    pad.pressAt(onTheSheet, Qt::RightButton);
    pad.releaseAt(onTheSheet, Qt::RightButton);
    QCOMPARE(entries,
             QStringList({"Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select All"}));
}

MERNOT_NOTE_PAD_TEST_MAIN(tst_Documentation)
#include "tst_documentation.moc"
