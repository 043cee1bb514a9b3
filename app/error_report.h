#pragma once

#include <QString>

#include <exception>
#include <string>

// What an error says to the user: its own message, and for running out of memory the
// words the user can act on instead of the library's type name.
std::string errorMessage(const std::exception& error);

// The text of an error's message box: the message, with a full stop appended when it is
// not empty and its last character comes after "." in character order (so nothing is
// added after ".", a space, "!", ")", "," or "-").
QString reportText(const QString& message);

// The application's title, from the executable's file name: without its folder, cut at
// the first ".", the first character kept as it is and the rest in lower case
// ("NOTES.EXE" gives "Notes", "mernot" stays "mernot").
QString applicationTitle(const QString& executablePath);
