#include "store/follow_links.h"

#include "store/file_paths.h"
#include "store/notes_error.h"
#include "store/posix_file.h"
#include "store/posix_names.h"

#include <cerrno>

namespace store {

namespace {

// Whether a save may follow the symbolic link at path, described by link: not when someone
// other than this user and the folder's owner made it in a folder that others may write
// (its group or anyone, sticky or not). The kernel refuses such links in sticky
// world-writable folders (fs.protected_symlinks); in any folder others can write, whoever
// may write there could point the link at a file of the saver's, for the save to write
// the notes into it, or to copy it where the group may read it.
bool mayFollow(const std::string& path, const struct stat& link)
{
    if (link.st_uid == posix::effectiveUser())
        return true;
    struct stat folder;
    if (!posix::statOf(directoryOf(path), folder))
        return false;
    return folder.st_uid == link.st_uid || (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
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
