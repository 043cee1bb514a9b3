#include "tests/fault/notes_driver.h"
#include "tests/fault/sheet_text.h"
#include "tests/fault/state_home.h"
#include "tests/fault/test_files.h"
#include "tests/support/store/test_files.h"
#include "tests/support/store/test_users.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace fault;

namespace {

// Six writes of 1 MiB into the file.
constexpr size_t SheetBytes = 6 * 1024 * 1024;
// The system calls that write, flush or name something during a save.
const QStringList WritingCalls{"write", "pwrite64", "copy_file_range", "fdatasync",
                               "fsync", "rename",   "renameat2",       "unlink"};
// More calls of one kind than any save makes: a save that still dies there is broken.
constexpr int MostCalls = 40;

bool giveTo(const QString& path, uid_t owner, gid_t group, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), owner, group) == 0 && ::chmod(name.constData(), mode) == 0;
}

} // namespace

// A save that writes into the notes file itself, because a new file could not take its
// place, killed at each of its calls that write, flush or name a file, one run each: the
// whole old text is always in the file, or in the copy that the next start names.
class tst_InPlaceCrash : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void killedAtEachWrite_data();
    void killedAtEachWrite();

private:
    // Lays out the folder of the case with the old notes: what makes the save write in place.
    void layOut(const QString& layout);
    // Kills a save at the count-th call of call; false when the save ran to its end.
    // A save that fails on its own fails the test.
    bool killSave(const QString& call, int count);
    // What the next start says; checks that each copy it names holds the old notes whole.
    QStringList nextStart();
    void checkAfterKill(const QString& call, int count);

    std::unique_ptr<TestUsers> users_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<StateHome> state_;
    QString folder_;
    QString saver_; // empty: root
    const std::string oldSheet_ = makeSheet('o', SheetBytes);
    const std::string newSheet_ = makeSheet('n', SheetBytes);
    QString notesPath() const { return folder_ + "/Mernot.dat"; }
};

void tst_InPlaceCrash::initTestCase()
{
    users_ = std::make_unique<TestUsers>();
    if (!users_->isValid())
        QSKIP(qPrintable("cannot create test users: " + users_->error()));
}

void tst_InPlaceCrash::killedAtEachWrite_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("call");

    for (const QString layout :
         {"second hard link", "another member's group file", "folder that takes no new files"}) {
        for (const QString& call : WritingCalls)
            QTest::addRow("%s, %s", qPrintable(layout), qPrintable(call)) << layout << call;
    }
}

void tst_InPlaceCrash::layOut(const QString& layout)
{
    state_.reset(); // puts back what it replaced, before it is replaced again
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(::chmod(QFile::encodeName(dir_->path()).constData(), 0755) == 0);
    folder_ = dir_->filePath("notes");
    const QString state = dir_->filePath("state");
    QVERIFY(QDir().mkdir(folder_) && QDir().mkdir(state));
    state_ = std::make_unique<StateHome>(state);
    QVERIFY(writeBytes(notesPath(), oldSheet_));
    const uid_t first = TestUsers::uidOf(users_->first());
    const gid_t shared = TestUsers::gidOf(users_->sharedGroup());
    if (layout == "second hard link") {
        saver_.clear();
        QVERIFY(::link(QFile::encodeName(notesPath()).constData(),
                       QFile::encodeName(folder_ + "/other name").constData()) == 0);
    } else if (layout == "another member's group file") {
        saver_ = users_->second();
        QVERIFY(giveTo(folder_, 0, 0, 01777));
        QVERIFY(giveTo(notesPath(), first, shared, 0660));
        QVERIFY(giveTo(state, TestUsers::uidOf(saver_), TestUsers::gidOf(saver_), 0700));
    } else {
        saver_ = users_->first();
        QVERIFY(giveTo(folder_, 0, 0, 0755));
        QVERIFY(giveTo(notesPath(), first, TestUsers::gidOf(saver_), 0644));
        QVERIFY(giveTo(state, first, TestUsers::gidOf(saver_), 0700));
    }
}

bool tst_InPlaceCrash::killSave(const QString& call, int count)
{
    const QString inject = QString("--inject=%1:signal=KILL:when=%2").arg(call).arg(count);
    NotesDriver driver({"strace", "-f", "-qq", "-o", "/dev/null", inject}, saver_,
                       {"save", notesPath(), "n", QString::number(SheetBytes)});
    const int status = driver.exitCode();
    if (status != 0 && status != -1)
        QTest::qFail(qPrintable("the save failed: " + driver.errorOutput()), __FILE__, __LINE__);
    return status != 0;
}

QStringList tst_InPlaceCrash::nextStart()
{
    NotesDriver start(saver_, {"session", notesPath()});
    if (!start.finish())
        return {"<the start failed: " + start.errorOutput() + ">"};
    QStringList copies;
    static const QRegularExpression unfinished(
        "^unfinished: The last save of .*Mernot.dat did not finish, so its text may be part "
        "old, part new. The notes as they were before that save are kept in (.*)$",
        QRegularExpression::MultilineOption);
    auto found = unfinished.globalMatch(QString::fromLocal8Bit(start.output()));
    while (found.hasNext())
        copies << found.next().captured(1);
    return copies;
}

void tst_InPlaceCrash::checkAfterKill(const QString& call, int count)
{
    const QString when = QString("killed at %1 %2: ").arg(call).arg(count);
    const std::string file = readString(notesPath());
    const bool whole = file == oldSheet_ || file == newSheet_;
    const QStringList copies = nextStart();
    QVERIFY2(whole || !copies.isEmpty(), qPrintable(when + "mixed text and no word of it: " +
                                                    describeDifference(file, oldSheet_)));
    for (const QString& copy : copies) {
        const std::string kept = readString(copy);
        QVERIFY2(kept == oldSheet_,
                 qPrintable(when + copy + ": " + describeDifference(kept, oldSheet_)));
    }
    QVERIFY2(nextStart().isEmpty(), qPrintable(when + "told twice"));
    if (copies.isEmpty())
        return;
    // From then on an ordinary copy: a whole save neither replaces nor removes it.
    NotesDriver save(saver_, {"save", notesPath(), "n", QString::number(SheetBytes)});
    QVERIFY2(save.finish(), qPrintable(save.errorOutput()));
    QVERIFY2(readString(copies.front()) == oldSheet_, qPrintable(when + "the copy changed"));
}

void tst_InPlaceCrash::killedAtEachWrite()
{
    QFETCH(QString, layout);
    QFETCH(QString, call);
    int kills = 0;
    for (int count = 1; count <= MostCalls; ++count) {
        layOut(layout);
        if (QTest::currentTestFailed())
            return;
        if (!killSave(call, count) || QTest::currentTestFailed())
            break;
        ++kills;
        checkAfterKill(call, count);
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY2(kills < MostCalls, "the save never ran to its end");
    // The save ran to its end: the new text, and nothing kept but the other name.
    QVERIFY(readString(notesPath()) == newSheet_);
    QStringList expected{"Mernot.dat"};
    if (layout == "second hard link")
        expected << "other name";
    QCOMPARE(entriesIn(folder_), expected);
    QCOMPARE(entriesIn(state_->mernotFolder()), QStringList());
    qInfo("%d kills", kills);
}

QTEST_GUILESS_MAIN(tst_InPlaceCrash)
#include "tst_in_place_crash.moc"
