#pragma once

#include <QString>

class QTextCursor;

// What a text entered into the sheet would do to the notes as the next load reads them.
enum class EntryExcess {
    None,     // the load reads the sheet whole
    TooLarge, // more lines or more bytes than a load reads
};

// Lines of a load that are not in the sheet yet, all before its text: their characters, each
// line break one, and their line breaks.
struct TextAbove {
    qsizetype characters = 0;
    qsizetype breaks = 0;
};

// Measures the notes that entering text in place of the selection of cursor would leave, the
// sheet's text after above, as the notes file holds them: every line break as CR LF, every
// other character as one byte. text is entered text as filterEntry makes it, its line breaks
// paragraph separators.
EntryExcess excessOfEntry(const QTextCursor& cursor, const QString& text, TextAbove above = {});
