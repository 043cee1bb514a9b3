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

// The message for a write that could not store every byte.
inline constexpr char StreamWriteError[] = "Stream write error";

} // namespace store
