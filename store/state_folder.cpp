#include "store/state_folder.h"

#include "store/posix_file.h"
#include "store/posix_names.h"
#include "store/text_digest.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace store {

namespace {

std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return home;
    std::string home;
    return posix::homeOfUser(home) && home.starts_with('/') ? home : "";
}

// Makes folder and every missing folder above it, 0700.
bool makeFolders(const std::string& folder)
{
    struct stat info;
    if (posix::statOf(folder, info)) {
        if (S_ISDIR(info.st_mode))
            return true;
        errno = ENOTDIR;
        return false;
    }
    const size_t slash = folder.rfind('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(folder.substr(0, slash)))
        return false;
    return posix::makeFolder(folder, 0700) || errno == EEXIST;
}

// The path in one name: '/' as '!', and so that no two paths share a name, '!' as "%21" and
// '%' as "%25" (every '%' then starts an escape, and every '!' stands for a '/').
std::string escaped(const std::string& path)
{
    std::string name;
    name.reserve(path.size() + 8);
    for (const char c : path) {
        if (c == '/')
            name += '!';
        else if (c == '!')
            name += "%21";
        else if (c == '%')
            name += "%25";
        else
            name += c;
    }
    return name;
}

std::string hashOf(const std::string& path)
{
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx",
                  static_cast<unsigned long long>(formerDigestOf(path)));
    return hex;
}

} // namespace

namespace {

// Whether the folder at path may hold what this user keeps: every folder on the way is this
// user's or root's, and so is every symbolic link followed on it; the folder itself, where
// it exists, is this user's. Where the way ends early (folders still to be made), what there
// is of it. Otherwise someone else could read, remove or redirect what goes there.
bool isOwnWay(const std::string& folder, std::string& why)
{
    const uid_t user = posix::effectiveUser();
    const auto trusted = [user](uid_t owner) {
        return owner == user || owner == 0;
    };
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string step = folder.substr(0, slash);
        struct stat link;
        struct stat info;
        // What is missing is made later, as this user's; what is no folder fails the making.
        if (!posix::linkStatOf(step, link))
            return true;
        if (!trusted(link.st_uid)) {
            why = step + " is neither this user's nor root's";
            return false;
        }
        if (!posix::statOf(step, info))
            return true;
        const bool last = slash == std::string::npos;
        if (last ? info.st_uid != user : !trusted(info.st_uid)) {
            why = step + (last ? " is not this user's" : " is neither this user's nor root's");
            return false;
        }
        if (last)
            return true;
    }
}

std::string defaultPath()
{
    const std::string home = homeFolder();
    return home.empty() ? home : home + "/.local/state/mernot";
}

std::string chosenPath(bool tell)
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (!state || state[0] != '/')
        return defaultPath();
    const std::string folder = std::string(state) + "/mernot";
    std::string why;
    if (isOwnWay(folder, why))
        return folder;
    const std::string fallback = defaultPath();
    if (tell)
        posix::sayOnStandardError("not keeping anything in " + folder + ": " + why +
                                  "; keeping it in " + fallback + " instead");
    return fallback;
}

} // namespace

std::string StateFolder::path()
{
    return chosenPath(false);
}

std::string StateFolder::prepare()
{
    const std::string folder = chosenPath(true);
    if (folder.empty()) {
        errno = ENOENT;
        return folder;
    }
    if (!makeFolders(folder))
        return {};
    // Checked again once made: another user's folder would let that user read or remove
    // what is kept there.
    std::string why;
    if (!isOwnWay(folder, why)) {
        errno = EACCES;
        return {};
    }
    return folder;
}

StateFolder::Sweep::Sweep(const std::string& path)
    : fd_(posix::openFolder(path))
    , alone_(fd_ && posix::lockExclusive(fd_.get(), 0) == posix::Wait::Ready)
{
}

std::string StateFolder::nameFor(const std::string& absolutePath, std::string_view suffix)
{
    std::string name = escaped(absolutePath) + std::string(suffix);
    if (name.size() <= NAME_MAX)
        return name;
    const std::string hash = hashOf(absolutePath) + "-";
    return hash + name.substr(name.size() - (NAME_MAX - hash.size()));
}

std::string StateFolder::timeOf(std::chrono::system_clock::time_point moment)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &local);
    return text;
}

} // namespace store
