/*
 * Turns entered text into what the sheet holds, and the sheet's text into the bytes of the notes
 * file. filterEntry leaves the paragraph separator as the only line break, which encodeSheetText
 * relies on: that is the one character it writes as CR LF.
 */
#include "window/entry_filter.h"

#include "store/code_page.h"
#include "store/text_format.h"

namespace {

bool isLineBreak(QChar unit)
{
    return unit == u'\n' || unit == QChar::LineSeparator || unit == QChar::ParagraphSeparator;
}

} // namespace

QString filterEntry(const QString& text, const store::CodePage& codePage)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        // The bound is tested before the next unit is read. "a\r\nb" gives one break, while the
        // lone CR of "a\rb" ends as "a?b".
        const bool crLf = unit == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
        if (crLf || isLineBreak(unit)) {
            result += QChar::ParagraphSeparator;
            i += crLf ? 1 : 0;
        } else if (unit != u'\r' && unit != char16_t(store::EndOfData) &&
                   codePage.canEncode(unit.unicode())) {
            result += unit;
        } else {
            result += u'?'; // one for a whole character, also when it takes two units
            if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
        }
    }
    return result;
}

std::string encodeSheetText(const QString& rawText, const store::CodePage& codePage)
{
    std::string bytes;
    bytes.reserve(size_t(rawText.size()) + size_t(rawText.count(QChar::ParagraphSeparator)));
    for (const QChar character : rawText) {
        if (character == QChar::ParagraphSeparator)
            bytes += "\r\n";
        else
            bytes += codePage.fromUnicode(character.unicode());
    }
    return bytes;
}
