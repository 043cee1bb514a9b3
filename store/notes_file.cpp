#include "store/notes_file.h"

#include "store/file_identity.h"
#include "store/notes_error.h"
#include "store/posix_file.h"
#include "store/temporary_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace store {

using posix::UniqueFd;

namespace {

constexpr size_t ChunkSize = 256 * 1024;

// Opens fileName without waiting for anyone: a FIFO opened for reading waits for a
// writer, and for writing fails with ENXIO at once when it has no reader. The flag is
// cleared afterwards, as from there on waiting is right: for the data of a FIFO's writer,
// or for its reader to take what is written.
UniqueFd openWithoutWaiting(const std::string& fileName, int flags)
{
    UniqueFd file = posix::openFile(fileName, flags | O_NONBLOCK | O_NOCTTY);
    if (file && !posix::setNonBlocking(file.get(), false))
        return UniqueFd();
    return file;
}

// Asks for the bytes from start on to be backed by huge pages where the system offers them
// on request. Filling megabytes of fresh memory a 4 KiB page at a time costs a fault for
// each page, and on a virtual machine a walk through two page tables for each TLB miss:
// filling 20 MB took 57 ms that way, and about 7 ms in 2 MiB pages.
void adviseHugePages(char* start, size_t size)
{
    // Below the common huge page of 2 MiB there is nothing to gain, and advising part of the
    // heap would only cut it into more areas.
    if (size < 2 * 1024 * 1024)
        return;
    const auto page = uintptr_t(::sysconf(_SC_PAGESIZE));
    const uintptr_t first = (uintptr_t(start) + page - 1) & ~(page - 1);
    const uintptr_t end = (uintptr_t(start) + size) & ~(page - 1);
    if (first < end)
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE); // only advice
}

// Finds the first line longer than MaxLoadedLineBytes among the lines a load appends, looking
// only at what was appended since it last looked. A line of at most that length ends within
// that many bytes and one more, so each look jumps from line to line by nearly that many
// bytes, to the last LF in reach.
class LongLineFinder {
public:
    explicit LongLineFinder(size_t start)
        : lineStart_(start)
    {
    }

    // Where the first line too long begins in lines; npos when there is none yet.
    size_t find(const std::string& lines)
    {
        while (lines.size() - lineStart_ > MaxLoadedLineBytes) {
            const void* lineBreak =
                ::memrchr(lines.data() + lineStart_, '\n', MaxLoadedLineBytes + 1);
            if (lineBreak == nullptr)
                return lineStart_;
            lineStart_ = size_t(static_cast<const char*>(lineBreak) - lines.data()) + 1;
        }
        return std::string::npos;
    }

private:
    size_t lineStart_; // no line before this one is too long
};

// Stops a load at the first limit that the lines appended to lines after start pass, in the
// order of the file: more than MaxLoadedLines lines, or a line longer than
// MaxLoadedLineBytes. Cuts the lines after the last one allowed and throws.
void enforceLineLimits(const LineSplitter& splitter, LongLineFinder& longLines, std::string& lines,
                       size_t start, const std::string& fileName)
{
    const size_t longLine = longLines.find(lines);
    if (longLine != std::string::npos) {
        const auto before = size_t(std::count(lines.begin() + ptrdiff_t(start),
                                              lines.begin() + ptrdiff_t(longLine), '\n'));
        if (before <= MaxLoadedLines) {
            lines.resize(longLine);
            throw NotesError(lineTooLongMessage(fileName, before));
        }
    }
    if (splitter.lineCount() <= MaxLoadedLines)
        return;
    lines.resize(start + endOfFirstLines(std::string_view(lines).substr(start), MaxLoadedLines));
    throw NotesError(tooLargeMessage(fileName, MaxLoadedLines));
}

// Reads the open notes file to its end, byte 26 or a limit.
void readLines(int file, const struct stat& info, const std::string& fileName, std::string& lines)
{
    // Room for a regular file's lines at once: growing the text step by step would copy it
    // several times over, and hold it twice while it moves. The lines take no more than the
    // bytes, as the load only drops bytes, but for the LF that ends a last line without one.
    if (S_ISREG(info.st_mode)) {
        lines.reserve(lines.size() + std::min(size_t(info.st_size), MaxLoadedBytes) + 1);
        adviseHugePages(lines.data() + lines.size(), lines.capacity() - lines.size());
    }
    const size_t start = lines.size();
    LineSplitter splitter(lines);
    LongLineFinder longLines(start);
    const auto chunk = std::make_unique_for_overwrite<char[]>(ChunkSize);
    size_t bytesLeft = MaxLoadedBytes;
    for (;;) {
        const ssize_t n = posix::readSome(file, chunk.get(), ChunkSize);
        if (n < 0)
            throw NotesError(readErrorMessage(errno));
        if (n == 0) {
            splitter.finish();
            enforceLineLimits(splitter, longLines, lines, start, fileName);
            return;
        }
        const size_t allowed = std::min(static_cast<size_t>(n), bytesLeft);
        bytesLeft -= allowed;
        const bool more = splitter.feed({chunk.get(), allowed});
        enforceLineLimits(splitter, longLines, lines, start, fileName);
        if (!more)
            return;
        if (allowed < static_cast<size_t>(n)) // LoadNotes leaves out the line this cuts
            throw NotesError(tooLargeMessage(fileName, splitter.lineCount()));
    }
}

} // namespace

