#include "tests/fault/sheet_text.h"

#include <array>
#include <cstdio>

namespace fault {

namespace {

// The bytes a line can hold: every value but the line breaks and the end-of-data mark.
constexpr auto LineBytes = [] {
    std::array<char, 253> bytes{};
    size_t count = 0;
    for (int value = 0; value < 256; ++value) {
        if (value != '\n' && value != '\r' && value != 26)
            bytes[count++] = static_cast<char>(value);
    }
    return bytes;
}();

void appendLine(std::string& text, char label, size_t number)
{
    char head[32];
    const int length = std::snprintf(head, sizeof head, "%c %08zu ", label, number);
    text.append(head, static_cast<size_t>(length));
    // Lines of many lengths, the empty filler included.
    text.append(makeLine(number * 37 % 120, number));
    text.append("\r\n");
}

} // namespace

std::string makeLine(size_t length, size_t seed)
{
    std::string line(length, '\0');
    for (size_t i = 0; i < length; ++i)
        line[i] = LineBytes[(seed + i) % LineBytes.size()];
    return line;
}

std::string makeSheet(char label, size_t size)
{
    std::string text;
    text.reserve(size + 256);
    for (size_t number = 0; text.size() < size; ++number)
        appendLine(text, label, number);
    // Cut to size and end with a whole CR LF; a cut between CR and LF would leave a lone
    // CR, which a load drops, so the sheet would not survive a round trip.
    text.resize(size - 2);
    if (!text.empty() && text.back() == '\r')
        text.back() = label;
    text.append("\r\n");
    return text;
}

} // namespace fault
