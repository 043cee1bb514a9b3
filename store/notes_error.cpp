/*
 * Words what the user is told when creating, opening, reading, saving or recovering the notes goes
 * wrong. A failed open or read gets a short text chosen by its errno value, with the path and the
 * system's own text set apart as the error's cause. The three messages for a load that stopped
 * part-way share one helper, which fits the sentence to the number of whole lines read.
 */
#include "store/notes_error.h"

#include "store/file_paths.h"

#include <cerrno>
#include <cstring>

namespace store {

std::string readErrorMessage(int err)
{
    switch (err) {
    case ENOENT:
        return "File not found";
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return "Invalid filename";
    case EMFILE:
    case ENFILE:
        return "Too many open files";
    case EACCES:
    case EPERM:
    case EISDIR: // a folder opens for reading on Linux; its first read fails with this
    case EROFS:
        return "File access denied";
    default:
        // A value with no case above is shown as its number: EIO, 5 on Linux, gives "I/O error 5".
        return "I/O error " + std::to_string(err);
    }
}

NotesError readError(const std::string& fileName, int err)
{
    return NotesError(readErrorMessage(err), absolutePathOf(fileName) + ": " + std::strerror(err));
}

namespace {

std::string trimmedSystemText(int err)
{
    std::string text = std::strerror(err);
    while (!text.empty()) {
        // Where char is signed, a byte of a UTF-8 letter would be negative without the cast and
        // count as below 32: the last byte of "é", 169, would be -87 and be cut off, leaving half
        // a letter.
        const auto last = static_cast<unsigned char>(text.back());
        if (last != '.' && last != ' ' && last >= 32)
            break;
        text.pop_back();
    }
    return text;
}

// "Only the first 3 lines of Mernot.dat were read: " and the reason; "Nothing of ..." when
// no line was read, with the reason that fits nothing.
std::string partLoadedMessage(const std::string& fileName, size_t lines, const std::string& reason,
                              const std::string& reasonForNothing)
{
    // Zero whole lines does not mean that no bytes came: a first line may have been cut before its
    // end, so this case takes a reason of its own.
    if (lines == 0)
        return "Nothing of " + fileName + " was read: " + reasonForNothing;
    if (lines == 1)
        return "Only the first line of " + fileName + " was read: " + reason;
    return "Only the first " + std::to_string(lines) + " lines of " + fileName +
           " were read: " + reason;
}

} // namespace

std::string createErrorMessage(const std::string& fileName, int err)
{
    return "Cannot create file \"" + absolutePathOf(fileName) + "\". " + trimmedSystemText(err);
}

// The text ends without a full stop, as NotesFile::load appends a further sentence to it,
// beginning with ". ".
std::string tooLargeMessage(const std::string& fileName, size_t lines)
{
    return partLoadedMessage(fileName, lines, "the file is too large for Mernot",
                             "its first line is too long for Mernot");
}

std::string stalledMessage(const std::string& fileName, size_t lines, int seconds)
{
    // The load passes its wait in whole seconds, so 2000 ms arrives as 2. A wait below 1000 ms
    // would be divided down to 0 and be told as a request to end.
    if (seconds == 0)
        return partLoadedMessage(fileName, lines, "Mernot was asked to end",
                                 "Mernot was asked to end");
    const std::string wait = std::to_string(seconds) + " seconds";
    return partLoadedMessage(fileName, lines, "nothing more came for " + wait,
                             "nothing came for " + wait);
}

std::string tooSlowMessage(const std::string& fileName, size_t lines, int seconds)
{
    const std::string wait = ": not whole after " + std::to_string(seconds) + " seconds";
    return partLoadedMessage(fileName, lines, "the rest came too slowly" + wait,
                             "it came too slowly" + wait);
}

std::string unfinishedSaveMessage(const std::string& fileName, const std::string& copy)
{
    return "The last save of " + fileName +
           " did not finish, so its text may be part old, part new. The notes as they were "
           "before that save are kept in " +
           copy;
}

std::string copyGoneMessage(const std::string& fileName, const std::string& copyName)
{
    return "The last save of " + fileName +
           " did not finish, so its text may be part old, part new. The copy of the notes "
           "from before that save" +
           (copyName.empty() ? std::string() : ", " + copyName + ",") + " is gone";
}

std::string restoredFromJournalMessage(const std::string& journal)
{
    return "Mernot did not end properly last time. The notes are shown as they were then; press "
           "minus to keep them. Until then they are kept in " +
           journal;
}

// Where no copy could be written, recoverJournals passes the journal's own path as copy.
std::string changedSinceJournalMessage(const std::string& fileName, const std::string& copy)
{
    return "Mernot did not end properly last time, and " + fileName +
           " was changed since, so it is shown as it is now. The notes as they were then are "
           "kept in " +
           copy;
}

} // namespace store
