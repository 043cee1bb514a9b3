#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace store {

// The one error the notes file raises. Its what() is the text the user is shown.
class NotesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The message for a failure to open or read the notes, given the errno value.
std::string readErrorMessage(int err);

// The message for a failure to create the notes file: names the file by its absolute
// path and gives the system's own text for err, without trailing full stops, spaces
// or control characters.
std::string createErrorMessage(const std::string& fileName, int err);

// The message for a load that stopped at its limit after lines whole lines of fileName.
std::string tooLargeMessage(const std::string& fileName, size_t lines);

// The message for a load that stopped after lines whole lines of fileName, before a line
// longer than the load reads.
std::string lineTooLongMessage(const std::string& fileName, size_t lines);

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

// The message for a save of fileName that did not finish, whose copy of the notes from before
// it, copyName, is gone (or is not to be trusted).
std::string copyGoneMessage(const std::string& fileName, const std::string& copyName);

// The message for a write that could not store every byte.
inline constexpr char StreamWriteError[] = "Stream write error";

} // namespace store
