/*
 * Checks two table-driven conversions between a notes folder and the word that names it on a
 * command line. One way, a program path and the folder's raw bytes become a SessionRestart, whose
 * fields and command are compared with the row. The other way, folderOfArgument turns such a word,
 * or a plain path, back into bytes. Each table's columns are fetched by name in the test that
 * follows it.
 */
#include "app/session_restart.h"

#include <QCoreApplication>
#include <QTest>

// What the session manager is told to restart the program with, for programs and folders
// that can and cannot be given whole.
class tst_SessionRestart : public QObject {
    Q_OBJECT

private slots:
    void describesRestart_data();
    void describesRestart();
    void readsFolderArgument_data();
    void readsFolderArgument();
};

void tst_SessionRestart::describesRestart_data()
{
    QTest::addColumn<QString>("program"); // "self": this test's own executable
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<bool>("restartable");
    QTest::addColumn<QString>("currentDirectory");
    QTest::addColumn<QString>("folderArgument");

    QTest::newRow("plain folder") << "self" << QByteArray("/home/ann/notes") << true
                                  << "/home/ann/notes"
                                  << "file:///home/ann/notes";
    QTest::newRow("Cyrillic and a space")
        << "self" << QByteArray("/home/ann/мои заметки") << true << "/home/ann/мои заметки"
        << "file:///home/ann/%D0%BC%D0%BE%D0%B8%20%D0%B7%D0%B0%D0%BC%D0%B5%D1%82%D0%BA%D0%B8";
    // A bare # would begin a URL's fragment and a bare % an escape, so "100% #1" has to become
    // 100%25%20%231.
    QTest::newRow("percent sign and hash")
        << "self" << QByteArray("/tmp/100% #1") << true << "/tmp/100% #1"
        << "file:///tmp/100%25%20%231";
    // No text names these bytes both to the file system and to the session manager.
    QTest::newRow("folder name not in UTF-8")
        << "self" << QByteArray("/home/ann/\xcf\xf0\xe8") << false << ""
        << "";
    QTest::newRow("no folder (it was removed)") << "self" << QByteArray() << false << ""
                                                << "";
    // The fault lies in the program alone here and in the two rows below, so the folder and its
    // argument are still expected in full.
    QTest::newRow("relative program")
        << "build/mernot" << QByteArray("/home/ann") << false << "/home/ann"
        << "file:///home/ann";
    QTest::newRow("program that is not there")
        << "/nonexistent/mernot" << QByteArray("/home/ann") << false << "/home/ann"
        << "file:///home/ann";
    QTest::newRow("program at a path that is not ASCII")
        << "/opt/программы/mernot" << QByteArray("/home/ann") << false << "/home/ann"
        << "file:///home/ann";
}

void tst_SessionRestart::describesRestart()
{
    QFETCH(QString, program);
    QFETCH(QByteArray, folder);
    QFETCH(bool, restartable);
    QFETCH(QString, currentDirectory);
    QFETCH(QString, folderArgument);
    // The rows that expect true need an absolute path to a file that exists, and this one is known
    // only at run time.
    if (program == "self")
        program = QCoreApplication::applicationFilePath();

    const SessionRestart restart = SessionRestart::of(program, folder);
    QCOMPARE(restart.restartable, restartable);
    QCOMPARE(restart.folder, currentDirectory);
    QCOMPARE(restart.folderArgument, folderArgument);
    // The command is compared even where restartable is false; with no folder its fifth word is an
    // empty string.
    QCOMPARE(restart.command("1abc_17_42"),
             (QStringList{program, "-session", "1abc_17_42", "--directory", folderArgument}));
    // Whatever the command, its words are ASCII when it can be restarted.
    if (restartable) {
        // A Cyrillic letter is one QChar but two UTF-8 bytes, so equal sizes mean pure ASCII. The
        // program's path is among the words, so the test itself has to be built under an ASCII
        // path.
        for (const QString& word : restart.command("1abc_17_42"))
            QCOMPARE(word.toUtf8().size(), word.size());
    }
}

void tst_SessionRestart::readsFolderArgument_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QByteArray>("folder");

    QTest::newRow("path") << "/home/ann/notes" << QByteArray("/home/ann/notes");
    // A relative path comes back as it was, not joined to the current directory.
    QTest::newRow("relative path") << "notes" << QByteArray("notes");
    QTest::newRow("Cyrillic path") << "/home/ann/заметки" << QByteArray("/home/ann/заметки");
    QTest::newRow("file URL") << "file:///home/ann/notes" << QByteArray("/home/ann/notes");
    QTest::newRow("encoded file URL")
        << "file:///tmp/100%25%20%231/%D0%B7" << QByteArray("/tmp/100% #1/з");
}

void tst_SessionRestart::readsFolderArgument()
{
    QFETCH(QString, argument);
    QFETCH(QByteArray, folder);
    QCOMPARE(folderOfArgument(argument.toStdString()), folder);
}

QTEST_GUILESS_MAIN(tst_SessionRestart)
#include "tst_session_restart.moc"
