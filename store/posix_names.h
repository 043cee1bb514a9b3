#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

// The seam's system calls on names and on the process itself: symbolic links, names in
// folders given, taken and listed, the working folder, the user and groups, standard error
// and the kernel's random bytes. Open files are store/posix_file.h's, whose rules hold here
// too: false (or -1) with errno set on failure, unless a function says otherwise.
namespace store::posix {

// --- Links ---

// The status of path itself, not followed when it is a symbolic link (lstat).
bool linkStatOf(const std::string& path, struct stat& info);
// The target a symbolic link names.
bool readLink(const std::string& path, std::string& target);

// --- Names in folders ---

// The working folder's absolute path.
bool workingFolder(std::string& path);

// Gives from the name to, replacing the file that had it (rename).
bool rename(const std::string& from, const std::string& to);
// Gives from the name to, failing with EEXIST when to exists; from keeps its name only
// where the file system cannot rename without replacing, then both names remain.
bool renameWithoutReplacing(const std::string& from, const std::string& to);
// Gives the file existing a second name, newName; EEXIST when newName exists (link).
bool link(const std::string& existing, const std::string& newName);
// Gives the open file fd the new name newName, whatever name it has now (linkat through
// /proc/self/fd); EEXIST when newName exists.
bool linkOpenFile(int fd, const std::string& newName);
// Takes the name path away; the file goes with its last name and descriptor (unlink).
bool removeFile(const std::string& path);
// Makes the folder path with the permission bits of mode that the umask leaves (mkdir).
bool makeFolder(const std::string& path, mode_t mode);
// The names in folder, but "." and "..".
bool namesIn(const std::string& folder, std::vector<std::string>& names);

// --- The process ---

// The process's own id, never failing.
pid_t processId();
// The home folder the user database gives the effective user.
bool homeOfUser(std::string& home);
// The effective user, whose files the process makes and whose permissions it has.
uid_t effectiveUser();
// Whether the process's effective group or one of its supplementary groups is group.
bool isInGroup(gid_t group);
// Whether the user database puts user in group, as its primary or a supplementary group.
bool isUserInGroup(uid_t user, gid_t group);
// Whether the process holds CAP_FSETID, which keeps the set-user-ID and set-group-ID bits
// of the files it writes.
bool keepsSetIdBitsOnWrite();

// Writes "mernot: <line>" and a line break to standard error, for what the user should know
// but that stops nothing; a failure is ignored.
void sayOnStandardError(std::string_view line);

// Fills buffer with bytes from the kernel's random source.
bool randomBytes(void* buffer, size_t size);

} // namespace store::posix
