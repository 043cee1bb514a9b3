#include "window/entry_limits.h"

#include "store/load_notes.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

// The lines of a text whose line breaks are paragraph separators.
struct TextLines {
    qsizetype breaks = 0;
    qsizetype first = 0;   // the length of the first line
    qsizetype last = 0;    // and of the last, the same when there is one line
    qsizetype longest = 0; // the longest of them all
};

TextLines linesOf(const QString& text)
{
    TextLines lines;
    qsizetype start = 0;
    for (;;) {
        const qsizetype lineBreak = text.indexOf(QChar::ParagraphSeparator, start);
        const qsizetype length = (lineBreak < 0 ? text.size() : lineBreak) - start;
        if (lines.breaks == 0)
            lines.first = length;
        lines.longest = std::max(lines.longest, length);
        if (lineBreak < 0) {
            lines.last = length;
            return lines;
        }
        ++lines.breaks;
        start = lineBreak + 1;
    }
}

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

// The longest line that text makes with what stays of the lines around [start, end).
qsizetype longestLineMade(const QTextDocument& sheet, int start, int end, const TextLines& lines)
{
    const QTextBlock first = sheet.findBlock(start);
    const QTextBlock last = sheet.findBlock(end);
    const qsizetype before = start - first.position();
    const qsizetype after = last.position() + last.length() - 1 - end;
    if (lines.breaks == 0)
        return before + lines.first + after;
    return std::max({before + lines.first, lines.longest, lines.last + after});
}

} // namespace

EntryExcess excessOfEntry(const QTextCursor& cursor, const QString& text)
{
    const QTextDocument& sheet = *cursor.document();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const TextLines entered = linesOf(text);

    const qsizetype removedBreaks =
        sheet.findBlock(end).blockNumber() - sheet.findBlock(start).blockNumber();
    const qsizetype breaks = sheet.blockCount() - 1 - removedBreaks + entered.breaks;
    const qsizetype characters = sheet.characterCount() - 1 - (end - start) + text.size();
    // A break is one character of the sheet and two bytes of the file; a last line without
    // one is a line all the same.
    const qsizetype bytes = characters + breaks;
    const QChar last = lastCharacterAfter(sheet, start, end, text);
    const qsizetype lines = breaks + (last.isNull() || last == QChar::ParagraphSeparator ? 0 : 1);
    if (size_t(lines) > store::MaxLoadedLines || size_t(bytes) > store::MaxLoadedBytes)
        return EntryExcess::TooLarge;
    if (size_t(longestLineMade(sheet, start, end, entered)) > store::MaxLoadedLineBytes)
        return EntryExcess::LineTooLong;
    return EntryExcess::None;
}
