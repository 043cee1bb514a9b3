#include "store/save_record.h"

#include "store/file_paths.h"
#include "store/notes_error.h"
#include "store/posix_file.h"
#include "store/state_folder.h"
#include "store/temporary_file.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>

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

// Writes a record naming copy at path, through a new file in folder, locked and on disk.
std::unique_ptr<TemporaryFile> writeRecord(const std::string& folder, const std::string& path,
                                           const std::string& copy)
{
    TemporaryFile::removeStale(folder, path);
    auto file = std::make_unique<TemporaryFile>(folder, path);
    if (!*file || !posix::writeAll(file->fd(), absolutePathOf(copy) + "\n") ||
        !posix::syncData(file->fd()) || posix::lockExclusive(file->fd(), 0) != posix::Wait::Ready ||
        !file->renameOnto(path))
        return nullptr;
    if (const posix::UniqueFd fd = posix::openFolder(folder))
        posix::sync(fd.get());
    return file;
}

// The copy a record names, when the record at path is this user's and no save holds it;
// the record is removed then. Empty otherwise.
std::string takeRecord(const std::string& path)
{
    const posix::UniqueFd file = posix::openWithoutWaiting(path, O_RDONLY | O_NOFOLLOW);
    struct stat info;
    if (!file || !posix::statOf(file.get(), info) || !S_ISREG(info.st_mode) ||
        info.st_uid != posix::effectiveUser() ||
        posix::lockExclusive(file.get(), 0) != posix::Wait::Ready)
        return {};
    std::string content;
    char buffer[512];
    posix::readChunks(file.get(), buffer, sizeof buffer, 0, [&](std::string_view bytes) {
        content.append(bytes);
        return content.size() <= MaxRecordSize;
    });
    posix::removeFile(path);
    const std::string copy = content.substr(0, content.find('\n'));
    struct stat copyInfo;
    return copy.starts_with('/') && posix::statOf(copy, copyInfo) ? copy : std::string();
}

} // namespace

SaveRecord::SaveRecord(const std::string& target, const std::string& copy)
{
    path_ = besidePathOf(target);
    if (!path_.empty())
        file_ = writeRecord(directoryOf(target), path_, copy);
    if (file_)
        return;
    const int besideError = errno;
    const std::string tried = path_.empty() ? target + Suffix : path_;
    if (const std::string folder = StateFolder::prepare(); !folder.empty()) {
        path_ = statePathOf(target, folder);
        file_ = writeRecord(folder, path_, copy);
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

std::vector<std::string> SaveRecord::takeUnfinished(const std::string& target)
{
    const std::string stateFolder = StateFolder::path();
    std::vector<std::string> copies;
    for (const std::string& path :
         {besidePathOf(target), stateFolder.empty() ? "" : statePathOf(target, stateFolder)}) {
        if (path.empty())
            continue;
        if (std::string copy = takeRecord(path); !copy.empty())
            copies.push_back(std::move(copy));
    }
    return copies;
}

} // namespace store
