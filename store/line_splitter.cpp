#include "store/line_splitter.h"

#include "store/text_format.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace store {

namespace {

constexpr uint64_t EveryByte = 0x0101010101010101;
constexpr uint64_t LowBits = 0x7f7f7f7f7f7f7f7f;

// The bytes of word equal to byte, each marked by its highest bit. Exact: unlike the
// usual test for a zero byte, no carry marks the byte above a match.
uint64_t matchingBytes(uint64_t word, char byte)
{
    const uint64_t difference = word ^ (EveryByte * static_cast<unsigned char>(byte));
    return ~(((difference & LowBits) + LowBits) | difference | LowBits);
}

// How many bytes the marks of matchingBytes mark: their sum gathers in the top byte.
size_t markedBytes(uint64_t marks)
{
    return size_t(((marks >> 7) * EveryByte) >> 56);
}

char* copyWithoutCr(std::string_view bytes, char* out)
{
    for (const char byte : bytes) {
        *out = byte;
        out += byte != CR;
    }
    return out;
}

// The eight bytes at bytes as one word, the first lowest on every machine, and back.
uint64_t wordAt(const char* bytes)
{
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

void putWord(char* bytes, uint64_t word)
{
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    std::memcpy(bytes, &word, sizeof word);
}

// Appends bytes without any CR and returns how many LFs it appended. Every CR goes: before
// LF it belongs to a line break, which this form writes as LF alone, and anywhere else it
// is a lone CR, which the rules drop. So no CR needs to wait for the byte after it, even
// when a read ends between the two. Eight bytes are taken at a step, and a CR is taken out
// of its word in place, the bytes above it moved down, with no branch on whether the word
// holds one: in notes of short lines about one word in five holds the CR of a line break,
// too often and too irregularly for a branch to be guessed (copying those words byte by byte
// made a load of 20 MB about 3 ms slower). Only a word with a second CR takes another step.
size_t appendWithoutCr(std::string& lines, std::string_view bytes)
{
    const size_t start = lines.size();
    lines.resize(start + bytes.size()); // the most the bytes can give; cut back below
    char* out = lines.data() + start;
    size_t lineBreaks = 0;
    size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        uint64_t word = wordAt(bytes.data() + at);
        lineBreaks += markedBytes(matchingBytes(word, LF));
        uint64_t crs = matchingBytes(word, CR);
        size_t kept = 8;
        do {
            // Every bit below the lowest CR; every bit when there is none, which keeps the
            // word whole.
            const uint64_t below = ((crs & (0 - crs)) >> 7) - 1;
            word = (word & below) | ((word >> 8) & ~below);
            kept -= crs != 0;
            crs = (crs >> 8) & ~below;
        } while (crs != 0);
        putWord(out, word); // ends by at + 8: out never runs ahead of at
        out += kept;
    }
    const std::string_view tail = bytes.substr(at);
    lineBreaks += size_t(std::count(tail.begin(), tail.end(), LF));
    out = copyWithoutCr(tail, out);
    lines.resize(size_t(out - lines.data()));
    return lineBreaks;
}

} // namespace

bool LineSplitter::feed(std::string_view chunk)
{
    if (ended_)
        return false;
    const size_t endOfData = chunk.find(EndOfData);
    const std::string_view data = chunk.substr(0, endOfData);
    lineCount_ += appendWithoutCr(lines_, data);
    if (!data.empty())
        lineStarted_ = data.back() != LF; // a dropped CR, too, has started a line
    if (endOfData == std::string_view::npos)
        return true;
    finish();
    return false;
}

void LineSplitter::finish()
{
    if (!ended_ && lineStarted_) {
        lines_ += LF;
        ++lineCount_;
    }
    ended_ = true;
}

std::string fileBytesOf(std::string_view lines)
{
    std::string bytes;
    bytes.reserve(lines.size() + size_t(std::count(lines.begin(), lines.end(), LF)));
    for (const char byte : lines) {
        if (byte == LF)
            bytes += CR;
        bytes += byte;
    }
    return bytes;
}

size_t endOfFirstLines(std::string_view text, size_t count)
{
    size_t end = 0;
    for (; count > 0 && end < text.size(); --count) {
        const size_t lineBreak = text.find(LF, end);
        end = lineBreak == std::string_view::npos ? text.size() : lineBreak + 1;
    }
    return end;
}

size_t startOfLastLines(std::string_view text, size_t count)
{
    size_t start = text.size();
    for (; count > 0 && start > 0; --count) {
        const size_t lineBreak = start >= 2 ? text.rfind(LF, start - 2) : std::string_view::npos;
        start = lineBreak == std::string_view::npos ? 0 : lineBreak + 1;
    }
    return start;
}

} // namespace store
