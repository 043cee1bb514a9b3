#include "store/save_notes.h"

#include "store/file_identity.h"
#include "store/file_paths.h"
#include "store/follow_links.h"
#include "store/keep_copy.h"
#include "store/line_splitter.h"
#include "store/notes_error.h"
#include "store/posix_file.h"
#include "store/posix_names.h"
#include "store/save_lock.h"
#include "store/save_record.h"
#include "store/temporary_file.h"
#include "store/text_digest.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <optional>

namespace store {

using posix::UniqueFd;

namespace {

// Why an existing regular file is kept as a copy before a save replaces its text.
enum class CopyReason { None, UnseenText, Emptied };

constexpr size_t ChunkSize = 256 * 1024;

// The digest of the lines a load of the open file fd would give (see TextDigest), read from
// its start; none when it cannot be read.
std::optional<uint64_t> loadedDigestOf(int fd)
{
    std::string lines;
    LineSplitter splitter(lines);
    TextDigest digest;
    const auto chunk = std::make_unique_for_overwrite<char[]>(ChunkSize);
    const posix::ReadEnd end =
        posix::readChunks(fd, chunk.get(), ChunkSize, 0, [&](std::string_view bytes) {
            const bool more = splitter.feed(bytes);
            digest.add(lines);
            lines.clear();
            return more;
        });
    if (end != posix::ReadEnd::EndOfFile && end != posix::ReadEnd::Stopped)
        return std::nullopt;
    splitter.finish();
    digest.add(lines);
    return digest.value();
}

bool isSameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// One save of text over the regular file target, as fileName names it.
class SaveOver {
public:
    SaveOver(const std::string& fileName, const std::string& target, std::string_view text,
             const SaveOptions& options, const SaveLock& lock, SaveResult& result)
        : fileName_(fileName)
        , target_(target)
        , folder_(directoryOf(target))
        , text_(text)
        , options_(options)
        , lock_(lock)
        , result_(result)
    {
    }

    // Replaces the file whole where the new file can take its place; writes into it where
    // it cannot.
    // current is the file at the name, open for writing (and for reading where this user may
    // read it), and described by old: the copy and the look at its text are made from it,
    // never from the name, which someone may have given to another file since.
    void save(int current, bool readable, const struct stat& old)
    {
        old_ = old;
        if (readable)
            readable_ = current;
        reason_ = copyReasonFor(old);
        if (lock_.isHeld())
            TemporaryFile::removeStale(folder_, target_);
        const FileIdentity identity(current, old);
        const bool replaceable =
            old.st_nlink == 1 && identity.isComplete() && identity.ownerCanBeKept();
        if (!replaceable || !replaceWhole(identity))
            writeInPlace(current);
        if (keptBeside_)
            moveOldCopies(target_, options_.now);
    }

private:
    CopyReason copyReasonFor(const struct stat& old)
    {
        if (old.st_size == 0)
            return CopyReason::None; // nothing to lose
        if (options_.partlyLoaded)
            return CopyReason::UnseenText;
        // Someone wrote, replaced or only touched the file: its text tells which. Times and
        // modes alone are no reason for a copy.
        if (options_.expected && *options_.expected != FileStamp(old) &&
            (!options_.shownDigest || loadedDigestOf(readable()) != options_.shownDigest))
            return CopyReason::UnseenText;
        return text_.empty() ? CopyReason::Emptied : CopyReason::None;
    }

    // The file, open for reading: the descriptor the save opened, or where this user may
    // only write it, the name opened again for reading, if it still names the same file.
    int readable()
    {
        if (readable_ >= 0)
            return readable_;
        reopened_ = posix::openWithoutWaiting(target_, O_RDONLY | O_NOFOLLOW);
        struct stat info;
        if (!reopened_ || !posix::statOf(reopened_.get(), info))
            throw NotesError(readErrorMessage(errno));
        if (!isSameFile(info, old_))
            throw NotesError(readErrorMessage(EACCES));
        readable_ = reopened_.get();
        return readable_;
    }

