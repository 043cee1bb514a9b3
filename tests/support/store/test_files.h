#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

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
