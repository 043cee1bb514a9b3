#include "store/line_splitter.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace store {

namespace {

constexpr char LF = 10;
constexpr char CR = 13;
constexpr char EndOfData = 26;

// Finds the bytes that need a decision: LF, CR and Ctrl+Z. Each kind is looked for with
// memchr, which scans many bytes at a time, and the position found is kept until the
// caller moves past it, so a chunk is read about once for each kind, however short its
// lines.
class SpecialByteFinder {
public:
    explicit SpecialByteFinder(std::string_view chunk)
        : chunk_(chunk)
    {
    }

    // The position of the first special byte at or after from, or the chunk's size.
    size_t next(size_t from)
    {
        return std::min({next(LF, from, nextLf_), next(CR, from, nextCr_),
                         next(EndOfData, from, nextEndOfData_)});
    }

private:
    static constexpr size_t Unknown = std::numeric_limits<size_t>::max();

    size_t next(char byte, size_t from, size_t& found) const
    {
        if (found == Unknown || found < from) {
            const void* hit = std::memchr(chunk_.data() + from, byte, chunk_.size() - from);
            found = hit ? size_t(static_cast<const char*>(hit) - chunk_.data()) : chunk_.size();
        }
        return found;
    }

    std::string_view chunk_;
    size_t nextLf_ = Unknown;
    size_t nextCr_ = Unknown;
    size_t nextEndOfData_ = Unknown;
};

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
    SpecialByteFinder finder(chunk);
    while (pos < chunk.size()) {
        const size_t special = finder.next(pos);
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
