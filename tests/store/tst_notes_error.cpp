/*
 * Checks the texts that store::readErrorMessage and store::createErrorMessage make from errno
 * values. The codes are passed in directly, so no read or create has to fail. The table pins which
 * codes share one wording, and the last test pins the absolute path in the message for a failed
 * create.
 */
#include "store/notes_error.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

// The words the user is shown for what the system reports of a read or a create.
class tst_NotesError : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void readErrorMessages_data();
    void readErrorMessages();
    void createErrorMessageNamesAbsolutePath();
};

void tst_NotesError::cleanup()
{
    // The last test makes a temporary folder current, and that folder is removed when the test
    // returns. This moves the process back to one that exists.
    QDir::setCurrent(QDir::tempPath());
}

void tst_NotesError::readErrorMessages_data()
{
    QTest::addColumn<int>("err");
    QTest::addColumn<QString>("message");

    QTest::newRow("ENOENT") << ENOENT << "File not found";
    QTest::newRow("ENOTDIR") << ENOTDIR << "Invalid filename";
    QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << "Invalid filename";
    QTest::newRow("ELOOP") << ELOOP << "Invalid filename";
    QTest::newRow("EMFILE") << EMFILE << "Too many open files";
    QTest::newRow("ENFILE") << ENFILE << "Too many open files";
    QTest::newRow("EACCES") << EACCES << "File access denied";
    QTest::newRow("EPERM") << EPERM << "File access denied";
    QTest::newRow("EISDIR") << EISDIR << "File access denied";
    QTest::newRow("EROFS") << EROFS << "File access denied";
    // Codes without a wording of their own show their number, so these rows hold Linux values.
    QTest::newRow("EIO") << EIO << "I/O error 5";
    QTest::newRow("ENXIO") << ENXIO << "I/O error 6";
    QTest::newRow("ESTALE") << ESTALE << "I/O error 116";
}

void tst_NotesError::readErrorMessages()
{
    QFETCH(int, err);
    QFETCH(QString, message);
    QCOMPARE(QString::fromStdString(store::readErrorMessage(err)), message);
}

void tst_NotesError::createErrorMessageNamesAbsolutePath()
{
    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir::setCurrent(dir.path()));
    // Built from the current folder and not from dir.path(), as the two can differ when the
    // temporary path goes through a symbolic link.
    const QString expected = "Cannot create file \"" +
                             QDir::current().absoluteFilePath("Mernot.dat") +
                             "\". Permission denied";
    QCOMPARE(QString::fromStdString(store::createErrorMessage("Mernot.dat", EACCES)), expected);
}

QTEST_GUILESS_MAIN(tst_NotesError)
#include "tst_notes_error.moc"
