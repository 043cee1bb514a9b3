#include "store/notes_error.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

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
        return "I/O error " + std::to_string(err);
    }
}

static std::string absolutePathOf(const std::string& fileName)
{
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(fileName, ec);
    return ec ? fileName : absolute.string(); // a deleted working folder has no absolute path
}

static std::string trimmedSystemText(int err)
{
    std::string text = std::strerror(err);
    while (!text.empty()) {
        const auto last = static_cast<unsigned char>(text.back());
        if (last != '.' && last != ' ' && last >= 32)
            break;
        text.pop_back();
    }
    return text;
}

std::string createErrorMessage(const std::string& fileName, int err)
{
    return "Cannot create file \"" + absolutePathOf(fileName) + "\". " + trimmedSystemText(err);
}

std::string tooLargeMessage(const std::string& fileName, size_t lines)
{
    const std::string reason = ": the file is too large for Mernot";
    if (lines == 1)
        return "Only the first line of " + fileName + " was read" + reason;
    return "Only the first " + std::to_string(lines) + " lines of " + fileName + " were read" +
           reason;
}

std::string lineTooLongMessage(const std::string& fileName, size_t lines)
{
    if (lines == 0)
        return "Nothing of " + fileName + " was read: its first line is too long for Mernot";
    if (lines == 1)
        return "Only the first line of " + fileName +
               " was read: its second line is too long for Mernot";
    return "Only the first " + std::to_string(lines) + " lines of " + fileName +
           " were read: line " + std::to_string(lines + 1) + " is too long for Mernot";
}

} // namespace store