    // Keeps a copy of the file as it is now; its path.
    std::string keepOldNotes(CopyWay way)
    {
        return keepCopy(target_, readable(), old_, way, options_.now);
    }

    void tellOfCopy(const std::string& copy)
    {
        keptBeside_ = directoryOf(copy) == folder_;
        if (reason_ == CopyReason::UnseenText)
            result_.notices.push_back(fileName_ +
                                      " held text this window did not show: kept it as " + copy);
        else if (reason_ == CopyReason::Emptied)
            result_.notices.push_back("the sheet is empty: kept what " + fileName_ + " held as " +
                                      copy);
    }

    // Writes the text to a new private file beside the target, gives it the identity of
    // the file it replaces and renames it over the target. False, with nothing changed,
    // when the new file cannot take the old one's place: the folder refuses new files, or
    // the identity cannot be given. Throws on other failures, with the target untouched.
    bool replaceWhole(const FileIdentity& identity)
    {
        TemporaryFile temporary(folder_, target_);
        if (!temporary) {
            if (errno == EACCES || errno == EPERM)
                return false;
            throw NotesError(createErrorMessage(fileName_, errno));
        }
        if (!posix::writeAll(temporary.fd(), text_) || !posix::syncData(temporary.fd()))
            throw NotesError(StreamWriteError);
        // Only now, with the text on disk, may others read it.
        if (!identity.applyTo(temporary.fd()))
            return false;
        if (!posix::sync(temporary.fd()) || !temporary.close())
            throw NotesError(StreamWriteError);
        if (reason_ != CopyReason::None)
            tellOfCopy(keepOldNotes(CopyWay::Link));
        if (!temporary.renameOnto(target_))
            throw NotesError(createErrorMessage(fileName_, errno));
        return true;
    }

    // Writes over the open file. A whole copy of the old notes and the record naming it come
    // first, then the room for the text, so that a full disk refuses with every old byte
    // in place and a crash leaves the old notes whole in the copy.
    void writeInPlace(int fd)
    {
        std::string copy;
        std::unique_ptr<SaveRecord> record;
        if (old_.st_size > 0) {
            copy = keepOldNotes(CopyWay::Bytes);
            try {
                record = std::make_unique<SaveRecord>(target_, copy);
            } catch (...) {
                dropCopy(copy);
                throw;
            }
        }
        const auto size = static_cast<off_t>(text_.size());
        if (!posix::reserve(fd, size)) {
            // Not a byte written: the file is as it was, and neither is needed.
            if (record)
                record->remove();
            dropCopy(copy);
            throw NotesError(StreamWriteError);
        }
        // From here a failure leaves the record and the copy, as a crash would.
        if (!posix::writeAllAt(fd, text_, 0) || !posix::truncate(fd, size) || !posix::sync(fd))
            throw NotesError(StreamWriteError);
        // Someone who may write the folder gave the name to another file meanwhile: the text
        // went into a file that nobody finds by the name any more. The save fails, for the
        // caller to keep the text elsewhere; the record and the copy stay, as after a crash.
        struct stat named;
        if (!posix::linkStatOf(target_, named) || !isSameFile(named, old_))
            throw NotesError(absolutePathOf(fileName_) +
                             " was replaced by another file while it was saved");
        if (record)
            record->remove();
        if (reason_ == CopyReason::None)
            dropCopy(copy);
        else
            tellOfCopy(copy);
    }

    // Removes a copy that was only kept for the time of the write.
    void dropCopy(const std::string& copy) const
    {
        if (!copy.empty() && reason_ == CopyReason::None)
            posix::removeFile(copy);
    }

