#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>

namespace store {

// The one error the notes file raises. Its what() is the text the user is shown.
class NotesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    NotesError(const std::string& message, std::string cause)
        : std::runtime_error(message)
        , cause_(std::move(cause))
    {
    }

    // The file and the system's own words for what went wrong, for standard error, where
    // the message the user is shown names neither ("/home/ann/Mernot.dat: Is a directory"
    // for "File access denied"); empty when the message says all there is.
    const std::string& cause() const { return cause_; }

private:
    std::string cause_;
};

// The message for a failure to open or read the notes, given the errno value.
std::string readErrorMessage(int err);

// The error for a failure to open or read fileName: readErrorMessage's text, and as its
// cause the file's absolute path and the system's text for err.
NotesError readError(const std::string& fileName, int err);

// The message for a failure to create the notes file: names the file by its absolute
// path and gives the system's own text for err, without trailing full stops, spaces
// or control characters.
std::string createErrorMessage(const std::string& fileName, int err);

// The message for a load that stopped at its limit after lines whole lines of fileName.
std::string tooLargeMessage(const std::string& fileName, size_t lines);

// The message for a load that stopped after lines whole lines of fileName because nothing
// more came for seconds (a FIFO whose writer sends nothing), or because the program was
// asked to end while it waited (seconds 0).
std::string stalledMessage(const std::string& fileName, size_t lines, int seconds);

// The message for a load that stopped after lines whole lines of fileName because what came
// came too slowly: the rest had not come after seconds of waiting in all.
std::string tooSlowMessage(const std::string& fileName, size_t lines, int seconds);

// The message for a save of fileName that did not finish: its text may be part old, part
// new, and the notes from before it are in copy.
std::string unfinishedSaveMessage(const std::string& fileName, const std::string& copy);

// The message for a start that shows the notes as the recovery journal at journal held
// them when Mernot last ended without a way out.
std::string restoredFromJournalMessage(const std::string& journal);

// The message for a start that found the recovery journal of a Mernot that ended without a
// way out, after fileName was changed: the notes as they were then are kept in copy.
std::string changedSinceJournalMessage(const std::string& fileName, const std::string& copy);
// The message for a save of fileName that did not finish, whose copy of the notes from before
// it, copyName, is gone (or is not to be trusted).
std::string copyGoneMessage(const std::string& fileName, const std::string& copyName);

// The message for a write that could not store every byte.
inline constexpr char StreamWriteError[] = "Stream write error";

} // namespace store
