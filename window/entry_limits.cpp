#include "window/entry_limits.h"

#include "store/load_notes.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The last character of the sheet's text once text has replaced [start, end); 0 when that
// text is empty.
QChar lastCharacterAfter(const QTextDocument& sheet, int start, int end, const QString& text)
{
    const int length = sheet.characterCount() - 1; // without the separator every sheet ends with
    if (end < length)
        return sheet.characterAt(length - 1);
    if (!text.isEmpty())
        return text.back();
    return start > 0 ? sheet.characterAt(start - 1) : QChar();
}

} // namespace

EntryExcess excessOfEntry(const QTextCursor& cursor, const QString& text, TextAbove above)
{
    const QTextDocument& sheet = *cursor.document();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();

    const qsizetype removedBreaks =
        sheet.findBlock(end).blockNumber() - sheet.findBlock(start).blockNumber();
    const qsizetype breaks = above.breaks + sheet.blockCount() - 1 - removedBreaks +
                             text.count(QChar::ParagraphSeparator);
    const qsizetype characters =
        above.characters + sheet.characterCount() - 1 - (end - start) + text.size();
    // A break is one character of the sheet and two bytes of the file; a last line without
    // one is a line all the same.
    const qsizetype bytes = characters + breaks;
    const QChar last = lastCharacterAfter(sheet, start, end, text);
    const qsizetype lines = breaks + (last.isNull() || last == QChar::ParagraphSeparator ? 0 : 1);
    if (size_t(lines) > store::MaxLoadedLines || size_t(bytes) > store::MaxLoadedBytes)
        return EntryExcess::TooLarge;
    return EntryExcess::None;
}
