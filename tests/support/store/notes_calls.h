#pragma once

#include "store/load_notes.h"
#include "store/notes_error.h"
#include "store/save_notes.h"

#include <QByteArray>
#include <QString>

#include <string_view>

// The store's load and save as the sheet sees them, and the errors they raise.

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
