/*
 * Converts the notes between loaded lines (bytes with LF alone), the sheet's text (paragraph
 * separators) and the bytes of the file (CR LF). encodeSheetText and encodeLoadedLinesAsFile reach
 * the file's form from either side, and filterEntry brings entered text into the sheet's form. The
 * same code page has to be passed throughout, or a byte would come back as another one.
 */
#include "window/sheet_format.h"

#include "store/text_format.h"
#include "window/code_page.h"

#include <algorithm>

namespace {

// The text format's bytes as characters of the sheet: ASCII, the same in every code page.
constexpr QChar LineFeed{char16_t(store::LF)};
constexpr QChar CarriageReturn{char16_t(store::CR)};
constexpr QChar EndOfDataMark{char16_t(store::EndOfData)};

bool isLineBreak(QChar unit)
{
    return unit == LineFeed || unit == QChar::LineSeparator || unit == QChar::ParagraphSeparator;
}

} // namespace

// Gives one character for each byte. LF stays a line feed here, while the encoders of the sheet's
// text look for paragraph separators.
QString decodeLoadedLines(std::string_view lines, const CodePage& codePage)
{
    QString text(qsizetype(lines.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : lines)
        *out++ = QChar(codePage.toUnicode(static_cast<unsigned char>(byte)));
    return text;
}

std::string encodeLoadedLines(QStringView rawText, const CodePage& codePage)
{
    // A break is one byte in this form, so the result is exactly as long as rawText.
    std::string encoded(size_t(rawText.size()), '\0');
    char* out = encoded.data();
    for (const QChar character : rawText)
        *out++ = character == QChar::ParagraphSeparator ? store::LF
                                                        : codePage.fromUnicode(character.unicode());
    return encoded;
}

std::string encodeSheetText(const QString& rawText, const CodePage& codePage)
{
    std::string bytes;
    bytes.reserve(size_t(rawText.size()) + size_t(rawText.count(QChar::ParagraphSeparator)));
    for (const QChar character : rawText) {
        if (character == QChar::ParagraphSeparator) {
            bytes += store::CR;
            bytes += store::LF;
        } else {
            bytes += codePage.fromUnicode(character.unicode());
        }
    }
    return bytes;
}

std::string encodeLoadedLinesAsFile(std::string_view lines, const CodePage& codePage)
{
    std::string bytes;
    bytes.reserve(lines.size() + size_t(std::count(lines.begin(), lines.end(), store::LF)));
    for (const char byte : lines) {
        if (byte == store::LF) {
            bytes += store::CR;
            bytes += store::LF;
        } else {
            // Decoded and encoded again, so that the byte is the one encodeSheetText writes for
            // the same character.
            bytes += codePage.fromUnicode(codePage.toUnicode(static_cast<unsigned char>(byte)));
        }
    }
    return bytes;
}

QString filterEntry(const QString& text, const CodePage& codePage)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        const bool crLf = unit == CarriageReturn && i + 1 < text.size() && text[i + 1] == LineFeed;
        if (crLf || isLineBreak(unit)) {
            result += QChar::ParagraphSeparator;
            i += crLf ? 1 : 0;
        } else if (unit != CarriageReturn && unit != EndOfDataMark &&
                   codePage.canEncode(unit.unicode())) {
            // What is kept here has a byte in the code page, so encoding it later adds no '?'.
            result += unit;
        } else {
            result += u'?'; // one for a whole character, also when it takes two units
            if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
        }
    }
    return result;
}
