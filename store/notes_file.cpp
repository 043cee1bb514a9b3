#include "store/notes_file.h"

#include "store/notes_error.h"
#include "store/posix_file.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace store {

using posix::UniqueFd;

void LoadNotes(const std::string& fileName, const LineSink& appendLine)
{
    UniqueFd file = posix::openFile(fileName, O_RDONLY);
    if (!file)
        throw NotesError(readErrorMessage(errno));
    LineSplitter splitter(appendLine);
    constexpr size_t ChunkSize = 256 * 1024;
    const auto chunk = std::make_unique_for_overwrite<char[]>(ChunkSize);
    for (;;) {
        const ssize_t n = posix::readSome(file.get(), chunk.get(), ChunkSize);
        if (n < 0)
            throw NotesError(readErrorMessage(errno));
        if (n == 0) {
            splitter.finish();
            return;
        }
        if (!splitter.feed({chunk.get(), static_cast<size_t>(n)}))
            return;
    }
}

namespace {

constexpr char TemporaryMarker[] = ".tmp-";

std::string directoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// ".Mernot.dat.tmp-" for a target named Mernot.dat: hidden, and named after the target.
std::string temporaryPrefixFor(const std::string& target)
{
    const size_t slash = target.rfind('/');
    std::string prefix = ".";
    prefix.append(target, slash == std::string::npos ? 0 : slash + 1);
    prefix.append(TemporaryMarker);
    return prefix;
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
    return path; // a loop of links: the open below reports it
}

// Holds an exclusive lock on a folder for the lifetime of the object. Saving under it
// means that of two programs saving at once, one finishes before the other starts.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder)
        : fd_(posix::openFile(folder, O_RDONLY | O_DIRECTORY))
    {
        if (fd_) {
            while (::flock(fd_.get(), LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    // Makes a rename inside the folder durable.
    void sync() const
    {
        if (fd_)
            ::fsync(fd_.get());
    }

private:
    UniqueFd fd_;
};

// Temporary files of ours are named after the target, so a save can recognise and remove
// those that a crashed save left behind. Only called under the folder lock, when no other
// save of ours can be writing one.
void removeStaleTemporaries(const std::string& folder, const std::string& prefix)
{
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name.starts_with(prefix))
            ::unlink((folder + "/" + std::string(name)).c_str());
    }
}

void writeInPlace(const std::string& fileName, const std::string& target, std::string_view text)
{
    UniqueFd file = posix::openFile(target, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (!file)
        throw NotesError(createErrorMessage(fileName, errno));
    if (!posix::writeAll(file.get(), text) || !file.close())
        throw NotesError(StreamWriteError);
}

// A new temporary file beside the target; removed again unless it is committed.
class TemporaryFile {
public:
    TemporaryFile(const std::string& folder, const std::string& prefix)
    {
        for (int attempt = 0; attempt < 100 && !fd_; ++attempt) {
            path_ =
                folder + "/" + prefix + std::to_string(::getpid()) + "-" + std::to_string(attempt);
            // The mode is what a plainly created file would get under the umask.
            fd_ = posix::openFile(path_, O_WRONLY | O_CREAT | O_EXCL, 0666);
            if (!fd_ && errno != EEXIST)
                break;
        }
    }
    ~TemporaryFile()
    {
        if (!committed_) {
            fd_.close();
            ::unlink(path_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    explicit operator bool() const { return bool(fd_); }
    int fd() const { return fd_.get(); }
    bool close() { return fd_.close(); }
    bool renameOnto(const std::string& target)
    {
        committed_ = ::rename(path_.c_str(), target.c_str()) == 0;
        return committed_;
    }

private:
    std::string path_;
    UniqueFd fd_;
    bool committed_ = false;
};

// Gives the temporary file the owner and permission bits of the file it replaces.
bool copyOwnerAndMode(int fd, const struct stat& old)
{
    // Only root may give a file away; anyone else owns the old file already.
    const bool ownerKept = ::fchown(fd, old.st_uid, old.st_gid) == 0 || errno == EPERM;
    return ownerKept && ::fchmod(fd, old.st_mode & 07777) == 0;
}

} // namespace

void SaveNotes(const std::string& fileName, std::string_view text)
{
    const std::string target = followLinks(fileName);
    const std::string folder = directoryOf(target);
    const std::string temporaryPrefix = temporaryPrefixFor(target);
    FolderLock lock(folder);

    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return writeInPlace(fileName, target, text);
    if (exists) {
        // A file we may not write is refused, never silently replaced by a rename.
        if (!posix::openFile(target, O_WRONLY))
            throw NotesError(createErrorMessage(fileName, errno));
    }

    removeStaleTemporaries(folder, temporaryPrefix);
    TemporaryFile temporary(folder, temporaryPrefix);
    if (!temporary) {
        const int err = errno;
        // A folder that refuses new files, while the notes file itself is writable. Not a
        // full disk: writing over the old notes there could lose both texts.
        if (exists && (err == EACCES || err == EPERM))
            return writeInPlace(fileName, target, text);
        throw NotesError(createErrorMessage(fileName, err));
    }
    if (exists && !copyOwnerAndMode(temporary.fd(), old))
        throw NotesError(createErrorMessage(fileName, errno));
    if (!posix::writeAll(temporary.fd(), text) || ::fsync(temporary.fd()) != 0 ||
        !temporary.close())
        throw NotesError(StreamWriteError);
    if (!temporary.renameOnto(target))
        throw NotesError(createErrorMessage(fileName, errno));
    lock.sync();
}

} // namespace store
