#include "store/file_paths.h"

#include "store/notes_error.h"
#include "store/posix_file.h"

#include <cerrno>

namespace store {

std::string directoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string_view baseNameOf(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string absolutePathOf(const std::string& path)
{
    std::string folder;
    if (path.starts_with('/') || !posix::workingFolder(folder))
        return path;
    std::string_view relative = path;
    while (relative.starts_with("./"))
        relative.remove_prefix(2);
    if (relative == ".")
        return folder;
    return (folder == "/" ? "" : folder).append("/").append(relative);
}

namespace {

// Whether the kernel would follow the symbolic link at path, described by link: not when
// it lies in a sticky folder that anyone may write (/tmp), is owned by someone other than
// this user and the folder's owner, and the kernel protects such links.
bool mayFollow(const std::string& path, const struct stat& link)
{
    if (link.st_uid == posix::effectiveUser())
        return true;
    struct stat folder;
    if (!posix::statOf(directoryOf(path), folder))
        return false;
    constexpr mode_t Shared = S_ISVTX | S_IWOTH;
    if ((folder.st_mode & Shared) != Shared || folder.st_uid == link.st_uid)
        return true;
    return !posix::protectsSymlinks();
}

} // namespace

std::string followLinks(const std::string& fileName)
{
    std::string path = fileName;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        std::string link;
        if (!posix::linkStatOf(path, info) || !S_ISLNK(info.st_mode) ||
            !posix::readLink(path, link))
            return path;
        if (!mayFollow(path, info))
            throw readError(path, EACCES);
        path = link.starts_with('/') ? link : directoryOf(path) + "/" + link;
    }
    return path; // a loop of links: the caller's next system call reports it
}

} // namespace store
