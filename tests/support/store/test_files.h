#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

// The files of a test's folder: laid out before the code under test runs, inspected after it.

// The file's bytes, or "<unreadable>", which no notes of a test are.
QByteArray readBytes(const QString& path);

// The file's bytes, or an empty string when it cannot be read, so that a comparison with a
// non-empty sheet fails.
std::string readString(const QString& path);

// Writes the whole file, replacing what it held; false if any byte could not be written.
[[nodiscard]] bool writeBytes(const QString& path, QByteArrayView bytes);

// Every entry of the folder, hidden ones included, but the saves' lock files
// (".Mernot.dat.lock"), which stay once made: what a save must leave and nothing else.
QStringList filesIn(const QString& folder);

// "Line 01" CR LF "Line 02" CR LF ...: short lines, each different, none wrapping on the sheet,
// so that every view of the sheet is found in one place only.
QByteArray numberedLines(int count);

// A store test's two folders, fresh for each test function: one for the notes, and the state
// folder (XDG_STATE_HOME points at it while the object lives), so that what a save keeps
// outside the notes' folder stays the test's own.
struct NotesFolders {
    NotesFolders();
    ~NotesFolders();
    bool isValid() const { return notes.isValid() && state.isValid(); }
    QString notesPath() const { return notes.filePath("Mernot.dat"); }
    // The numbered copy N beside the notes, "Mernot.dat.~N~".
    QString copyPath(int number) const;

    QTemporaryDir notes;
    QTemporaryDir state;
};
