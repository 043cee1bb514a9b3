#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Runs the real program with no display at all: the command line is read, and the missing
// display reported, before the toolkit starts.
class tst_CommandLine : public QObject {
    Q_OBJECT

private slots:
    void answersBeforeTheToolkitStarts_data();
    void answersBeforeTheToolkitStarts();
};

namespace {

// The usage as a pattern: its first line and both options.
const QString Usage = QStringLiteral("Usage: mernot \\[OPTION\\]\n.*\n"
                                     "  -h, --help +\\S.*\n"
                                     "  -v, --version +\\S.*\n");
const QString NoDisplay = QStringLiteral(
    "mernot: no display: start Mernot from a graphical session \\(DISPLAY or WAYLAND_DISPLAY "
    "is not set\\)\\.\n");

bool matchesWhole(const QString& pattern, const QByteArray& text)
{
    const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern),
                                        QRegularExpression::DotMatchesEverythingOption);
    return expression.match(QString::fromUtf8(text)).hasMatch();
}

} // namespace

void tst_CommandLine::answersBeforeTheToolkitStarts_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output"); // patterns of the whole streams
    QTest::addColumn<QString>("errors");

    const QString version = QRegularExpression::escape("mernot " MERNOT_VERSION "\n");
    const auto wrong = [](const QString& what) {
        return what + QStringLiteral("\n") + Usage;
    };
    QTest::newRow("--help") << QStringList{"--help"} << 0 << Usage << QString();
    QTest::newRow("-h") << QStringList{"-h"} << 0 << Usage << QString();
    QTest::newRow("--version") << QStringList{"--version"} << 0 << version << QString();
    QTest::newRow("-v") << QStringList{"-v"} << 0 << version << QString();
    QTest::newRow("the first request wins")
        << QStringList{"-v", "--help", "--bogus"} << 0 << version << QString();
    QTest::newRow("unknown long option")
        << QStringList{"--bogus"} << 2 << QString() << wrong("mernot: unknown option '--bogus'");
    QTest::newRow("unknown short option")
        << QStringList{"-x"} << 2 << QString() << wrong("mernot: unknown option '-x'");
    QTest::newRow("mistake before help")
        << QStringList{"-x", "--help"} << 2 << QString() << wrong("mernot: unknown option '-x'");
    QTest::newRow("file name") << QStringList{"notes.txt"} << 2 << QString()
                               << wrong("mernot: unexpected argument 'notes\\.txt'");
    QTest::newRow("the toolkit's other options")
        << QStringList{"-platform", "offscreen"} << 2 << QString()
        << wrong("mernot: unknown option '-platform'");
    QTest::newRow("session without identifier")
        << QStringList{"-session"} << 2 << QString() << wrong("mernot: unknown option '-session'");
    QTest::newRow("no arguments") << QStringList{} << 1 << QString() << NoDisplay;
    QTest::newRow("session identifier")
        << QStringList{"-session", "10d7f3a2c"} << 1 << QString() << NoDisplay;
}

void tst_CommandLine::answersBeforeTheToolkitStarts()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, errors);
    QTemporaryDir folder; // the working folder, should the program look for its notes
    QVERIFY(folder.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(folder.path());
    program.start(QStringLiteral(MERNOT_PROGRAM), arguments);
    QVERIFY2(program.waitForFinished(60000), qPrintable(program.errorString()));

    const QByteArray standardOutput = program.readAllStandardOutput();
    const QByteArray standardError = program.readAllStandardError();
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(matchesWhole(output, standardOutput), standardOutput.constData());
    QVERIFY2(matchesWhole(errors, standardError), standardError.constData());
    QCOMPARE(program.exitCode(), status);
    QVERIFY(QDir(folder.path()).isEmpty());
}

QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_command_line.moc"
