// Fuzzes the notes loader's line splitter, which holds all of the loader's rules. For any
// bytes of a notes file, fed in reads of random sizes:
// - splitting ends, without a crash, and gives the lines that the rules applied byte by
//   byte give (referenceLines below), and their count, wherever the reads cut the bytes;
// - the sheet those lines make, each followed by CR LF, has no lone CR, no LF without CR
//   and no byte 26, which is what a save writes; and it loads back as the same lines.
// It runs in memory: the file reading around the splitter is one loop, tested on its own.

#include "store/line_splitter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

constexpr char LF = 10;
constexpr char CR = 13;
constexpr char EndOfData = 26;

void require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "line splitter fuzzer: %s\n", what);
        std::abort();
    }
}

// The line rules, one byte at a time: LF or CR LF ends a line, another CR is dropped,
// byte 26 ends the line and the data, and the end of the data is tested before each line.
Lines referenceLines(std::string_view bytes)
{
    Lines lines;
    size_t at = 0;
    while (at < bytes.size() && bytes[at] != EndOfData) {
        std::string line;
        while (at < bytes.size() && bytes[at] != EndOfData) {
            const char byte = bytes[at++];
            if (byte == LF)
                break;
            if (byte == CR && at < bytes.size() && bytes[at] == LF) {
                ++at;
                break;
            }
            if (byte != CR)
                line += byte;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// The lines of text in which every line ends in LF, as the splitter gives them; the count
// the splitter kept must be theirs.
Lines linesOf(std::string_view text, const store::LineSplitter& splitter)
{
    Lines lines;
    for (size_t lf; (lf = text.find(LF)) != std::string_view::npos; text.remove_prefix(lf + 1))
        lines.emplace_back(text.substr(0, lf));
    require(text.empty(), "the last line has no LF");
    require(splitter.lineCount() == lines.size(), "the splitter counted other lines");
    return lines;
}

// Feeds the bytes to a LineSplitter the way the loader does, in reads of 0 to 512 bytes,
// mostly tiny ones so that CR LF pairs get cut. The sizes follow from the bytes, so that a
// failing input replays.
Lines splitInReads(std::string_view bytes)
{
    uint64_t state = 14695981039346656037u; // FNV-1a of the bytes seeds the sizes
    for (const char byte : bytes)
        state = (state ^ static_cast<unsigned char>(byte)) * 1099511628211u;
    std::string text;
    store::LineSplitter splitter(text);
    while (!bytes.empty()) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        const uint64_t random = state >> 33;
        const size_t size = std::min(bytes.size(), size_t(random % (random & 3 ? 5 : 513)));
        if (!splitter.feed(bytes.substr(0, size)))
            return linesOf(text, splitter);
        bytes.remove_prefix(size);
    }
    splitter.finish();
    return linesOf(text, splitter);
}

std::string sheetOf(const Lines& lines)
{
    std::string sheet;
    for (const std::string& line : lines) {
        sheet += line;
        sheet += "\r\n";
    }
    return sheet;
}

// What a save writes: CR only before LF, LF only after CR, and no byte 26.
bool hasSavedForm(std::string_view sheet)
{
    for (size_t at = 0; at < sheet.size(); ++at) {
        const char byte = sheet[at];
        const bool loneCr = byte == CR && (at + 1 == sheet.size() || sheet[at + 1] != LF);
        const bool bareLf = byte == LF && (at == 0 || sheet[at - 1] != CR);
        if (byte == EndOfData || loneCr || bareLf)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Lines lines = splitInReads(bytes);
    require(lines == referenceLines(bytes), "the lines break the line rules");
    const std::string sheet = sheetOf(lines);
    require(hasSavedForm(sheet), "the sheet has a lone CR, an LF without CR or a byte 26");
    require(splitInReads(sheet) == lines, "the saved sheet loads as other lines");
    return 0;
}
