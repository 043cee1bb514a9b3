#pragma once

#include "store/posix_file.h"

#include <string>

namespace store {

// The longest a save waits for another program's lock on the folder before it saves
// without it.
inline constexpr int MaxLockWaitMsecs = 2000;

// Holds an exclusive lock for the lifetime of the object, so that of two programs saving
// at once, one finishes before the other starts. The lock is on the folder, which stays
// the same while files are renamed in it; where the folder cannot be opened (one that may
// be entered but not read), on the notes file itself.
//
// The lock only keeps two copies of Mernot from saving at the same instant; it must not
// let anyone hold a save hostage. So it is waited for at most MaxLockWaitMsecs, and not
// at all once the process is asked to end: then the save goes on without it.
class SaveLock {
public:
    SaveLock(const std::string& folder, const std::string& target);

    // Whether this save holds the lock: only then may it take what a crashed save left.
    bool isHeld() const { return wait_ == posix::Wait::Ready; }

    // Why the save goes on without the lock, for the user; empty when it holds it, or when
    // there was nothing to lock.
    std::string whyNotHeld() const;

    // Makes a rename inside the folder durable.
    void syncFolder() const;

private:
    const std::string folder_;
    posix::UniqueFd fd_;
    bool isFolder_ = false;
    posix::Wait wait_ = posix::Wait::Failed;
};

} // namespace store
