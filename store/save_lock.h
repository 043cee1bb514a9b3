#pragma once

#include "store/posix_file.h"

#include <string>

namespace store {

// How long a save still waits for the lock once the process is asked to end; then it fails,
// and the caller keeps the sheet as a rescue copy instead.
inline constexpr int MaxLockWaitMsecs = 3000;

// Holds the lock of the saves of one notes file for the lifetime of the object, so that of
// two programs saving it at once, one finishes before the other looks at the file.
//
// The lock is a write lock (posix::lockForWriting) on ".<name>.lock" beside the notes: a file
// made with the notes' group and ACL and their permission to write alone, so that exactly
// those who may write the notes may open it (for writing, and for nothing else: a reader
// could hold a read lock) and so take the lock. It stays once made. Only a file of this
// user's or of a user whom the notes' permission bits let write them, with one link, is taken
// for it; a symbolic link never is. Where
// there is no such file and none can be made (a folder that takes no new files), the lock is on the
// notes file itself, opened for writing. Either way only another save can hold it, and a save is
// short: so it is waited for as long as it takes, but for at most MaxLockWaitMsecs once the
// process is asked to end.
class SaveLock {
public:
    // Takes the lock for saves of target (links followed). Throws NotesError when the process
    // is asked to end and the lock is still held by another after MaxLockWaitMsecs.
    explicit SaveLock(const std::string& target);

    // Whether this save holds the lock: only then may it take what a crashed save left.
    // False only where nothing could be locked: the notes can then be neither written nor
    // created, and the save fails anyway; or the file system keeps no locks; or a reader
    // holds a read lock on the notes themselves, locked for want of a lock's file.
    bool isHeld() const { return held_; }

    // Makes a rename inside the folder durable.
    void syncFolder() const;

    // The name of the lock's file beside target; empty where it would be too long.
    static std::string lockFileOf(const std::string& target);

private:
    const std::string folder_;
    posix::UniqueFd fd_;
    bool held_ = false;
};

} // namespace store
