#include "tests/fault/test_files.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace fault {

namespace {

const QString TemporaryPrefix = ".Mernot.dat.tmp-";

constexpr QDir::Filters EveryEntry =
    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

} // namespace

bool writeFile(const QString& path, const std::string& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

std::string readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

QStringList entriesIn(const QString& folder)
{
    return QDir(folder).entryList(EveryEntry, QDir::Name);
}

QStringList temporariesIn(const QString& folder)
{
    return QDir(folder).entryList({TemporaryPrefix + "*"}, EveryEntry, QDir::Name);
}

qint64 pidOfTemporary(const QString& name)
{
    if (!name.startsWith(TemporaryPrefix))
        return 0;
    return name.mid(TemporaryPrefix.size()).section('-', 0, 0).toLongLong();
}

QString describeDifference(const std::string& actual, const std::string& expected)
{
    const auto first =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first;
    return QString("%1 bytes where %2 were expected, first difference at byte %3")
        .arg(actual.size())
        .arg(expected.size())
        .arg(first - actual.begin());
}

} // namespace fault
