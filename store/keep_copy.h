#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace store {

// How a copy of the notes is made.
enum class CopyWay {
    // A hard link to the file where the folder allows one, else a copy of its bytes: for a
    // save that is about to give the file's name to a new file.
    Link,
    // A copy of the bytes, its holes kept as holes: for a save that is about to write into
    // the file itself.
    Bytes,
};

// Keeps a copy of the regular file target, open for reading as source and described by
// info, under a name that no later save replaces or removes: beside it as "<target>.~N~",
// N one more than the highest such number present; or, where no file can be made there
// (a folder that takes no new files, a full disk, a name too long), in the state folder
// under StateFolder::nameFor(target's absolute path, "." and the local time of now). The
// copy can be read by those who can read the file (FileIdentity::applyToCopy), and it is
// on disk, name included, when this returns its path. Throws NotesError, naming the copy
// it tried to make beside the file, when neither place takes it.
std::string keepCopy(const std::string& target, int source, const struct stat& info, CopyWay way,
                     std::chrono::system_clock::time_point now);

// The name that keepCopy gives the next copy it keeps beside target: "<target>.~N~", N one
// more than the highest such number present.
std::string nextCopyName(const std::string& target);
// How many numbered copies are kept beside the notes; older ones go to the state folder.
inline constexpr unsigned MaxCopiesBeside = 3;

// Moves the oldest numbered copies beside target, but the MaxCopiesBeside newest, into the
// state folder, under StateFolder::nameFor(target's absolute path, ".~N~." and the local
// time of now); nothing there is ever removed. Only this user's own copies with one link
// move, each removed beside it once it is whole on disk there; where the state folder takes
// nothing, they stay.
void moveOldCopies(const std::string& target, std::chrono::system_clock::time_point now);

// Writes bytes, which could not be saved to the notes file target, to a new file of this
// user's alone in the state folder, "<StateFolder::nameFor(target)>.unsaved-<local time>";
// on disk when this returns its path. Throws NotesError when it cannot.
std::string keepRescueCopy(const std::string& target, std::string_view bytes,
                           std::chrono::system_clock::time_point now);

// Writes bytes, the notes as a recovery journal held them, to a new file of this user's alone
// in the state folder, "<StateFolder::nameFor(target)>.recovered-<local time>"; on disk when
// this returns its path. Throws NotesError when it cannot.
std::string keepRecoveredCopy(const std::string& target, std::string_view bytes,
                              std::chrono::system_clock::time_point now);

} // namespace store
