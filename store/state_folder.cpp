#include "store/state_folder.h"

#include "store/posix_file.h"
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

std::string escaped(const std::string& path)
{
    std::string name;
    name.reserve(path.size() + 8);
    for (const char c : path) {
        if (c == '/')
            name += '!';
        else if (c == '!')
            name += "!!";
        else
            name += c;
    }
    return name;
}

std::string hashOf(const std::string& path)
{
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx",
                  static_cast<unsigned long long>(TextDigest::of(path)));
    return hex;
}

} // namespace

std::string StateFolder::path()
{
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        return std::string(state) + "/mernot";
    const std::string home = homeFolder();
    return home.empty() ? home : home + "/.local/state/mernot";
}

std::string StateFolder::prepare()
{
    const std::string folder = path();
    if (folder.empty()) {
        errno = ENOENT;
        return folder;
    }
    struct stat info;
    if (!makeFolders(folder) || !posix::statOf(folder, info))
        return {};
    // Another user's folder would let that user read or remove what is kept there.
    if (info.st_uid != posix::effectiveUser()) {
        errno = EACCES;
        return {};
    }
    return folder;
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
