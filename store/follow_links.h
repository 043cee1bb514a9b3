#pragma once

#include <string>

namespace store {

// The file that fileName finally names: symbolic links are followed, even to a target that
// does not exist yet, so that replacing the file keeps the link. A link in a folder that
// others may write (its group or anyone, sticky or not) that neither this user nor the
// folder's owner owns is not followed: this throws the NotesError a load of it gives in a
// sticky world-writable folder ("File access denied"). A loop of links is left to the
// caller's next system call, which reports ELOOP.
std::string followLinks(const std::string& fileName);

} // namespace store
