/*
 * Reads, writes and lists the files of a test and sets up its two folders. Both readers share one
 * helper and differ only in what they return for a file that cannot be opened. NotesFolders points
 * XDG_STATE_HOME at its state folder on construction and leaves the notes' folder on destruction.
 */
#include "tests/support/store/test_files.h"

#include <QDir>
#include <QFile>

#include <optional>

namespace {

// Keeps a file that cannot be opened (nullopt) apart from an empty one (an empty array).
std::optional<QByteArray> contentsOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

QByteArray readBytes(const QString& path)
{
    return contentsOf(path).value_or("<unreadable>");
}

std::string readString(const QString& path)
{
    const std::optional<QByteArray> bytes = contentsOf(path);
    return bytes ? bytes->toStdString() : std::string();
}

bool writeBytes(const QString& path, QByteArrayView bytes)
{
    QFile file(path);
    // Nothing is written unless the open succeeded, and a short count or the -1 of a failed write
    // gives false.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes.data(), bytes.size()) == bytes.size();
}

QStringList filesIn(const QString& folder)
{
    QStringList files = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    // Both ends of the name must match: ".Mernot.dat.lock" is dropped, while "Mernot.dat.lock"
    // stays in the list.
    files.removeIf(
        [](const QString& name) { return name.startsWith(u'.') && name.endsWith(u".lock"); });
    return files;
}

QByteArray numberedLines(int count)
{
    QByteArray lines;
    for (int i = 1; i <= count; ++i)
        lines += "Line " + QByteArray::number(i).rightJustified(2, '0') + "\r\n";
    return lines;
}

NotesFolders::NotesFolders()
{
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
}

NotesFolders::~NotesFolders()
{
    // Out of the notes' folder, so that it can go.
    QDir::setCurrent(QDir::tempPath());
}

QString NotesFolders::copyPath(int number) const
{
    return notesPath() + ".~" + QString::number(number) + "~";
}
