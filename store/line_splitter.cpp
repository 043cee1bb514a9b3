#include "store/line_splitter.h"

#include <array>

namespace store {

namespace {

constexpr char LF = 10;
constexpr char CR = 13;
constexpr char EndOfData = 26;

// One table lookup per byte finds the next byte that needs a decision.
constexpr std::array<bool, 256> SpecialBytes = [] {
    std::array<bool, 256> table{};
    table[LF] = table[CR] = table[EndOfData] = true;
    return table;
}();

size_t findSpecial(std::string_view text, size_t from)
{
    for (size_t i = from; i < text.size(); ++i) {
        if (SpecialBytes[static_cast<unsigned char>(text[i])])
            return i;
    }
    return text.size();
}

} // namespace

void LineSplitter::emitLine(std::string_view tail)
{
    if (pending_.empty()) {
        sink_(tail);
    } else {
        pending_.append(tail);
        sink_(pending_);
        pending_.clear();
    }
    lineStarted_ = false;
}

bool LineSplitter::feed(std::string_view chunk)
{
    if (ended_)
        return false;
    size_t start = 0; // first byte of the line's part in this chunk not yet kept
    size_t pos = 0;
    if (crPending_ && !chunk.empty()) {
        crPending_ = false;
        if (chunk[0] == LF) {
            emitLine({});
            start = pos = 1;
        }
    }
    while (pos < chunk.size()) {
        const size_t special = findSpecial(chunk, pos);
        if (special > pos)
            lineStarted_ = true;
        if (special == chunk.size())
            break;
        const char byte = chunk[special];
        if (byte == LF) {
            emitLine(chunk.substr(start, special - start));
            start = pos = special + 1;
        } else if (byte == EndOfData) {
            if (lineStarted_)
                emitLine(chunk.substr(start, special - start));
            ended_ = true;
            return false;
        } else if (special + 1 == chunk.size()) { // CR at the chunk's end: wait for the next byte
            pending_.append(chunk.substr(start, special - start));
            lineStarted_ = crPending_ = true;
            return true;
        } else if (chunk[special + 1] == LF) {
            emitLine(chunk.substr(start, special - start));
            start = pos = special + 2;
        } else { // a lone CR is dropped and the line goes on
            pending_.append(chunk.substr(start, special - start));
            lineStarted_ = true;
            start = pos = special + 1;
        }
    }
    pending_.append(chunk.substr(start));
    return true;
}

void LineSplitter::finish()
{
    if (!ended_ && lineStarted_)
        emitLine({});
    ended_ = true;
}

} // namespace store
