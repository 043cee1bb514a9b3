#include "store/save_notes.h"

#include "store/file_identity.h"
#include "store/file_paths.h"
#include "store/keep_copy.h"
#include "store/notes_error.h"
#include "store/posix_file.h"
#include "store/save_lock.h"
#include "store/save_record.h"
#include "store/temporary_file.h"

#include <cerrno>
#include <fcntl.h>

namespace store {

using posix::UniqueFd;

namespace {

// Why an existing regular file is kept as a copy before a save replaces its text.
enum class CopyReason { None, UnseenText, Emptied };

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
    void save(int current, const struct stat& old)
    {
        old_ = old;
        reason_ = copyReasonFor(old);
        if (lock_.isHeld())
            TemporaryFile::removeStale(folder_, target_);
        const FileIdentity identity(current, old);
        const bool replaceable =
            old.st_nlink == 1 && identity.isComplete() && identity.ownerCanBeKept();
        if (!replaceable || !replaceWhole(identity))
            writeInPlace(current);
    }

private:
    CopyReason copyReasonFor(const struct stat& old) const
    {
        if (old.st_size == 0)
            return CopyReason::None; // nothing to lose
        if (options_.partlyLoaded || (options_.expected && *options_.expected != FileStamp(old)))
            return CopyReason::UnseenText;
        return text_.empty() ? CopyReason::Emptied : CopyReason::None;
    }

    // Keeps a copy of the file as it is now; its path.
    std::string keepOldNotes(CopyWay way)
    {
        const UniqueFd source = posix::openWithoutWaiting(target_, O_RDONLY);
        if (!source)
            throw NotesError(readErrorMessage(errno));
        return keepCopy(target_, source.get(), old_, way, options_.now);
    }

    void tellOfCopy(const std::string& copy)
    {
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
    CopyReason reason_ = CopyReason::None;
};

// A device or a FIFO takes the text as it comes; there is nothing to replace.
void writeToDevice(const std::string& fileName, const std::string& target, std::string_view text)
{
    UniqueFd file = posix::openWithoutWaiting(target, O_WRONLY);
    if (!file)
        throw NotesError(createErrorMessage(fileName, errno));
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

} // namespace

SaveResult SaveNotes(const std::string& fileName, std::string_view text, const SaveOptions& options)
{
    const std::string target = followLinks(fileName);
    const SaveLock lock(target);
    SaveResult result;

    struct stat old;
    if (!posix::statOf(target, old)) {
        if (errno == ELOOP)
            throw NotesError(readErrorMessage(ELOOP));
        createNew(fileName, target, text, lock);
    } else if (!S_ISREG(old.st_mode)) {
        writeToDevice(fileName, target, text);
        return result;
    } else {
        // A file we may not write is refused, never silently replaced by a rename.
        const UniqueFd current = posix::openWithoutWaiting(target, O_WRONLY);
        if (!current || !posix::statOf(current.get(), old))
            throw NotesError(createErrorMessage(fileName, errno));
        if (!S_ISREG(old.st_mode)) { // it turned into something else since the stat
            writeToDevice(fileName, target, text);
            return result;
        }
        SaveOver(fileName, target, text, options, lock, result).save(current.get(), old);
    }
    lock.syncFolder();
    if (posix::statOf(target, old))
        result.saved = FileStamp(old);
    return result;
}

} // namespace store
