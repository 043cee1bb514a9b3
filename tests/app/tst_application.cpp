/*
 * Checks the wording of error reports, the title taken from an executable's path, and that an
 * exception thrown in a handler ends as a report while the program goes on. The first two are
 * table tests: Qt Test runs the function once for each row its _data partner adds. The error tests
 * set a reporter that appends to a local list, throw either from an event the loop delivers or
 * inside runHandler, then compare the list. Both cast QCoreApplication::instance() to
 * TApplication, so main must create one before the tests run.
 */
#include "app/error_report.h"
#include "app/tapplication.h"
#include "window/handler_guard.h"

#include <QTest>
#include <QTimer>

#include <new>
#include <stdexcept>

namespace {

// An object whose event handler fails, as a failed save fails in a button's handler.
class FailingReceiver : public QObject {
public:
    bool event(QEvent* event) override
    {
        // Other events go on to QObject, so only the event a test posts makes this throw.
        if (event->type() == QEvent::User)
            throw std::runtime_error("Handler failed");
        return QObject::event(event);
    }
};

} // namespace

class tst_Application : public QObject {
    Q_OBJECT

private slots:
    void reportTextEndsWithFullStop_data();
    void reportTextEndsWithFullStop();
    void titleFromExecutableName_data();
    void titleFromExecutableName();
    void reportsErrorsEscapingHandlersAndGoesOn();
    void reportsErrorsOfGuardedHandlers_data();
    void reportsErrorsOfGuardedHandlers();
};

void tst_Application::reportTextEndsWithFullStop_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");

    QTest::newRow("letter") << "File not found"
                            << "File not found.";
    QTest::newRow("digit") << "I/O error 5"
                           << "I/O error 5.";
    QTest::newRow("full stop") << "Done."
                               << "Done.";
    QTest::newRow("space") << "Trailing "
                           << "Trailing ";
    QTest::newRow("exclamation") << "Stop!"
                                 << "Stop!";
    QTest::newRow("parenthesis") << "(x)"
                                 << "(x)";
    QTest::newRow("comma") << "a,"
                           << "a,";
    QTest::newRow("hyphen") << "a-"
                            << "a-";
    // The rows fit a comparison of the last character's code with that of the full stop, 46: '/'
    // is 47 and gets a stop, '-' is 45 and gets none.
    QTest::newRow("slash comes after the full stop") << "a/"
                                                     << "a/.";
    QTest::newRow("cyrillic") << "Ошибка"
                              << "Ошибка.";
    // With no last character to look at, the text stays empty rather than becoming a lone full
    // stop.
    QTest::newRow("empty") << ""
                           << "";
}

void tst_Application::reportTextEndsWithFullStop()
{
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(reportText(message), text);
}

void tst_Application::titleFromExecutableName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");

    // Only the characters after the first change case.
    QTest::newRow("lower case") << "/usr/bin/mernot"
                                << "mernot";
    // Folder and extension go, leaving NOTES; the N stays and OTES is lowered, which gives Notes.
    QTest::newRow("upper case with extension") << "C:/PROGS/NOTES.EXE"
                                               << "Notes";
    // A cut at the last dot would leave my.notes instead.
    QTest::newRow("cut at first dot") << "/opt/my.notes.app"
                                      << "my";
    QTest::newRow("relative") << "build/Mernot"
                              << "Mernot";
    QTest::newRow("mixed case") << "/x/MerNOT"
                                << "Mernot";
    QTest::newRow("cyrillic") << "/x/ЗАМЕТКИ.bin"
                              << "Заметки";
}

void tst_Application::titleFromExecutableName()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(applicationTitle(path), title);
}

void tst_Application::reportsErrorsEscapingHandlersAndGoesOn()
{
    auto* application = static_cast<TApplication*>(QCoreApplication::instance());
    QStringList reports;
    application->setReporter([&](const QString& text, const QString& caption) {
        reports.append(caption + ": " + text);
    });
    FailingReceiver receiver;
    // The queue owns the posted event and delivers it only once QTRY_VERIFY below runs the loop,
    // so the throw happens during delivery and not in this function.
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    bool loopWentOn = false;
    QTimer::singleShot(0, [&] { loopWentOn = true; });
    QTRY_VERIFY(loopWentOn);
    // Comparing the whole list also fails on a second report, and the full stop shows that the
    // exception's text was completed on the way.
    QCOMPARE(reports, QStringList{application->title() + ": Handler failed."});
}

void tst_Application::reportsErrorsOfGuardedHandlers_data()
{
    QTest::addColumn<bool>("outOfMemory");
    QTest::addColumn<QString>("report");
    QTest::newRow("store error") << false << "Stream write error.";
    // In words the user can act on, not the library's name for it.
    QTest::newRow("out of memory") << true << "Out of memory.";
}

void tst_Application::reportsErrorsOfGuardedHandlers()
{
    QFETCH(bool, outOfMemory);
    QFETCH(QString, report);
    auto* application = static_cast<TApplication*>(QCoreApplication::instance());
    QStringList reports;
    application->setReporter([&](const QString& text, const QString&) { reports.append(text); });
    bool stepAfterError = false;
    // runHandler has to return normally here: an exception that left it would skip the checks
    // below.
    runHandler([&] {
        if (outOfMemory)
            throw std::bad_alloc();
        throw std::runtime_error("Stream write error");
        stepAfterError = true;
    });
    QVERIFY(!stepAfterError);
    QCOMPARE(reports, QStringList{report});
}

int main(int argc, char** argv)
{
    // Set before the application is constructed, since Qt chooses its platform plugin then;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    tst_Application test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
