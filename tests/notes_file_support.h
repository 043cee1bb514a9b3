#pragma once

#include "store/load_notes.h"
#include "store/notes_error.h"
#include "store/notes_file.h"
#include "store/save_notes.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>

#include <string_view>

// Small file and notes helpers shared by the unit tests.

// "line 1" CR LF "line 2" CR LF ...: short lines, each different, none wrapping on the sheet.
inline QByteArray numberedLines(int count)
{
    QByteArray notes;
    for (int i = 1; i <= count; ++i)
        notes += "line " + QByteArray::number(i) + "\r\n";
    return notes;
}

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// What the sheet holds after a load, as a save writes it: each line followed by CR LF.
inline QByteArray loadSheet(const QString& path)
{
    std::string lines;
    store::LoadNotes(path.toStdString(), lines);
    return QByteArray::fromStdString(lines).replace('\n', "\r\n");
}

inline void saveSheet(const QString& path, const QByteArray& sheet)
{
    store::SaveNotes(path.toStdString(),
                     std::string_view(sheet.constData(), std::size_t(sheet.size())));
}

// The message of the NotesError that action throws, or "<no error>".
template <typename Action> QString errorOf(Action action)
{
    try {
        action();
    } catch (const store::NotesError& error) {
        return QString::fromStdString(error.what());
    }
    return "<no error>";
}

// The folder's entries, but the saves' lock files (".Mernot.dat.lock"), which stay.
inline QStringList filesIn(const QString& folder)
{
    QStringList files = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    files.removeIf(
        [](const QString& name) { return name.startsWith('.') && name.endsWith(".lock"); });
    return files;
}
