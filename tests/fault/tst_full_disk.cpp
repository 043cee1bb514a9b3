#include "store/notes_error.h"
#include "store/save_notes.h"
#include "tests/fault/sheet_text.h"
#include "tests/fault/test_files.h"
#include "tests/fault/tmpfs_mount.h"
#include "tests/support/store/test_files.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace fault;

namespace {

constexpr qint64 KiB = 1024;

// The message of the NotesError that a save throws, or "" when it succeeds.
QString saveError(const QString& path, const std::string& sheet)
{
    try {
        store::SaveNotes(path.toStdString(), sheet);
    } catch (const store::NotesError& error) {
        return QString::fromStdString(error.what());
    }
    return {};
}

} // namespace

// A save onto a file system that runs out of room fails with the write error and leaves
// the old notes whole, with no temporary file beside them.
class tst_FullDisk : public QObject {
    Q_OBJECT

private slots:
    void saveOntoFullDisk_data();
    void saveOntoFullDisk();
};

void tst_FullDisk::saveOntoFullDisk_data()
{
    QTest::addColumn<QString>("mountOptions");
    QTest::addColumn<qint64>("oldBytes");
    QTest::addColumn<qint64>("freeBytes"); // 0: filled to the last byte
    QTest::addColumn<qint64>("newBytes");
    QTest::addColumn<QString>("message"); // empty: the save succeeds; %1: the file's path

    const QString oneMiB = "size=1m";
    QTest::newRow("no room at all")
        << oneMiB << 100 * KiB << qint64(0) << 300 * KiB << store::StreamWriteError;
    QTest::newRow("room for part of the text")
        << oneMiB << 100 * KiB << 200 * KiB << 300 * KiB << store::StreamWriteError;
    // Writing over the old file would fit, but then a failure would leave neither text.
    QTest::newRow("no room for a second copy")
        << oneMiB << 400 * KiB << 300 * KiB << 400 * KiB << store::StreamWriteError;
    // Root, the old file and the filler take the only inodes, so no temporary file can be
    // created; writing over the old file instead would run out of blocks half-way.
    QTest::newRow("no inode left") << oneMiB + ",nr_inodes=3" << 100 * KiB << qint64(0) << 300 * KiB
                                   << "Cannot create file \"%1\". No space left on device";
    QTest::newRow("room enough") << oneMiB << 100 * KiB << 400 * KiB << 300 * KiB << QString();
}

void tst_FullDisk::saveOntoFullDisk()
{
    QFETCH(QString, mountOptions);
    QFETCH(qint64, oldBytes);
    QFETCH(qint64, freeBytes);
    QFETCH(qint64, newBytes);
    QFETCH(QString, message);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath("disk");
    const TmpfsMount disk(folder, mountOptions);
    if (!disk.isMounted())
        QSKIP(qPrintable("mounting a small tmpfs is refused here: " + disk.error()));
    const QString notes = folder + "/Mernot.dat";
    const std::string oldSheet = makeSheet('o', size_t(oldBytes));
    const std::string newSheet = makeSheet('n', size_t(newBytes));
    QVERIFY(writeBytes(notes, oldSheet));
    QVERIFY(fillUpTo(folder, freeBytes));

    QCOMPARE(saveError(notes, newSheet), message.replace("%1", notes));
    const std::string expected = message.isEmpty() ? newSheet : oldSheet;
    const std::string file = readString(notes);
    QVERIFY2(file == expected, qPrintable(describeDifference(file, expected)));
    QCOMPARE(entriesIn(folder), (QStringList{"Mernot.dat", "fill"}));
}

QTEST_GUILESS_MAIN(tst_FullDisk)
#include "tst_full_disk.moc"
