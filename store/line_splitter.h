#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace store {

// Turns the bytes of a notes file, fed in chunks of any size, into its lines: appends them
// to a text in which every line ends in one LF, the form the sheet takes them in.
//
// LF ends a line, and so does CR LF; a CR followed by anything else is dropped and the
// line goes on. Byte 26 (Ctrl+Z) ends the line and the data: nothing after it is read.
// The end of the data is tested before each line, so a file that ends with a line break
// gives no extra empty line, while a last line without one is still a whole line.
class LineSplitter {
public:
    explicit LineSplitter(std::string& lines)
        : lines_(lines)
    {
    }

    // Feeds the next chunk. Returns false once byte 26 has ended the data; the caller
    // then stops reading.
    bool feed(std::string_view chunk);

    // The physical end of the file: ends a last line that had no line break.
    void finish();

    // How many lines this splitter has appended.
    size_t lineCount() const { return lineCount_; }

private:
    std::string& lines_;
    size_t lineCount_ = 0;
    bool lineStarted_ = false; // bytes were read since the last line break
    bool ended_ = false;
};

// Lines in the form LineSplitter gives them, every line ended by LF alone, as the bytes of a
// notes file: every LF as CR LF.
std::string fileBytesOf(std::string_view lines);

// Where the line after the first count lines of text begins, in text whose every line ends
// in LF; the size of text when it holds no more lines.
size_t endOfFirstLines(std::string_view text, size_t count);

// Where the last count lines of text begin, in text whose every line ends in LF; 0 when it
// holds no more lines.
size_t startOfLastLines(std::string_view text, size_t count);

} // namespace store
