#include "store/line_splitter.h"

#include "store/byte_words.h"
#include "store/text_format.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace store {

namespace {

char* copyWithoutCr(std::string_view bytes, char* out)
{
    for (const char byte : bytes) {
        *out = byte;
        out += byte != CR;
    }
    return out;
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
        uint64_t word = words::wordAt(bytes.data() + at);
        lineBreaks += words::markedBytes(words::matchingBytes(word, LF));
        const size_t kept = words::takeOut(word, words::matchingBytes(word, CR));
        words::putWord(out, word); // ends by at + 8: out never runs ahead of at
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
