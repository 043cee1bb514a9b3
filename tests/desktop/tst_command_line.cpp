/*
 * Starts the built program as a child process with chosen arguments and environment, and holds its
 * exit status and output to what a table row expects. Each test has one function that fills its
 * table and one that runs once per row. The expected texts are regular expressions built from the
 * constants below and compared with a whole stream by matchesWhole; the load test alone compares
 * plain strings. Status 2 goes with a mistake on the command line, status 1 with a start that
 * fails. The program runs in temporary folders, so no real notes are touched.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Runs the real program with no display, or a display nobody serves: the command line is
// read, the folder of the notes reached and the display looked for before the toolkit starts,
// which would abort the program where no screen can be had.
class tst_CommandLine : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds the rows of a test by the test's own name with _data added, so the two names
    // of a pair have to change together.
    void answersBeforeTheToolkitStarts_data();
    void answersBeforeTheToolkitStarts();
    void loadFailureNamesFileAndCause_data();
    void loadFailureNamesFileAndCause();
    void sessionRestartsOnlyIntoOwnFolder_data();
    void sessionRestartsOnlyIntoOwnFolder();
};

namespace {

// The usage as a pattern: its first line and the options.
const QString Usage = QStringLiteral("Usage: mernot \\[OPTION\\]\\.\\.\\.\n.*\n"
                                     "  -C, --directory=FOLDER +\\S.*\n"
                                     "  -h, --help +\\S.*\n"
                                     "  -v, --version +\\S.*\n.*");
const QString NoDisplay =
    QStringLiteral("mernot: no display: start Mernot from a graphical session \\(neither "
                   "DISPLAY nor WAYLAND_DISPLAY is set\\)\\.\n");
const QString NoX11Display = QStringLiteral(
    "mernot: no display: X11 is chosen as the platform, but DISPLAY is not set and no -display "
    "is given\\.\n");
// Either the toolkit's Wayland platform is missing, or it finds no server under that name.
const QString WaylandFails =
    QStringLiteral("mernot: cannot (use Wayland: the toolkit's Wayland platform is not installed "
                   "\\(the qt6-wayland package\\)|connect to the Wayland display mernot-none)\n");
// A display number no X server on the machine serves.
const QString DeadDisplay = QStringLiteral(":4093");
// Spells out the number in DeadDisplay, so the two change together. It must also differ from the
// :4094 one row puts in DISPLAY, or that row could not tell which display was tried.
const QString CannotOpenDeadDisplay = QStringLiteral("mernot: cannot open display :4093\n");

bool matchesWhole(const QString& pattern, const QByteArray& text)
{
    // Anchoring groups the pattern between the start and the end of the text, so an alternative
    // inside it cannot match a mere part, and an empty pattern accepts only empty text. The dot
    // has to match line breaks because the .* in Usage runs across lines.
    const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern),
                                        QRegularExpression::DotMatchesEverythingOption);
    return expression.match(QString::fromUtf8(text)).hasMatch();
}

} // namespace

void tst_CommandLine::answersBeforeTheToolkitStarts_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("variables"); // NAME=value, besides no display at all
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output"); // patterns of the whole streams
    QTest::addColumn<QString>("errors");

    // Escaped because it is matched as a pattern: the dot of a version such as 1.2 would otherwise
    // accept 1x2 too.
    const QString version = QRegularExpression::escape("mernot " MERNOT_VERSION "\n");
    // A mistake is answered on standard error by one line and then the usage, with status 2. The
    // text given here is already a pattern, so callers escape its special characters.
    const auto wrong = [](const QString& what) {
        return what + QStringLiteral("\n") + Usage;
    };
    const QStringList none;

    // Mernot's own options.
    QTest::newRow("--help") << QStringList{"--help"} << none << 0 << Usage << QString();
    QTest::newRow("-h") << QStringList{"-h"} << none << 0 << Usage << QString();
    QTest::newRow("--version") << QStringList{"--version"} << none << 0 << version << QString();
    QTest::newRow("-v") << QStringList{"-v"} << none << 0 << version << QString();
    // The first request decides: -v prints the version with status 0, and the unknown --bogus
    // further on is not reported.
    QTest::newRow("the first request wins")
        << QStringList{"-v", "--help", "--bogus"} << none << 0 << version << QString();
    QTest::newRow("help after the toolkit's options")
        << QStringList{"-display", ":1", "-reverse", "-h"} << none << 0 << Usage << QString();
    // An accepted folder brings no message of its own. These rows show it by getting as far as the
    // search for a display, which ends with status 1 and NoDisplay.
    QTest::newRow("folder, -C") << QStringList{"-C", "."} << none << 1 << QString() << NoDisplay;
    QTest::newRow("folder, --directory=")
        << QStringList{"--directory=."} << none << 1 << QString() << NoDisplay;
    QTest::newRow("folder as a file URL")
        << QStringList{"--directory", "file:///"} << none << 1 << QString() << NoDisplay;
    QTest::newRow("folder, -C attached")
        << QStringList{"-C."} << none << 1 << QString() << NoDisplay;
    QTest::newRow("options ended")
        << QStringList{"-C", ".", "--"} << none << 1 << QString() << NoDisplay;
    QTest::newRow("an argument after the options' end")
        << QStringList{"--", "-reverse"} << none << 2 << QString()
        << wrong("mernot: unexpected argument '-reverse'");
    QTest::newRow("folder URL that does not exist, decoded")
        << QStringList{"--directory=file:///mernot%20missing"} << none << 1 << QString()
        << "mernot: cannot change to the folder /mernot missing: No such file or directory\n";
    QTest::newRow("folder that does not exist")
        << QStringList{"-C", "missing"} << none << 1 << QString()
        << "mernot: cannot change to the folder missing: No such file or directory\n";
    // An empty value counts as none. That is a mistake of the command line, so status 2, not the 1
    // of a folder that cannot be entered.
    QTest::newRow("folder without a name") << QStringList{"--directory="} << none << 2 << QString()
                                           << wrong("mernot: option '--directory' needs a value");
    QTest::newRow("-C last") << QStringList{"-C"} << none << 2 << QString()
                             << wrong("mernot: option '-C' needs a value");

    // The toolkit's options pass, with their values, to a start that finds no display.
    const QList<QStringList> toolkit{{"-name", "x"},
                                     {"--name", "x"},
                                     {"-platform", "xcb"},
                                     {"-style", "fusion"},
                                     {"-style=fusion"},
                                     {"--stylesheet=a.qss"},
                                     {"-reverse"},
                                     {"-session", "10d7f3a2c"},
                                     {"-geometry", "100x100"},
                                     {"-qwindowtitle", "Notes"},
                                     {"-nograb", "-widgetcount"}};
    // Each list passes when the program goes on to look for a display, hence status 1 and not 2.
    // With -platform xcb only an X11 display will do, so that row expects the message about
    // DISPLAY.
    for (const QStringList& arguments : toolkit)
        QTest::addRow("toolkit %s", qPrintable(arguments.join(u' ')))
            << arguments << none << 1 << QString()
            << (arguments.contains(u"-platform"_s) ? NoX11Display : NoDisplay);
    QTest::newRow("toolkit option without its value")
        << QStringList{"-session"} << none << 2 << QString()
        << wrong("mernot: option '-session' needs a value");

    // Neither knows these.
    QTest::newRow("unknown long option") << QStringList{"--bogus"} << none << 2 << QString()
                                         << wrong("mernot: unknown option '--bogus'");
    QTest::newRow("unknown short option")
        << QStringList{"-x"} << none << 2 << QString() << wrong("mernot: unknown option '-x'");
    QTest::newRow("mistake before help") << QStringList{"-x", "--help"} << none << 2 << QString()
                                         << wrong("mernot: unknown option '-x'");
    QTest::newRow("file name") << QStringList{"notes.txt"} << none << 2 << QString()
                               << wrong("mernot: unexpected argument 'notes\\.txt'");
    QTest::newRow("toolkit option with an = it does not take")
        << QStringList{"-display=:1"} << none << 2 << QString()
        << wrong("mernot: unknown option '-display=:1'");
    QTest::newRow("a mistake after the toolkit's options")
        << QStringList{"-style", "fusion", "-q"} << none << 2 << QString()
        << wrong("mernot: unknown option '-q'");

    // No display, and displays nobody serves.
    QTest::newRow("no arguments") << QStringList{} << none << 1 << QString() << NoDisplay;
    QTest::newRow("DISPLAY served by nobody")
        << QStringList{} << QStringList{"DISPLAY=" + DeadDisplay} << 1 << QString()
        << CannotOpenDeadDisplay;
    QTest::newRow("-display served by nobody")
        << QStringList{"-display", DeadDisplay} << none << 1 << QString() << CannotOpenDeadDisplay;
    // The option goes before the variable: if DISPLAY were used, the message would name :4094 and
    // not match.
    QTest::newRow("-display before DISPLAY")
        << QStringList{"-display", DeadDisplay} << QStringList{"DISPLAY=:4094"} << 1 << QString()
        << CannotOpenDeadDisplay;
    // The platform's name ends at the colon; nograb is an option to it, so this is still X11
    // without a display.
    QTest::newRow("X11 chosen without a display")
        << QStringList{"-platform", "xcb:nograb"} << none << 1 << QString() << NoX11Display;
    QTest::newRow("X11 chosen under Wayland without a display")
        << QStringList{} << QStringList{"QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY=wayland-0"} << 1
        << QString() << NoX11Display;
    QTest::newRow("Wayland without its platform or server")
        << QStringList{} << QStringList{"WAYLAND_DISPLAY=mernot-none"} << 1 << QString()
        << WaylandFails;
    // Wayland chosen falls back to X11 where there is one, here served by nobody.
    QTest::newRow("Wayland chosen, then X11")
        << QStringList{}
        << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=mernot-none",
                       "DISPLAY=" + DeadDisplay}
        << 1 << QString() << WaylandFails + CannotOpenDeadDisplay;
    QTest::newRow("a platform the toolkit lacks")
        << QStringList{} << QStringList{"QT_QPA_PLATFORM=mernot-none"} << 1 << QString()
        << "mernot: the toolkit has no platform named \"mernot-none\"\n";

    // The same with the toolkit's warnings switched off, which are how it says why.
    const QString allOff = QStringLiteral("QT_LOGGING_RULES=*=false");
    QTest::newRow("DISPLAY served by nobody, every report off")
        << QStringList{} << QStringList{"DISPLAY=" + DeadDisplay, allOff} << 1 << QString()
        << CannotOpenDeadDisplay;
    QTest::newRow("-display served by nobody, the platform's warnings off")
        << QStringList{"-display", DeadDisplay}
        << QStringList{"QT_LOGGING_RULES=qt.qpa.*.warning=false"} << 1 << QString()
        << CannotOpenDeadDisplay;
    // Both messages are expected in the order the platforms are tried, Wayland's first, and
    // neither may depend on the toolkit's warnings being logged.
    QTest::newRow("Wayland chosen, then X11, every report off")
        << QStringList{}
        << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=mernot-none",
                       "DISPLAY=" + DeadDisplay, allOff}
        << 1 << QString() << WaylandFails + CannotOpenDeadDisplay;
    QTest::newRow("a platform the toolkit lacks, every report off")
        << QStringList{} << QStringList{"QT_QPA_PLATFORM=mernot-none", allOff} << 1 << QString()
        << "mernot: the toolkit has no platform named \"mernot-none\"\n";
}

void tst_CommandLine::answersBeforeTheToolkitStarts()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, variables);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, errors);
    QTemporaryDir folder; // the working folder, should the program look for its notes
    QVERIFY(folder.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The session running the test may have a display of its own. Its settings are taken out
    // first, or the rows without a display would find one; a row's own variables are added
    // afterwards.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    // Only the first equals sign divides name from value: QT_LOGGING_RULES=*=false sets
    // QT_LOGGING_RULES to *=false.
    for (const QString& variable : variables)
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(folder.path());
    program.start(QStringLiteral(MERNOT_PROGRAM), arguments);
    // Also false when the program could not be started. One still running after a minute fails
    // here and is killed when the QProcess is destroyed.
    QVERIFY2(program.waitForFinished(60000), qPrintable(program.errorString()));

    const QByteArray standardOutput = program.readAllStandardOutput();
    const QByteArray standardError = program.readAllStandardError();
    // An abort by the toolkit would show here as a crash, after which the exit code has no
    // meaning.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(matchesWhole(output, standardOutput), standardOutput.constData());
    QVERIFY2(matchesWhole(errors, standardError), standardError.constData());
    QCOMPARE(program.exitCode(), status);
    QVERIFY(QDir(folder.path()).isEmpty());
}

void tst_CommandLine::sessionRestartsOnlyIntoOwnFolder_data()
{
    QTest::addColumn<bool>("session"); // restarted by a session manager
    QTest::addColumn<bool>("ownFolder");
    QTest::addColumn<bool>("startedThere");
    QTest::addColumn<bool>("refused");

    // A refusal takes three conditions at once: a session restart, a folder of someone else and a
    // start from elsewhere. Each later row changes just one of them, and the refusal falls away.
    QTest::newRow("restart into another's folder") << true << false << false << true;
    QTest::newRow("restart into another's folder, started there") << true << false << true << false;
    QTest::newRow("restart into the user's folder") << true << true << false << false;
    QTest::newRow("the user's own choice of another's folder") << false << false << false << false;
}

// The folder a session manager names to restart in came from a file another program could
// write: the program, run as a user other than root, goes there only when it is the user's or
// where it was started. Past that check, with no display, it ends saying so.
void tst_CommandLine::sessionRestartsOnlyIntoOwnFolder()
{
    QFETCH(bool, session);
    QFETCH(bool, ownFolder);
    QFETCH(bool, startedThere);
    QFETCH(bool, refused);
    // The user and group the program runs as, and the owner of the notes folder when it is to be
    // the program's own. Changing owner and user takes root's rights, so the test needs them.
    constexpr uid_t Nobody = 65534;
    QTemporaryDir top;
    QVERIFY(top.isValid());
    // QTemporaryDir opens its folder to its owner alone; the program runs as another user and
    // could not reach the folders inside without this.
    QVERIFY(::chmod(QFile::encodeName(top.path()).constData(), 0755) == 0);
    const QString notes = top.filePath(u"notes"_s);
    const QString elsewhere = top.filePath(u"elsewhere"_s);
    QVERIFY(QDir().mkdir(notes) && QDir().mkdir(elsewhere));
    if (ownFolder)
        QVERIFY(::chown(QFile::encodeName(notes).constData(), Nobody, Nobody) == 0);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    // setpriv reads its own options up to the program's path and hands on the rest. The
    // supplementary groups are cleared so that the program keeps none of the caller's group
    // rights.
    QStringList arguments{u"--reuid=%1"_s.arg(Nobody),
                          u"--regid=%1"_s.arg(Nobody),
                          u"--clear-groups"_s,
                          QStringLiteral(MERNOT_PROGRAM),
                          u"-C"_s,
                          notes};
    // This option is all that marks a restart. It comes after -C, so the folder can be judged only
    // once the whole command line is read.
    if (session)
        arguments << u"-session"_s << u"10a1b2c3"_s;
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(startedThere ? notes : elsewhere);
    program.start(u"setpriv"_s, arguments);
    QVERIFY2(program.waitForFinished(60000), qPrintable(program.errorString()));
    const QByteArray standardError = program.readAllStandardError();
    // Status 1 stands for a refused folder and for a missing display alike, so only the message
    // below tells them apart.
    QCOMPARE(program.exitCode(), 1);
    const QString refusal = "mernot: the session asks for the notes in " +
                            QRegularExpression::escape(notes) +
                            ", a folder that is not yours: not restarted there\n";
    QVERIFY2(matchesWhole(refused ? refusal : NoDisplay, standardError), standardError.constData());
}

void tst_CommandLine::loadFailureNamesFileAndCause_data()
{
    QTest::addColumn<QString>("kind"); // what Mernot.dat is
    QTest::addColumn<QString>("cause");

    // The test compares the first column with folder and loop; missing has no branch there, so no
    // file is made.
    QTest::newRow("no notes yet") << "missing"
                                  << "No such file or directory";
    QTest::newRow("a folder") << "folder"
                              << "Is a directory";
    QTest::newRow("a loop of links") << "loop"
                                     << "Too many levels of symbolic links";
}

// A load that fails at start shows the design's words in its message box ("File not found.",
// "File access denied.", "Invalid filename."), which name neither the file nor the system's
// cause; standard error names both. Run on the offscreen platform, where the box waits.
void tst_CommandLine::loadFailureNamesFileAndCause()
{
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The message is compared as plain text and is expected to hold the path with symbolic links
    // resolved, which matters where the temporary folder is itself reached through a link.
    const QString notes = QDir(QFileInfo(folder.path()).canonicalFilePath()).filePath("Mernot.dat");
    if (kind == u"folder"_s)
        QVERIFY(QDir().mkdir(notes));
    else if (kind == u"loop"_s)
        QVERIFY(QFile::link(notes, notes));
    // Takes the place of the user's runtime and state folders, so that the run does not mix with
    // the real ones.
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    environment.insert(u"XDG_STATE_HOME"_s, runtime.path());

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(folder.path());
    program.start(QStringLiteral(MERNOT_PROGRAM), {});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    QByteArray standardError;
    // The macro evaluates its condition repeatedly, so each turn adds the newly arrived bytes to
    // those read before. A line break at the end means a complete line; a program that has ended
    // stops the wait too, rather than using up the 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT((standardError += program.readAllStandardError()).endsWith('\n') ||
                                 program.state() == QProcess::NotRunning,
                             30000);
    // The message box keeps the program waiting for an answer, so it is ended by force and its
    // exit status is not looked at.
    program.kill();
    program.waitForFinished();
    QStringList said;
    // Lines without the program's prefix, such as the toolkit's warnings, are passed over. Exactly
    // one line must remain, so a failure reported twice would not pass.
    for (const QString& line : QString::fromUtf8(standardError).split(u'\n')) {
        if (line.startsWith(u"mernot: "_s))
            said.append(line);
    }
    QCOMPARE(said, QStringList{"mernot: " + notes + ": " + cause});
}

QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_command_line.moc"
