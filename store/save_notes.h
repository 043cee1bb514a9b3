#pragma once

#include "store/file_stamp.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace store {

// What a save should guard against, and the time for the names of what it keeps.
struct SaveOptions {
    // The file as the caller last loaded or saved it. When the file on disk is no longer
    // that file, someone else wrote it, and the save keeps it as a copy first (unless its
    // text is still shownDigest's). When it is another file altogether, another user's, and
    // neither this user's nor that of the file's owner then, the save is refused: the notes
    // would go into a file of someone else's choosing.
    std::optional<FileStamp> expected;
    // The digest of the text the caller loaded or last saved, in the form a load gives it
    // (TextDigest of the lines): a file that another program touched but whose text is still
    // that one is not kept as a copy.
    std::optional<uint64_t> shownDigest;
    // The caller holds less than the whole file (its load stopped part-way, or text
    // followed a byte 26): keep the file as a copy first.
    bool partlyLoaded = false;
    // The caller's wall-clock time, for the names of what goes to the state folder.
    std::chrono::system_clock::time_point now;
};

struct SaveResult {
    FileStamp saved; // the file's stamp right after the save
    // What the user should still be told of a save that succeeded: a copy kept and why,
    // a lock not waited for.
    std::vector<std::string> notices;
};

// Replaces the notes file with text, byte for byte. Throws NotesError on failure.
//
// Normally the new content is written to a temporary file in the same folder, flushed to
// disk and renamed over the old one, so a crash or a full disk at any moment leaves either
// the whole old or the whole new file, and at most the temporary file (TemporaryFile), which
// the next save removes. A new file is created as any new file there is
// (the umask or the folder's default ACL); a file that is replaced keeps its owner, group,
// permissions and extended attributes (ACLs), less what a plain write into it would clear
// (file capabilities, and the set-ID bits unless the process may keep them). That path is
// taken only when the new file can take the old one's place whole: this user's own file,
// or root saving, and no other hard link. Otherwise, and when the folder refuses new files,
// the file is written in place: a whole copy of the old notes is kept first (see
// keepCopy), a durable record names it (SaveRecord) until the write is done, and the room
// for the new text is reserved, so a full disk refuses before any old byte is touched,
// and a crash during the write leaves the old notes whole in the copy. A symbolic link is
// followed and kept (see followLinks); a loop of links is refused as an invalid file name, and
// a link made at the name while the save runs as a link that may not be followed. The copy is
// made from the file the save opened, never by its name, and a write in place fails when the
// name is given to another file meanwhile. A file that another user put at the name since
// options.expected is refused (see SaveOptions).
// A target that is not a regular file (a device, a FIFO) is written as it is; opening it
// never blocks (a FIFO with no reader is an error), and a reader that takes nothing for
// MaxWriteWaitMsecs, or leaves, fails the save. The save holds the folder's lock
// (SaveLock), so two programs saving at once never mix their texts, and looks at the file
// only once it holds it.
//
// A copy of a regular file is kept before it is replaced when options say it holds text
// the caller has not seen, and when text is empty and the file is not; it is never
// replaced by a later save, and the notices name it. If no copy can be made, nothing is
// saved.
SaveResult SaveNotes(const std::string& fileName, std::string_view text,
                     const SaveOptions& options = {});

} // namespace store
