#include "store/file_identity.h"

#include "store/posix_file.h"

#include <algorithm>
#include <cerrno>
#include <sys/xattr.h>
#include <unistd.h>

namespace store {

namespace {

// Reads one attribute's value; false with errno set. Retried when the value grows between
// asking its size and reading it.
bool readValue(int fd, const std::string& name, std::string& value)
{
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0)
            return false;
        value.resize(static_cast<size_t>(size));
        const ssize_t read = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (read >= 0) {
            value.resize(static_cast<size_t>(read));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
}

bool isOneOfMyGroups(gid_t group)
{
    if (group == ::getegid())
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int filled = ::getgroups(count, groups.data());
    return filled > 0 &&
           std::find(groups.begin(), groups.begin() + filled, group) != groups.begin() + filled;
}

} // namespace

FileIdentity::FileIdentity(int fd, const struct stat& info)
    : owner_(info.st_uid)
    , group_(info.st_gid)
    , mode_(info.st_mode & 07777)
{
    std::vector<std::string> names;
    if (!readNames(fd, names)) {
        complete_ = false;
        return;
    }
    for (std::string& name : names) {
        std::string value;
        if (!readValue(fd, name, value)) {
            // Removed since it was listed: nothing to keep. Anything else cannot be kept.
            complete_ = complete_ && errno == ENODATA;
            continue;
        }
        attributes_.emplace_back(std::move(name), std::move(value));
    }
}

bool FileIdentity::readNames(int fd, std::vector<std::string>& names)
{
    std::string list;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP; // a file system without attributes has none to keep
        list.resize(static_cast<size_t>(size));
        const ssize_t read = ::flistxattr(fd, list.data(), list.size());
        if (read >= 0) {
            list.resize(static_cast<size_t>(read));
            break;
        }
        if (errno != ERANGE)
            return false;
    }
    // The list is a run of names, each ended by a NUL.
    for (size_t start = 0; start < list.size();) {
        const size_t end = list.find('\0', start);
        names.push_back(list.substr(start, end - start));
        start = end == std::string::npos ? list.size() : end + 1;
    }
    return true;
}

bool FileIdentity::ownerCanBeKept() const
{
    if (::geteuid() == 0)
        return true;
    return owner_ == ::geteuid() && isOneOfMyGroups(group_);
}

bool FileIdentity::setAttribute(int fd, const Attribute& attribute) const
{
    const auto& [name, value] = attribute;
    if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) == 0)
        return true;
    // An attribute this process may not set (a security label) is still kept when the
    // new file got the same one by itself.
    const int err = errno;
    std::string present;
    if (readValue(fd, name, present) && present == value)
        return true;
    errno = err;
    return false;
}

bool FileIdentity::applyTo(int fd) const
{
    // The owner first: a change of owner clears the set-user-ID and set-group-ID bits.
    struct stat info;
    if (!posix::statOf(fd, info))
        return false;
    if ((info.st_uid != owner_ || info.st_gid != group_) && ::fchown(fd, owner_, group_) != 0)
        return false;
    if (!posix::setMode(fd, mode_))
        return false;
    std::vector<std::string> present;
    if (!readNames(fd, present))
        return false;
    for (const std::string& name : present) {
        const bool kept = std::any_of(attributes_.begin(), attributes_.end(),
                                      [&](const Attribute& a) { return a.first == name; });
        if (!kept && ::fremovexattr(fd, name.c_str()) != 0 && errno != ENODATA)
            return false;
    }
    return std::all_of(attributes_.begin(), attributes_.end(),
                       [&](const Attribute& a) { return setAttribute(fd, a); });
}

} // namespace store
