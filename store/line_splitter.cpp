#include "store/line_splitter.h"

namespace store {

namespace {

constexpr char LF = 10;
constexpr char CR = 13;
constexpr char EndOfData = 26;

// Every CR goes: before LF it belongs to a line break, which this form writes as LF
// alone, and anywhere else it is a lone CR, which the rules drop. So no CR needs to wait
// for the byte after it, even when a read ends between the two. Each run between CRs is
// appended whole, and found with memchr, which scans many bytes at a time.
void appendWithoutCr(std::string& lines, std::string_view bytes)
{
    for (size_t cr; (cr = bytes.find(CR)) != std::string_view::npos; bytes.remove_prefix(cr + 1))
        lines.append(bytes.substr(0, cr));
    lines.append(bytes);
}

} // namespace

bool LineSplitter::feed(std::string_view chunk)
{
    if (ended_)
        return false;
    const size_t endOfData = chunk.find(EndOfData);
    const std::string_view data = chunk.substr(0, endOfData);
    appendWithoutCr(lines_, data);
    if (!data.empty())
        lineStarted_ = data.back() != LF; // a dropped CR, too, has started a line
    if (endOfData == std::string_view::npos)
        return true;
    finish();
    return false;
}

void LineSplitter::finish()
{
    if (!ended_ && lineStarted_)
        lines_ += LF;
    ended_ = true;
}

} // namespace store
