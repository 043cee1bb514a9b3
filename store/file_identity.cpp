#include "store/file_identity.h"

#include "store/posix_file.h"
#include "store/posix_names.h"

#include <algorithm>
#include <cerrno>

namespace store {

namespace {

// A plain write clears file capabilities for anyone, root included, so no save keeps them.
constexpr char CapabilityAttribute[] = "security.capability";
constexpr char AccessAclAttribute[] = "system.posix_acl_access";

bool isNotCapability(const std::string& name)
{
    return name != CapabilityAttribute;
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
        if (!posix::readAttribute(fd, name, value)) {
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
    if (!posix::listAttributes(fd, list))
        return errno == ENOTSUP; // a file system without attributes has none to keep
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
    if (posix::effectiveUser() == 0)
        return true;
    return owner_ == posix::effectiveUser() && posix::isInGroup(group_);
}

bool FileIdentity::setAttribute(int fd, const Attribute& attribute) const
{
    const auto& [name, value] = attribute;
    if (posix::writeAttribute(fd, name, value))
        return true;
    // An attribute this process may not set (a security label) is still kept when the
    // new file got the same one by itself.
    const int err = errno;
    std::string present;
    if (posix::readAttribute(fd, name, present) && present == value)
        return true;
    errno = err;
    return false;
}

template <typename Keep> bool FileIdentity::applyAttributes(int fd, Keep keep) const
{
    std::vector<std::string> present;
    if (!readNames(fd, present))
        return false;
    for (const std::string& name : present) {
        const bool kept =
            keep(name) && std::any_of(attributes_.begin(), attributes_.end(),
                                      [&](const Attribute& a) { return a.first == name; });
        if (!kept && !posix::removeAttribute(fd, name) && errno != ENODATA)
            return false;
    }
    return std::all_of(attributes_.begin(), attributes_.end(),
                       [&](const Attribute& a) { return !keep(a.first) || setAttribute(fd, a); });
}

bool FileIdentity::giveOwner(int fd) const
{
    // The owner before the mode: a change of owner clears the set-ID bits.
    struct stat info;
    if (!posix::statOf(fd, info))
        return false;
    return (info.st_uid == owner_ && info.st_gid == group_) || posix::setOwner(fd, owner_, group_);
}

mode_t FileIdentity::replacementMode() const
{
    mode_t mode = mode_;
    if (!posix::keepsSetIdBitsOnWrite()) {
        mode &= ~mode_t(S_ISUID);
        // Without group execution the bit marks mandatory locking, which a write keeps.
        if (mode & S_IXGRP)
            mode &= ~mode_t(S_ISGID);
    }
    return mode;
}

bool FileIdentity::applyTo(int fd) const
{
    return giveOwner(fd) && posix::setMode(fd, replacementMode()) &&
           applyAttributes(fd, isNotCapability);
}

bool FileIdentity::giveGroupAndAcl(int fd) const
{
    const mode_t mode = mode_ & 0777;
    const bool groupGiven = (posix::effectiveUser() == 0 || posix::isInGroup(group_)) &&
                            posix::setOwner(fd, uid_t(-1), group_);
    // An ACL the copy inherited from its folder would let in others than the original's.
    if (!posix::removeAttribute(fd, AccessAclAttribute) && errno != ENODATA && errno != ENOTSUP)
        return false;
    if (!groupGiven)
        return posix::setMode(fd, mode & 0707);
    if (!posix::setMode(fd, mode))
        return false;
    const auto acl = std::find_if(attributes_.begin(), attributes_.end(),
                                  [](const Attribute& a) { return a.first == AccessAclAttribute; });
    // Without its ACL, the group's bits (the ACL's mask) would let the whole group in.
    return acl == attributes_.end() || setAttribute(fd, *acl) || posix::setMode(fd, mode & 0707);
}

void FileIdentity::applyToCopy(int fd) const
{
    if (ownerCanBeKept() && giveOwner(fd) && posix::setMode(fd, mode_ & 0777) &&
        applyAttributes(fd, isNotCapability))
        return;
    if (!giveGroupAndAcl(fd))
        posix::setMode(fd, 0600);
}

} // namespace store
