#include "store/load_notes.h"

#include "store/line_splitter.h"
#include "store/notes_error.h"
#include "store/posix_file.h"
#include "store/text_format.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>

namespace store {

namespace {

constexpr size_t ChunkSize = 256 * 1024;

// Bytes after a byte 26 that are more than further bytes 26 (which old programs wrote to
// fill a file's last block) are text the lines do not hold.
bool holdsText(std::string_view bytesAfterEnd)
{
    return bytesAfterEnd.find_first_not_of(EndOfData) != std::string_view::npos;
}

// Reads the lines of one open file into a text, stopping at its end, a byte 26, a limit,
// a stall or a request to end.
class LineReader {
public:
    LineReader(const std::string& fileName, const struct stat& info, std::string& lines,
               LoadReport& report)
        : fileName_(fileName)
        , isRegular_(S_ISREG(info.st_mode))
        , lines_(lines)
        , start_(lines.size())
        , splitter_(lines)
        , report_(report)
    {
        // Room for a regular file's lines at once: growing the text step by step would copy
        // it several times over, and hold it twice while it moves. The lines take no more
        // than the bytes, as the load only drops bytes, but for the LF that ends a last line.
        if (isRegular_) {
            lines.reserve(lines.size() + std::min(size_t(info.st_size), MaxLoadedBytes) + 1);
            // Filling megabytes of fresh memory a 4 KiB page at a time costs a fault for each
            // page, and on a virtual machine a walk through two page tables for each TLB
            // miss: filling 20 MB took 57 ms that way, and about 7 ms in 2 MiB pages.
            posix::adviseHugePages(lines.data() + lines.size(), lines.capacity() - lines.size());
        }
    }

    void read(int file)
    {
        const auto chunk = std::make_unique_for_overwrite<char[]>(ChunkSize);
        const posix::ReadEnd end =
            posix::readChunks(file, chunk.get(), ChunkSize, MaxLoadWaitMsecs, MaxLoadTotalWaitMsecs,
                              [this](std::string_view bytes) { return take(bytes); });
        switch (end) {
        case posix::ReadEnd::EndOfFile:
            splitter_.finish();
            enforceLineLimits();
            return;
        case posix::ReadEnd::Stopped:
            return;
        case posix::ReadEnd::Failed:
            throw readError(fileName_, errno);
        case posix::ReadEnd::Stalled:
            throw NotesError(
                stalledMessage(fileName_, splitter_.lineCount(), MaxLoadWaitMsecs / 1000));
        case posix::ReadEnd::TooSlow:
            throw NotesError(
                tooSlowMessage(fileName_, splitter_.lineCount(), MaxLoadTotalWaitMsecs / 1000));
        case posix::ReadEnd::EndRequested:
            throw NotesError(stalledMessage(fileName_, splitter_.lineCount(), 0));
        }
    }

private:
    // Takes the next chunk; false once nothing more needs reading.
    bool take(std::string_view bytes)
    {
        if (ended_)
            return !lookPastEnd(bytes);
        const size_t allowed = std::min(bytes.size(), bytesLeft_);
        bytesLeft_ -= allowed;
        const bool more = splitter_.feed(bytes.substr(0, allowed));
        enforceLineLimits();
        if (!more) {
            ended_ = true;
            return isRegular_ && !lookPastEnd(bytes.substr(bytes.find(EndOfData) + 1));
        }
        if (allowed < bytes.size()) { // LoadNotes leaves out the line this cuts
            report_.cutAtLimit = true;
            throw NotesError(tooLargeMessage(fileName_, splitter_.lineCount()));
        }
        return true;
    }

    // Whether the bytes after the end hold text; told to the report.
    bool lookPastEnd(std::string_view bytes)
    {
        report_.textAfterEnd = isRegular_ && holdsText(bytes);
        return report_.textAfterEnd;
    }

    // Stops a load that passed MaxLoadedLines lines: cuts the lines after the last one
    // allowed and throws.
    void enforceLineLimits()
    {
        if (splitter_.lineCount() <= MaxLoadedLines)
            return;
        const std::string_view added = std::string_view(lines_).substr(start_);
        lines_.resize(start_ + endOfFirstLines(added, MaxLoadedLines));
        report_.cutAtLimit = true;
        throw NotesError(tooLargeMessage(fileName_, MaxLoadedLines));
    }

    const std::string& fileName_;
    const bool isRegular_;
    std::string& lines_;
    const size_t start_;
    LineSplitter splitter_;
    LoadReport& report_;
    size_t bytesLeft_ = MaxLoadedBytes;
    bool ended_ = false; // a byte 26 ended the data
};

} // namespace

void LoadNotes(const std::string& fileName, std::string& lines, LoadReport* report)
{
    LoadReport unasked;
    LoadReport& found = report ? *report : unasked;
    found = LoadReport();
    const posix::UniqueFd file = posix::openWithoutWaiting(fileName, O_RDONLY);
    struct stat info;
    if (!file || !posix::statOf(file.get(), info))
        throw readError(fileName, errno);
    found.stamp = FileStamp(info);

    const size_t start = lines.size();
    try {
        LineReader(fileName, info, lines, found).read(file.get());
    } catch (...) {
        // Only whole lines are kept: the line that a failed read or a limit cut is left out.
        lines.resize(std::max(start, lines.rfind(LF) + 1));
        throw;
    }
}

} // namespace store
