// Fuzzes what the sheet keeps of entered text against what the notes file brings back. For
// any Unicode text typed, composed, pasted or dropped, in any of the code pages:
// - the entry filter ends without a crash, and filtering its result again changes nothing;
// - the bytes a save writes of the filtered text have no lone CR, no LF without CR and no
//   byte 26;
// - loading those bytes gives the sheet the filtered text again, but for the line break a
//   load puts after a last line that had none.
// It runs without a window: the entry filter, the save's conversion of the sheet's text and
// the loader's line splitter with the code page are all the sheet adds to the text.
//
// Input: the first byte chooses the code page (its low bits) and how the rest is read: as
// UTF-16LE when its high bit is set, so that lone surrogates come in too, else as UTF-8.

#include "store/line_splitter.h"
#include "window/code_page.h"
#include "window/sheet_format.h"

#include <QString>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr std::array CodePageNumbers{874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};

void require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "entry round trip fuzzer: %s\n", what);
        std::abort();
    }
}

// Built once each: a code page's tables come from the C library's converters.
const CodePage& codePage(size_t index)
{
    static std::array<std::unique_ptr<CodePage>, CodePageNumbers.size()> pages;
    if (!pages[index])
        pages[index] = std::make_unique<CodePage>(CodePageNumbers[index]);
    return *pages[index];
}

QString textOf(std::string_view bytes, bool utf16)
{
    if (!utf16)
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    QString text(qsizetype(bytes.size() / 2), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto low = static_cast<unsigned char>(bytes[size_t(2 * i)]);
        const auto high = static_cast<unsigned char>(bytes[size_t(2 * i + 1)]);
        text[i] = QChar(char16_t(low | high << 8));
    }
    return text;
}

// What the sheet holds after a load of bytes: each line, decoded, and its line break.
QString loadedSheet(std::string_view bytes, const CodePage& page)
{
    std::string lines;
    store::LineSplitter splitter(lines);
    splitter.feed(bytes);
    splitter.finish();
    QString sheet;
    for (const char byte : lines) {
        sheet += byte == '\n' ? QChar(QChar::ParagraphSeparator)
                              : QChar(page.toUnicode(static_cast<unsigned char>(byte)));
    }
    return sheet;
}

// What a save writes: CR only before LF, LF only after CR, and no byte 26.
bool hasSavedForm(std::string_view bytes)
{
    for (size_t at = 0; at < bytes.size(); ++at) {
        const char byte = bytes[at];
        const bool loneCr = byte == '\r' && (at + 1 == bytes.size() || bytes[at + 1] != '\n');
        const bool bareLf = byte == '\n' && (at == 0 || bytes[at - 1] != '\r');
        if (byte == 26 || loneCr || bareLf)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const CodePage& page = codePage(data[0] % CodePageNumbers.size());
    const QString text =
        textOf(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), data[0] & 0x80);

    const QString entered = filterEntry(text, page);
    require(filterEntry(entered, page) == entered, "filtering the filtered text changes it");
    const std::string bytes = encodeSheetText(entered, page);
    require(hasSavedForm(bytes), "the saved bytes have a lone CR, an LF without CR or a byte 26");
    QString expected = entered;
    if (!expected.isEmpty() && !expected.endsWith(QChar::ParagraphSeparator))
        expected += QChar::ParagraphSeparator;
    require(loadedSheet(bytes, page) == expected, "the saved text loads as other text");
    return 0;
}