    const std::string& fileName_;
    const std::string& target_;
    const std::string folder_;
    const std::string_view text_;
    const SaveOptions& options_;
    const SaveLock& lock_;
    SaveResult& result_;
    struct stat old_ {};
    int readable_ = -1;
    UniqueFd reopened_;
    CopyReason reason_ = CopyReason::None;
    bool keptBeside_ = false;
};

// A device or a FIFO takes the text as it comes; there is nothing to replace.
void writeToDevice(const std::string& fileName, const std::string& target, std::string_view text)
{
    UniqueFd file = posix::openWithoutWaiting(target, O_WRONLY | O_NOFOLLOW);
    if (!file)
        throw NotesError(errno == ELOOP ? readErrorMessage(EACCES)
                                        : createErrorMessage(fileName, errno));
    if (!posix::writeAll(file.get(), text) || !file.close())
        throw NotesError(StreamWriteError);
}

// Creates the file with text: through a new file beside it, created as any new file there
// is (the umask, or the folder's default ACL, gives its permissions), renamed into place.
void createNew(const std::string& fileName, const std::string& target, std::string_view text,
               const SaveLock& lock)
{
    const std::string folder = directoryOf(target);
    if (lock.isHeld())
        TemporaryFile::removeStale(folder, target);
    TemporaryFile temporary(folder, target, 0666);
    if (!temporary)
        throw NotesError(createErrorMessage(fileName, errno));
    if (!posix::writeAll(temporary.fd(), text) || !posix::sync(temporary.fd()) ||
        !temporary.close())
        throw NotesError(StreamWriteError);
    if (!temporary.renameOnto(target))
        throw NotesError(createErrorMessage(fileName, errno));
}

// Refuses to write into a file that another user put at the name since the caller loaded or
// saved it: not the file loaded (another inode), and neither this user's nor the owner's of
// the file loaded. The notes would go into a file of someone else's choosing.
void refuseAnotherUsersFile(const std::string& fileName, const struct stat& info,
                            const SaveOptions& options)
{
    if (!options.expected || info.st_uid == posix::effectiveUser() ||
        options.expected->isFileOf(info) ||
        (options.expected->exists() && info.st_uid == options.expected->owner()))
        return;
    throw NotesError(absolutePathOf(fileName) +
                     " is no longer the file this window loaded: another user put a file of "
                     "theirs in its place, and the notes were not written into it");
}

} // namespace

SaveResult SaveNotes(const std::string& fileName, std::string_view text, const SaveOptions& options)
{
    const std::string target = followLinks(fileName);
    const SaveLock lock(target);
    SaveResult result;

    struct stat old;
    if (!posix::linkStatOf(target, old)) {
        if (errno == ELOOP)
            throw NotesError(readErrorMessage(ELOOP));
        createNew(fileName, target, text, lock);
    } else if (S_ISLNK(old.st_mode)) {
        // The links were followed to their end: this is a loop, or a link made since.
        if (!posix::statOf(target, old) && errno == ELOOP)
            throw NotesError(readErrorMessage(ELOOP));
        throw NotesError(readErrorMessage(EACCES));
    } else if (!S_ISREG(old.st_mode)) {
        writeToDevice(fileName, target, text);
        return result;
    } else {
        // A file we may not write is refused, never silently replaced by a rename.
        bool readable = true;
        UniqueFd current = posix::openWithoutWaiting(target, O_RDWR | O_NOFOLLOW);
        if (!current && errno == EACCES) {
            readable = false;
            current = posix::openWithoutWaiting(target, O_WRONLY | O_NOFOLLOW);
        }
        if (!current && errno == ELOOP) // a link made since
            throw NotesError(readErrorMessage(EACCES));
        if (!current || !posix::statOf(current.get(), old))
            throw NotesError(createErrorMessage(fileName, errno));
        if (!S_ISREG(old.st_mode)) { // it turned into something else since the stat
            writeToDevice(fileName, target, text);
            return result;
        }
        refuseAnotherUsersFile(fileName, old, options);
        SaveOver(fileName, target, text, options, lock, result).save(current.get(), readable, old);
    }
    lock.syncFolder();
    if (posix::statOf(target, old))
        result.saved = FileStamp(old);
    return result;
}

} // namespace store
