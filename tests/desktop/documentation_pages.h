#pragma once

#include <QString>
#include <QStringList>

// The two pages that describe the program, the README and the manual page, read from the
// source tree by the tests that hold them to what the program does.
namespace pages {

// The text of a file of the sources, by its path from the root; empty when it cannot be read.
QString sourceFile(const QString& name);

// The lines of a manual page section, from its .SH line to the next one, with roff's escaped
// hyphens as plain ones.
QStringList manualSection(const QString& title);

// The lines that follow .TP in a section: the tags of its list.
QStringList taggedLines(const QStringList& section);

// The manual page's words as a reader sees them: font changes and the requests that only
// lay out the page left out, roff's escapes read, every run of white space one space.
QString manualWords();

// The README's words, every run of white space (line breaks included) one space.
QString readmeWords();

} // namespace pages
