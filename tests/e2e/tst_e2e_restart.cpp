#include "tests/e2e/tst_e2e.h"

#include "tests/e2e/e2e_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

// What the session manager learns so that it brings the program back at the next login, and
// the program it brings back: in the folder of its notes, wherever it is started from.

namespace {

// XSMP's restart styles, as RestartStyleHint carries them.
constexpr char RestartIfRunning = 0;
constexpr char RestartNever = 3;

// A property's values as the test's log shows them: text in quotes, a CARD8 as its number.
QString printable(const QList<QByteArray>& values, bool number)
{
    QStringList words;
    for (const QByteArray& value : values)
        words.append(number ? QString::number(value.isEmpty() ? -1 : int(value.at(0)))
                            : u'"' + QString::fromUtf8(value) + u'"');
    return words.join(u' ');
}

// A copy of the program in a folder whose name is not ASCII.
QString copyOfProgram(const QString& program, const QTemporaryDir& top)
{
    const QString folder = top.filePath(u"программа"_s);
    const QString copy = folder + u"/mernot"_s;
    if (!QDir().mkpath(folder) || !QFile::copy(program, copy))
        return {};
    return copy;
}

} // namespace

void tst_E2e::sessionManagerLearnsRestart_data()
{
    QTest::addColumn<QString>("folderName"); // of the notes, in a temporary folder
    QTest::addColumn<bool>("asciiProgramPath");
    QTest::addColumn<int>("restartStyle");

    QTest::newRow("a plain folder") << u"notes"_s << true << int(RestartIfRunning);
    QTest::newRow("a folder named in Cyrillic, with a space")
        << u"мои заметки"_s << true << int(RestartIfRunning);
    // The toolkit would cut a restart command that is not ASCII: never restarted.
    QTest::newRow("the program at a path that is not ASCII")
        << u"notes"_s << false << int(RestartNever);
}

void tst_E2e::sessionManagerLearnsRestart()
{
    QFETCH(QString, folderName);
    QFETCH(bool, asciiProgramPath);
    QFETCH(int, restartStyle);

    QTemporaryDir top;
    QVERIFY(top.isValid());
    const QString folder = top.filePath(folderName);
    QVERIFY(QDir().mkpath(folder));
    const QByteArray notes = numberedLines(3);
    QVERIFY(writeBytes(folder + u"/Mernot.dat"_s, notes));
    const QString program = asciiProgramPath ? executable_ : copyOfProgram(executable_, top);
    QVERIFY(!program.isEmpty());

    SessionManager manager;
    {
        MernotProcess pad(*server_, program, folder);
        const QString error = startInSession(manager, pad, top);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY2(pad.waitForNoteWindow(), qPrintable(pad.report()));
        QCOMPARE(manager.saveYourself(false), std::optional<bool>(true));
        QVERIFY2(manager.die(), qPrintable(manager.errorString() + pad.report()));
        QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));
    }
    const auto& properties = manager.properties();
    for (const char* name : {"RestartCommand", "CurrentDirectory", "RestartStyleHint"})
        qInfo("%s: %s", name,
              qPrintable(printable(properties.value(name), name == "RestartStyleHint"_L1)));

    const QString canonicalFolder = QDir(folder).canonicalPath();
    QCOMPARE(properties.value("CurrentDirectory"), QList<QByteArray>{canonicalFolder.toUtf8()});
    QCOMPARE(properties.value("RestartStyleHint").value(0).left(1),
             QByteArray(1, char(restartStyle)));
    if (restartStyle == RestartNever)
        return;
    const QList<QByteArray> command = properties.value("RestartCommand");
    QCOMPARE(command.size(), 5);
    QCOMPARE(command[0], QFileInfo(program).canonicalFilePath().toUtf8());
    QCOMPARE(command[1], "-session");
    QVERIFY2(QRegularExpression(u"^[\\w-]+_\\d+_\\d+$"_s)
                 .match(QString::fromLatin1(command[2]))
                 .hasMatch(),
             command[2].constData());
    QCOMPARE(command[3], "--directory");
    QCOMPARE(command[4], QUrl::fromLocalFile(canonicalFolder).toEncoded());

    // The next login: the command run from another folder, as a session manager that keeps
    // to the home folder runs it, brings back these notes.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    MernotProcess restored(*server_, QString::fromUtf8(command[0]), home.path());
    QStringList arguments;
    for (const QByteArray& word : command.mid(1))
        arguments.append(QString::fromUtf8(word));
    restored.setArguments(arguments);
    const QString error = startInSession(manager, restored, top);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(restored.waitForNoteWindow(), qPrintable(restored.report()));
    QTRY_VERIFY2(restored.grab().countDark(SecondLine) > 20, qPrintable(restored.report()));
    QCOMPARE(restored.visibleWindows().size(), 1); // no "File not found." box
    QVERIFY2(restored.keys({u"ctrl+End"_s}) && restored.type(u"Back"_s),
             qPrintable(restored.report()));
    QTest::qWait(500); // every key taken before the click
    QVERIFY2(restored.click(CloseButton), qPrintable(restored.report()));
    QVERIFY2(restored.waitForExit() && restored.exitedWith(0), qPrintable(restored.report()));
    QCOMPARE(readBytes(folder + u"/Mernot.dat"_s), notes + "Back");
    QCOMPARE(filesIn(home.path()), QStringList());
}
