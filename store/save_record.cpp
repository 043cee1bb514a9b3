#include "store/save_record.h"

#include "store/file_paths.h"
#include "store/notes_error.h"
#include "store/posix_file.h"
#include "store/posix_names.h"
#include "store/state_folder.h"
#include "store/temporary_file.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <optional>

namespace store {

namespace {

constexpr char Suffix[] = ".saving";
// A record holds one path and a line break.
constexpr size_t MaxRecordSize = PATH_MAX + 1;

// The record beside target; empty where its name would be too long.
std::string besidePathOf(const std::string& target)
{
    std::string name = ".";
    name.append(baseNameOf(target)).append(Suffix);
    return name.size() > NAME_MAX ? std::string() : directoryOf(target) + "/" + name;
}

std::string statePathOf(const std::string& target, const std::string& folder)
{
    return folder + "/" + StateFolder::nameFor(absolutePathOf(target), Suffix);
}

// Writes a record naming copy at path, through a new file in folder, locked and on disk;
// first, with sweep (only under a lock of the folder), takes the temporary files of records
// that a crash left there.
std::unique_ptr<TemporaryFile> writeRecord(const std::string& folder, const std::string& path,
                                           const std::string& copy, bool sweep)
{
    if (sweep)
        TemporaryFile::removeStale(folder, path);
    auto file = std::make_unique<TemporaryFile>(folder, path);
    if (!*file || !posix::writeAll(file->fd(), std::string(baseNameOf(copy)) + "\n") ||
        !posix::syncData(file->fd()) || posix::lockExclusive(file->fd(), 0) != posix::Wait::Ready ||
        !file->renameOnto(path))
        return nullptr;
    if (const posix::UniqueFd fd = posix::openFolder(folder))
        posix::sync(fd.get());
    return file;
}

// Whether the file described by info may be trusted as this user's own: a file of another
// user's, or with another name elsewhere (a hard link to a file of the user's choosing by
// someone else), could make the start-up box name any file.
bool isOwnAndSingle(const struct stat& info)
{
    return S_ISREG(info.st_mode) && info.st_uid == posix::effectiveUser() && info.st_nlink == 1;
}

// The copy that a record names: a name beside target or in the state folder, or, from
// earlier versions, an absolute path. Empty, with a word on standard error for a copy that
// is not to be trusted, when there is none.
std::string copyNamed(const std::string& name, const std::string& target,
                      const std::string& stateFolder)
{
    std::vector<std::string> places;
    if (name.starts_with('/'))
        places.push_back(name);
    else if (!name.empty() && name.find('/') == std::string::npos && name != "." && name != "..") {
        places.push_back(directoryOf(target) + "/" + name);
        if (!stateFolder.empty())
            places.push_back(stateFolder + "/" + name);
    }
    for (const std::string& path : places) {
        struct stat info;
        if (!posix::linkStatOf(path, info))
            continue;
        if (isOwnAndSingle(info))
            return path;
        posix::sayOnStandardError("passed over " + path +
                                  ": a copy named by a save record that is not this user's "
                                  "own file with one link");
    }
    return {};
}

// The save that the record at path tells of, when it is this user's and no save holds it.
std::optional<SaveRecord::Unfinished> readRecord(const std::string& path, const std::string& target,
                                                 const std::string& stateFolder)
{
    const posix::UniqueFd file = posix::openWithoutWaiting(path, O_RDONLY | O_NOFOLLOW);
    struct stat info;
    if (!file || !posix::statOf(file.get(), info))
        return std::nullopt;
    if (!isOwnAndSingle(info)) {
        posix::sayOnStandardError("passed over " + path +
                                  ": a save record that is not this user's own file with one "
                                  "link");
        return std::nullopt;
    }
    if (posix::lockExclusive(file.get(), 0) != posix::Wait::Ready)
        return std::nullopt; // a save under way
    std::string content;
    char buffer[512];
    posix::readChunks(file.get(), buffer, sizeof buffer, 0, [&](std::string_view bytes) {
        content.append(bytes);
        return content.size() <= MaxRecordSize;
    });
    SaveRecord::Unfinished unfinished;
    unfinished.record = path;
    unfinished.device = info.st_dev;
    unfinished.inode = info.st_ino;
    unfinished.copyName = content.substr(0, content.find('\n'));
    unfinished.copy = copyNamed(unfinished.copyName, target, stateFolder);
    return unfinished;
}

} // namespace

SaveRecord::SaveRecord(const std::string& target, const std::string& copy)
{
    path_ = besidePathOf(target);
    if (!path_.empty())
        file_ = writeRecord(directoryOf(target), path_, copy, true); // under the save's lock
    if (file_)
        return;
    const int besideError = errno;
    const std::string tried = path_.empty() ? target + Suffix : path_;
    if (const std::string folder = StateFolder::prepare(); !folder.empty()) {
        path_ = statePathOf(target, folder);
        const StateFolder::Sweep sweep(folder);
        file_ = writeRecord(folder, path_, copy, sweep.isAlone());
    }
    if (!file_)
        throw NotesError(createErrorMessage(tried, besideError));
}

SaveRecord::~SaveRecord() = default;

void SaveRecord::remove()
{
    posix::removeFile(path_);
    file_.reset();
}

std::vector<SaveRecord::Unfinished> SaveRecord::findUnfinished(const std::string& target)
{
    return findUnfinished(target, StateFolder::path());
}

std::vector<SaveRecord::Unfinished> SaveRecord::findUnfinished(const std::string& target,
                                                               const std::string& stateFolder)
{
    std::vector<Unfinished> found;
    for (const std::string& path :
         {besidePathOf(target), stateFolder.empty() ? "" : statePathOf(target, stateFolder)}) {
        if (path.empty())
            continue;
        if (std::optional<Unfinished> unfinished = readRecord(path, target, stateFolder))
            found.push_back(std::move(*unfinished));
    }
    return found;
}

void SaveRecord::dismiss(const Unfinished& unfinished)
{
    const posix::UniqueFd file =
        posix::openWithoutWaiting(unfinished.record, O_RDONLY | O_NOFOLLOW);
    struct stat info;
    if (file && posix::statOf(file.get(), info) && info.st_dev == unfinished.device &&
        info.st_ino == unfinished.inode && isOwnAndSingle(info) &&
        posix::lockExclusive(file.get(), 0) == posix::Wait::Ready)
        posix::removeFile(unfinished.record);
}

} // namespace store
