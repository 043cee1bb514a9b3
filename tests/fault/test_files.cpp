/*
 * Lists what saves leave in a folder, fills a file system, and turns mismatches and command output
 * into text. temporariesIn and pidOfTemporary share one name prefix, so they agree on what a
 * temporary is. Failures come back as values, such as false or "<failed>", for the caller to
 * check.
 */
#include "tests/fault/test_files.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fault {

namespace {

const QString TemporaryPrefix = ".Mernot.dat.tmp-";
const QString LockFile = ".Mernot.dat.lock";

constexpr QDir::Filters EveryEntry =
    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

} // namespace

QStringList entriesIn(const QString& folder)
{
    QStringList entries = QDir(folder).entryList(EveryEntry, QDir::Name);
    entries.removeAll(LockFile);
    return entries;
}

QStringList temporariesIn(const QString& folder)
{
    return QDir(folder).entryList({TemporaryPrefix + "*"}, EveryEntry, QDir::Name);
}

qint64 pidOfTemporary(const QString& name)
{
    if (!name.startsWith(TemporaryPrefix))
        return 0;
    // For ".Mernot.dat.tmp-123-4", mid leaves "123-4" and section takes "123"; text that is no
    // number gives 0.
    return name.mid(TemporaryPrefix.size()).section('-', 0, 0).toLongLong();
}

bool fillUpTo(const QString& folder, qint64 freeBytes)
{
    struct statvfs disk;
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0)
        return false;
    // With 1,000 available blocks of 4096 bytes and freeBytes 1,000,000, this gives 3,096,000: 755
    // full blocks, then 3,520 bytes.
    qint64 toWrite = qint64(disk.f_bavail) * qint64(disk.f_frsize) - freeBytes;
    // O_EXCL makes this fail when the folder already holds an entry named "fill".
    const int fd = ::open(QFile::encodeName(folder + "/fill").constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const std::string block(4096, 'f');
    bool filled = true;
    while (freeBytes == 0 || toWrite > 0) {
        const size_t size = freeBytes == 0 ? block.size() : size_t(qMin<qint64>(toWrite, 4096));
        const ssize_t written = ::write(fd, block.data(), size);
        if (written < 0) {
            // Running out of space is the goal only when freeBytes is 0; otherwise every failed
            // write is a failure.
            filled = freeBytes == 0 && errno == ENOSPC;
            break;
        }
        toWrite -= written;
    }
    ::close(fd);
    return filled;
}

QString describeDifference(const std::string& actual, const std::string& expected)
{
    // When one text is a prefix of the other, the position is the shorter one's length.
    const auto first =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first;
    return QString("%1 bytes where %2 were expected, first difference at byte %3")
        .arg(actual.size())
        .arg(expected.size())
        .arg(first - actual.begin());
}

QString outputOf(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return "<failed>";
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

} // namespace fault
