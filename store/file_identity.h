#pragma once

#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace store {

// What a new file must be given to take an old file's place whole: its owner and group,
// its permission bits and every extended attribute (POSIX ACLs travel as the attributes
// system.posix_acl_access and system.posix_acl_default).
class FileIdentity {
public:
    // The identity of the open file described by info. Throws nothing; an attribute list
    // that cannot be read leaves the identity unreadable (see isComplete).
    FileIdentity(int fd, const struct stat& info);

    // Whether every attribute could be read.
    bool isComplete() const { return complete_; }

    // Whether this process may give a file this owner and group: root may give any; anyone
    // else keeps only files of their own, in their own primary or supplementary groups.
    bool ownerCanBeKept() const;

    // Gives the file fd this owner, group and mode and exactly these attributes, removing
    // any it has of its own (an ACL inherited from the folder). False, with errno set, at
    // the first thing it cannot give.
    bool applyTo(int fd) const;

private:
    using Attribute = std::pair<std::string, std::string>; // name, value

    static bool readNames(int fd, std::vector<std::string>& names);
    bool setAttribute(int fd, const Attribute& attribute) const;

    uid_t owner_;
    gid_t group_;
    mode_t mode_;
    std::vector<Attribute> attributes_;
    bool complete_ = true;
};

} // namespace store
