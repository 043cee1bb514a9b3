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
    // any it has of its own (an ACL inherited from the folder), as the file that replaces
    // the original. What a plain write into the original would clear is left out: file
    // capabilities always, and the set-user-ID and set-group-ID bits unless the process
    // may keep them (CAP_FSETID). False, with errno set, at the first thing it cannot give.
    bool applyTo(int fd) const;

    // Lets the readers of the original read the copy fd of it, and nobody else: its owner,
    // group, permission bits and ACL where this process may give them; where it may not
    // give the group, the group's bits and ACL are left out. Never a set-ID bit. A copy
    // that gets none of it stays as private as it was created.
    void applyToCopy(int fd) const;

private:
    using Attribute = std::pair<std::string, std::string>; // name, value

    static bool readNames(int fd, std::vector<std::string>& names);
    bool setAttribute(int fd, const Attribute& attribute) const;
    // Gives fd exactly the attributes for which keep(name) holds, and no others.
    template <typename Keep> bool applyAttributes(int fd, Keep keep) const;
    bool giveOwner(int fd) const;
    mode_t replacementMode() const;
    bool giveGroupAndAcl(int fd) const;

    uid_t owner_;
    gid_t group_;
    mode_t mode_;
    std::vector<Attribute> attributes_;
    bool complete_ = true;
};

} // namespace store
