#pragma once

#include <string>
#include <string_view>

// Paths as the store takes them apart: plain string work, but for following links and
// asking for the working folder.
namespace store {

// The folder part of path: "." for a bare name, "/" for a name in the root.
std::string directoryOf(const std::string& path);

// The name part of path, after its last slash.
std::string_view baseNameOf(std::string_view path);

// path made absolute against the working folder; path itself when the working folder has
// no path any more (deleted).
std::string absolutePathOf(const std::string& path);

// The file that fileName finally names: symbolic links are followed, even to a target that
// does not exist yet, so that replacing the file keeps the link. A link in a folder that
// others may write (its group or anyone, sticky or not) that neither this user nor the
// folder's owner owns is not followed: this throws the NotesError a load of it gives in a
// sticky world-writable folder ("File access denied"). A loop of links is left to the
// caller's next system call, which reports ELOOP.
std::string followLinks(const std::string& fileName);

} // namespace store
