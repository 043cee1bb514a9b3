#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace store {

// Receives each line of the notes, without its line break, in file order.
using LineSink = std::function<void(std::string_view line)>;

// Cuts the bytes of a notes file into lines, fed in chunks of any size.
//
// LF ends a line, and so does CR LF; a CR followed by anything else is dropped and the
// line goes on. Byte 26 (Ctrl+Z) ends the line and the data: nothing after it is read.
// The end of the data is tested before each line, so a file that ends with a line break
// gives no extra empty line, while a last line without one is still a whole line.
class LineSplitter {
public:
    explicit LineSplitter(LineSink sink)
        : sink_(std::move(sink))
    {
    }

    // Feeds the next chunk. Returns false once byte 26 has ended the data; the caller
    // then stops reading.
    bool feed(std::string_view chunk);

    // The physical end of the file: hands over a last line that had no line break.
    void finish();

private:
    void emitLine(std::string_view tail);

    LineSink sink_;
    std::string pending_; // the started line, when it spans chunks
    bool lineStarted_ = false;
    bool crPending_ = false;
    bool ended_ = false;
};

} // namespace store