void LoadNotes(const std::string& fileName, std::string& lines, FileStamp* stamp)
{
    if (stamp)
        *stamp = FileStamp();
    UniqueFd file = openWithoutWaiting(fileName, O_RDONLY);
    struct stat info;
    if (!file || !posix::statOf(file.get(), info))
        throw NotesError(readErrorMessage(errno));
    if (stamp)
        *stamp = FileStamp(info);

    const size_t start = lines.size();
    try {
        readLines(file.get(), info, fileName, lines);
    } catch (...) {
        // Only whole lines are kept: the line that a failed read or a limit cut is left out.
        lines.resize(std::max(start, lines.rfind('\n') + 1));
        throw;
    }
}

namespace {

std::string directoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file that fileName finally names: symbolic links are followed, even to a target
// that does not exist yet, so that replacing the file keeps the link.
std::string followLinks(const std::string& fileName)
{
    std::string path = fileName;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::vector<char> target(PATH_MAX + 1);
        const ssize_t length = ::readlink(path.c_str(), target.data(), PATH_MAX);
        if (length < 0)
            return path;
        const std::string link(target.data(), static_cast<size_t>(length));
        path = link.starts_with('/') ? link : directoryOf(path) + "/" + link;
    }
    return path; // a loop of links: the stat of the save reports it
}

// Holds an exclusive lock for the lifetime of the object, so that of two programs saving
// at once, one finishes before the other starts. The lock is on the folder, which stays
// the same while files are renamed in it; where the folder cannot be opened (one that may
// be entered but not read), on the notes file itself.
class SaveLock {
public:
    SaveLock(const std::string& folder, const std::string& target)
        : fd_(posix::openFile(folder, O_RDONLY | O_DIRECTORY))
        , isFolder_(bool(fd_))
    {
        if (!fd_)
            fd_ = openRegularFile(target, O_RDONLY);
        if (!fd_)
            fd_ = openRegularFile(target, O_WRONLY);
        if (fd_)
            posix::lockExclusive(fd_.get());
    }
    // Makes a rename inside the folder durable.
    void syncFolder() const
    {
        if (isFolder_)
            posix::sync(fd_.get());
    }

private:
    // Only a regular file: holding a FIFO open would make this process its other end.
    static UniqueFd openRegularFile(const std::string& path, int flags)
    {
        UniqueFd file = posix::openFile(path, flags | O_NONBLOCK | O_NOCTTY);
        struct stat info;
        if (file && posix::statOf(file.get(), info) && S_ISREG(info.st_mode))
            return file;
        return UniqueFd();
    }

    UniqueFd fd_;
    bool isFolder_;
};

// A device or a FIFO takes the text as it comes; there is nothing to replace.
void writeToDevice(const std::string& fileName, const std::string& target, std::string_view text)
{
    UniqueFd file = openWithoutWaiting(target, O_WRONLY);
    if (!file)
        throw NotesError(createErrorMessage(fileName, errno));
    if (!posix::writeAll(file.get(), text) || !file.close())
        throw NotesError(StreamWriteError);
}

// Writes over the open file: the room comes first, so that a full disk refuses with
// every old byte in place.
void writeInPlace(const std::string& fileName, int fd, std::string_view text)
{
    const auto size = static_cast<off_t>(text.size());
    if (const int err = posix::reserve(fd, size); err != 0)
        throw NotesError(createErrorMessage(fileName, err));
    if (!posix::writeAllAt(fd, text, 0) || !posix::truncate(fd, size) || !posix::sync(fd))
        throw NotesError(StreamWriteError);
}

