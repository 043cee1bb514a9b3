/*
 * Checks that the program and its folder can be named to the session manager without loss, builds
 * the restart command from them, and reads the folder back out of that command's argument.
 * SessionRestart::of makes the file URL that folderOfArgument later undoes.
 */
#include "app/session_restart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace {

bool isAscii(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

bool isWholeProgramPath(const QString& program)
{
    return QDir::isAbsolutePath(program) && isAscii(program) && QFileInfo(program).isExecutable();
}

// The folder as text, when the text names exactly those bytes both to the file system and,
// in UTF-8, to the session manager; an empty string otherwise.
QString folderText(const QByteArray& folder)
{
    const QString text = QFile::decodeName(folder);
    // Both round trips must return the same bytes: in a UTF-8 locale a folder named by the lone
    // byte 0xE9 decodes to a replacement character, fails, and gives an empty text.
    const bool whole =
        !folder.isEmpty() && QFile::encodeName(text) == folder && text.toUtf8() == folder;
    return whole ? text : QString();
}

} // namespace

SessionRestart SessionRestart::of(const QString& program, const QByteArray& folder)
{
    SessionRestart restart;
    restart.program = program;
    restart.folder = folderText(folder);
    // Fully encoded, "é" becomes "%C3%A9", so the argument is ASCII whatever the folder's name.
    if (!restart.folder.isEmpty())
        restart.folderArgument = QUrl::fromLocalFile(restart.folder).toString(QUrl::FullyEncoded);
    restart.restartable = isWholeProgramPath(program) && !restart.folder.isEmpty();
    return restart;
}

QStringList SessionRestart::command(const QString& sessionIdAndKey) const
{
    return {program, QStringLiteral("-session"), sessionIdAndKey, QStringLiteral("--directory"),
            folderArgument};
}

QByteArray folderOfArgument(std::string_view value)
{
    const QByteArray bytes(value.data(), qsizetype(value.size()));
    if (!value.starts_with("file://"))
        return bytes;
    return QFile::encodeName(QUrl(QString::fromUtf8(bytes)).toLocalFile());
}
