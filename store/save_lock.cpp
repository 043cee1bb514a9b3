#include "store/save_lock.h"

#include "store/file_identity.h"
#include "store/file_paths.h"
#include "store/notes_error.h"
#include "store/posix_names.h"
#include "store/temporary_file.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>

namespace store {

namespace {

constexpr char Suffix[] = ".lock";
// A lock's file replaced or removed under a waiting save is looked up again: a few times at
// most, as only those who may write the notes can do it at all.
constexpr int Attempts = 10;

bool isSameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Only a regular file: holding a FIFO open would make this process its other end.
posix::UniqueFd openRegularFile(const std::string& path, int flags)
{
    posix::UniqueFd file = posix::openWithoutWaiting(path, flags);
    struct stat info;
    if (file && posix::statOf(file.get(), info) && S_ISREG(info.st_mode))
        return file;
    return posix::UniqueFd();
}

// Whether the permission bits of the notes described by notes let user write them: their
// owner, a member of their group, anyone. (One whom only an ACL lets in is not counted: the
// lock's file made by such a user is not taken, and the notes themselves are locked.)
bool mayWrite(uid_t user, const struct stat& notes)
{
    if (user == notes.st_uid)
        return (notes.st_mode & S_IWUSR) != 0;
    return (notes.st_mode & S_IWOTH) != 0 ||
           ((notes.st_mode & S_IWGRP) != 0 && posix::isUserInGroup(user, notes.st_gid));
}

// Gives the lock's file fd the notes' identity (when notes is open), but only its right to
// write: whoever could open it for reading could hold a read lock, which keeps every save's
// write lock out. Its group's bits are the mask of an ACL, which so lets none of its users
// read it either.
void giveIdentity(int fd, int notes, const struct stat& notesInfo)
{
    if (notes >= 0)
        FileIdentity(notes, notesInfo).applyToCopy(fd);
    struct stat info;
    if (posix::statOf(fd, info))
        posix::setMode(fd, info.st_mode & 0222);
}

// Makes the lock's file at path, with the identity of the notes (when notes is open) or as
// any new file in the folder: through a new file given its identity first and then its name,
// so that nobody meets it with other permissions. False when the name is taken (EEXIST: the
// file is then opened as it is) or the folder takes no new file.
bool makeLockFile(const std::string& folder, const std::string& path, int notes,
                  const struct stat& notesInfo)
{
    TemporaryFile file(folder, path, notes >= 0 ? 0600 : 0666);
    if (!file)
        return false;
    giveIdentity(file.fd(), notes, notesInfo);
    if (file.renameToNew(path))
        return true;
    if (errno == EEXIST)
        return false;
    // No hard links and no rename that keeps an existing name (exFAT through FUSE): made in
    // place, private until it has the notes' identity.
    posix::UniqueFd made =
        posix::openFile(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, notes >= 0 ? 0600 : 0666);
    if (made)
        giveIdentity(made.get(), notes, notesInfo);
    return bool(made);
}

// The lock's file of target open for writing, made where missing; none where it cannot be
// made, cannot be opened for writing, or is not to be trusted.
posix::UniqueFd openLockFile(const std::string& folder, const std::string& target)
{
    const std::string path = SaveLock::lockFileOf(target);
    if (path.empty())
        return {};
    const posix::UniqueFd notes = openRegularFile(target, O_RDONLY);
    struct stat notesInfo {};
    const bool hasNotes = notes && posix::statOf(notes.get(), notesInfo);
    for (int attempt = 0; attempt < 2; ++attempt) {
        posix::UniqueFd file = posix::openWithoutWaiting(path, O_WRONLY | O_NOFOLLOW);
        if (!file) {
            // A symbolic link (ELOOP) or a file this user may not write is not the lock.
            if (errno != ENOENT)
                return {};
            if (!makeLockFile(folder, path, hasNotes ? notes.get() : -1, notesInfo) &&
                errno != EEXIST)
                return {};
            file = posix::openWithoutWaiting(path, O_WRONLY | O_NOFOLLOW);
            if (!file)
                continue; // removed again meanwhile
        }
        struct stat info;
        if (!posix::statOf(file.get(), info) || !S_ISREG(info.st_mode) || info.st_nlink != 1)
            return {};
        const bool mine = info.st_uid == posix::effectiveUser();
        // A file of someone who may not write the notes would let its owner hold every save.
        if (!mine && !(hasNotes && mayWrite(info.st_uid, notesInfo)))
            return {};
        // The notes' permissions changed since: the lock follows them.
        if (mine && hasNotes &&
            ((info.st_mode & 0777) != (notesInfo.st_mode & 0222) ||
             info.st_gid != notesInfo.st_gid))
            giveIdentity(file.get(), notes.get(), notesInfo);
        return file;
    }
    return {};
}

} // namespace

std::string SaveLock::lockFileOf(const std::string& target)
{
    std::string name = ".";
    name.append(baseNameOf(target)).append(Suffix);
    return name.size() > NAME_MAX ? std::string() : directoryOf(target) + "/" + name;
}

SaveLock::SaveLock(const std::string& target)
    : folder_(directoryOf(target))
{
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        std::string locked = lockFileOf(target);
        fd_ = openLockFile(folder_, target);
        if (!fd_) {
            locked = target;
            fd_ = openRegularFile(target, O_RDWR);
        }
        if (!fd_)
            fd_ = openRegularFile(target, O_WRONLY);
        if (!fd_)
            return;
        switch (posix::lockForWriting(fd_.get(), MaxLockWaitMsecs)) {
        case posix::Wait::Ready:
            break;
        case posix::Wait::EndRequested:
            throw NotesError("another save of " + absolutePathOf(target) + " held its lock for " +
                             std::to_string(MaxLockWaitMsecs / 1000) +
                             " seconds after Mernot was asked to end");
        case posix::Wait::TimedOut:
        case posix::Wait::Failed:
            // A file system that keeps no locks; or a reader's read lock on the notes, where
            // no lock's file could be had (another user's in a sticky folder): no save is
            // kept waiting by someone who may not write.
            return;
        }
        // The file locked must still be the one at the name: one removed or replaced while
        // this save waited locks out nobody.
        struct stat held;
        struct stat named;
        if (posix::statOf(fd_.get(), held) && posix::linkStatOf(locked, named) &&
            isSameFile(held, named)) {
            held_ = true;
            return;
        }
        fd_.close();
    }
}

void SaveLock::syncFolder() const
{
    if (const posix::UniqueFd folder = posix::openFolder(folder_))
        posix::sync(folder.get());
}

} // namespace store