// Writes text to a new private file beside target, gives it the identity of the file it
// replaces (or a new file's mode when there is none) and renames it over target. Returns
// false, with nothing changed, when the new file cannot take the old one's place: the
// folder refuses new files, or the identity cannot be given. Throws on other failures,
// with target untouched.
bool replaceWhole(const std::string& fileName, const std::string& target, std::string_view text,
                  const FileIdentity* identity)
{
    const std::string folder = directoryOf(target);
    TemporaryFile::removeStale(folder, target);
    TemporaryFile temporary(folder, target);
    if (!temporary) {
        if (identity && (errno == EACCES || errno == EPERM))
            return false;
        throw NotesError(createErrorMessage(fileName, errno));
    }
    if (!posix::writeAll(temporary.fd(), text) || !posix::syncData(temporary.fd()))
        throw NotesError(StreamWriteError);
    // Only now, with the text on disk, may others read it. A new file gets the mode a
    // plain creation gives.
    if (identity ? !identity->applyTo(temporary.fd())
                 : !posix::setMode(temporary.fd(), 0666 & ~posix::currentUmask()))
        return false;
    if (!posix::sync(temporary.fd()) || !temporary.close())
        throw NotesError(StreamWriteError);
    if (!temporary.renameOnto(target))
        throw NotesError(createErrorMessage(fileName, errno));
    return true;
}

// Copies the file on disk to target~ through a private temporary file, replacing an older
// backup. Returns the backup's path; throws when it cannot be made, so that the save
// stops before it destroys the only copy.
std::string keepBackup(const std::string& target, const struct stat& info)
{
    const std::string backup = target + "~";
    const std::string folder = directoryOf(target);
    const auto fail = [&backup] {
        throw NotesError(createErrorMessage(backup, errno));
    };
    UniqueFd source = openWithoutWaiting(target, O_RDONLY);
    if (!source)
        fail();
    TemporaryFile::removeStale(folder, backup);
    TemporaryFile copy(folder, backup);
    if (!copy)
        fail();
    const auto chunk = std::make_unique_for_overwrite<char[]>(ChunkSize);
    for (;;) {
        const ssize_t n = posix::readSome(source.get(), chunk.get(), ChunkSize);
        if (n < 0 || (n > 0 && !posix::writeAll(copy.fd(), {chunk.get(), size_t(n)})))
            fail();
        if (n == 0)
            break;
    }
    if (!posix::syncData(copy.fd()))
        fail();
    // The backup is private unless it can be given the whole identity of the original:
    // half of it (a mode without its ACL) could let in more readers than the original.
    if (!FileIdentity(source.get(), info).applyTo(copy.fd()) && !posix::setMode(copy.fd(), 0600))
        fail();
    if (!posix::sync(copy.fd()) || !copy.close() || !copy.renameOnto(backup))
        fail();
    return backup;
}

bool needsBackup(const struct stat& info, const SaveOptions& options)
{
    return options.partlyLoaded || (options.expected && *options.expected != FileStamp(info));
}

// Saves over the regular file open as current, described by old: by a rename when a new
// file can take its place whole, else in place.
void saveOver(const std::string& fileName, const std::string& target, int current,
              const struct stat& old, std::string_view text)
{
    const FileIdentity identity(current, old);
    const bool replaceable =
        old.st_nlink == 1 && identity.isComplete() && identity.ownerCanBeKept();
    if (!replaceable || !replaceWhole(fileName, target, text, &identity))
        writeInPlace(fileName, current, text);
}

} // namespace

SaveResult SaveNotes(const std::string& fileName, std::string_view text, const SaveOptions& options)
{
    const std::string target = followLinks(fileName);
    SaveLock lock(directoryOf(target), target);

    SaveResult result;
    struct stat old;
    const bool exists = posix::statOf(target, old);
    if (!exists && errno == ELOOP)
        throw NotesError(readErrorMessage(ELOOP));
    if (exists && !S_ISREG(old.st_mode)) {
        writeToDevice(fileName, target, text);
        return result;
    }
    if (exists) {
        // A file we may not write is refused, never silently replaced by a rename.
        UniqueFd current = openWithoutWaiting(target, O_WRONLY);
        if (!current || !posix::statOf(current.get(), old))
            throw NotesError(createErrorMessage(fileName, errno));
        if (!S_ISREG(old.st_mode)) { // it turned into something else since the stat
            writeToDevice(fileName, target, text);
            return result;
        }
        if (needsBackup(old, options))
            result.backup = keepBackup(target, old);
        saveOver(fileName, target, current.get(), old, text);
    } else if (!replaceWhole(fileName, target, text, nullptr)) {
        throw NotesError(createErrorMessage(fileName, errno));
    }
    lock.syncFolder();
    if (posix::statOf(target, old))
        result.saved = FileStamp(old);
    return result;
}

} // namespace store
