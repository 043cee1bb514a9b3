#pragma once

#include <QString>
#include <QStringList>

#include <string>

// What the fault tests alone look at in a folder: the temporaries of saves, a full disk, what
// a file is beyond its bytes. Reading and writing files is the kit's (tests/support/store).
namespace fault {

// Every entry of the folder but ".", ".." and the saves' lock file ".Mernot.dat.lock",
// which stays once made; sorted by name.
QStringList entriesIn(const QString& folder);

// The temporary files that saves of Mernot.dat leave in the folder.
QStringList temporariesIn(const QString& folder);

// The pid in a temporary file's name ".Mernot.dat.tmp-<pid>-<n>"; 0 if it has none.
qint64 pidOfTemporary(const QString& name);

// Fills the file system of folder with a file named "fill" until only freeBytes are left
// (rounded to the file system's blocks); with 0, until a write fails for want of space.
bool fillUpTo(const QString& folder, qint64 freeBytes);

// Where two texts first differ, for failure messages about sheets too long to print.
QString describeDifference(const std::string& actual, const std::string& expected);

// The output of a command that reads or sets what a file is (getfacl, setcap, a program run
// as a test user), or "<failed>" when it does not run to a good end.
QString outputOf(const QString& program, const QStringList& arguments);

} // namespace fault
