#include "store/keep_copy.h"

#include "store/file_identity.h"
#include "store/file_paths.h"
#include "store/notes_error.h"
#include "store/posix_file.h"
#include "store/posix_names.h"
#include "store/state_folder.h"
#include "store/temporary_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <vector>

namespace store {

namespace {

constexpr size_t BufferSize = 256 * 1024;
// How many names a copy tries before it gives up on a place: enough for any number of
// copies made at the same time.
constexpr unsigned NameAttempts = 1000;

// The number N of a name "<base>.~N~"; 0 for any other name.
unsigned numberOf(std::string_view name, std::string_view base)
{
    if (!name.starts_with(base) || !name.substr(base.size()).starts_with(".~") ||
        !name.ends_with('~'))
        return 0;
    const std::string_view digits = name.substr(base.size() + 2, name.size() - base.size() - 3);
    unsigned number = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9' || number > 100'000'000)
            return 0;
        number = number * 10 + unsigned(digit - '0');
    }
    return digits.empty() || digits.front() == '0' ? 0 : number;
}

// The highest N among the names "<base>.~N~" in folder: 0 when there are none, and when
// the folder cannot be listed (the names are then tried from 1 on).
unsigned highestNumber(const std::string& folder, std::string_view base)
{
    std::vector<std::string> names;
    posix::namesIn(folder, names);
    unsigned highest = 0;
    for (const std::string& name : names)
        highest = std::max(highest, numberOf(name, base));
    return highest;
}

// Makes the names of folder durable.
void syncFolder(const std::string& folder)
{
    if (const posix::UniqueFd fd = posix::openFolder(folder))
        posix::sync(fd.get());
}

// Calls publish(name) with the names made by nameNumber(1), nameNumber(2), ... until one
// is free; that name, or empty with errno set. tried receives the first name.
template <typename NameNumber, typename Publish>
std::string publishUnder(NameNumber nameNumber, unsigned first, Publish publish, std::string& tried)
{
    tried = nameNumber(first);
    for (unsigned number = first; number < first + NameAttempts; ++number) {
        const std::string name = nameNumber(number);
        if (publish(name))
            return name;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

// Copies the first size bytes of source into out, leaving holes as holes: a sparse file of
// gigabytes costs what its data costs.
bool copyBytes(int source, int out, off_t size)
{
    const auto buffer = std::make_unique_for_overwrite<char[]>(BufferSize);
    for (off_t at = 0; at < size;) {
        off_t data = posix::nextData(source, at);
        if (data < 0 && errno == ENXIO)
            break; // nothing but a hole up to the end
        if (data < 0)
            data = at; // a file system that cannot tell: all of it is data
        if (data >= size)
            break;
        off_t hole = posix::nextHole(source, data);
        if (hole < 0 || hole > size)
            hole = size;
        if (!posix::copyRange(source, out, data, hole - data, buffer.get(), BufferSize))
            return false;
        at = hole;
    }
    return posix::truncate(out, size);
}

// Fills the new file out with the bytes of source and gives it the readers of the original;
// on disk when this returns true.
bool fillInto(int out, int source, const struct stat& info)
{
    if (!copyBytes(source, out, info.st_size) || !posix::syncData(out))
        return false;
    FileIdentity(source, info).applyToCopy(out);
    return posix::sync(out);
}

bool fillCopy(TemporaryFile& copy, int source, const struct stat& info)
{
    return fillInto(copy.fd(), source, info) && copy.close();
}

// Whether errno tells of a file system that has no hard links, nor a rename that keeps an
// existing name (exFAT through FUSE: EPERM for the link, EINVAL for the rename).
bool lacksLinks()
{
    return errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL;
}

std::string copyBeside(const std::string& target, int source, const struct stat& info, CopyWay way,
                       std::string& tried)
{
    const std::string folder = directoryOf(target);
    const std::string base(baseNameOf(target));
    const auto nameNumber = [&](unsigned n) {
        std::string name = target;
        return name.append(".~").append(std::to_string(n)).append("~");
    };
    const unsigned first = highestNumber(folder, base) + 1;
    tried = nameNumber(first);
    std::string name;
    if (way == CopyWay::Link) {
        name = publishUnder(
            nameNumber, first, [&](const std::string& n) { return posix::linkOpenFile(source, n); },
            tried);
        if (!name.empty())
            return name;
        // No hard link here (fs.protected_hardlinks, a file system without them): the bytes.
    }
    {
        TemporaryFile copy(folder, target);
        if (!copy || !fillCopy(copy, source, info))
            return {};
        name = publishUnder(
            nameNumber, first, [&](const std::string& n) { return copy.renameToNew(n); }, tried);
        if (!name.empty() || !lacksLinks())
            return name;
    }
    // Nothing can take a name without replacing what has it: the copy is made under its own
    // name, which O_EXCL keeps from anything there. A crash while it is filled leaves it
    // part-made, beside the whole notes.
    posix::UniqueFd made;
    name = publishUnder(
        nameNumber, first,
        [&](const std::string& n) {
            made = posix::openFile(n, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
            return bool(made);
        },
        tried);
    if (name.empty())
        return {};
    if (!fillInto(made.get(), source, info) || !made.close()) {
        const int error = errno;
        posix::removeFile(name);
        errno = error;
        return {};
    }
    return name;
}

// Writes a new file into the state folder with fill(TemporaryFile&), named after target,
// the time and the kind; its path, or empty with errno set.
template <typename Fill>
std::string keepInStateFolder(const std::string& target, const std::string& kind,
                              std::chrono::system_clock::time_point now, Fill fill)
{
    const std::string folder = StateFolder::prepare();
    if (folder.empty())
        return {};
    const std::string absolute = absolutePathOf(target);
    const std::string suffix = kind + StateFolder::timeOf(now);
    const auto nameNumber = [&](unsigned n) {
        std::string numbered = suffix;
        if (n > 1)
            numbered.append("-").append(std::to_string(n));
        return folder + "/" + StateFolder::nameFor(absolute, numbered);
    };
    const std::string temporaryOf = folder + "/" + StateFolder::nameFor(absolute, "");
    const StateFolder::Sweep sweep(folder);
    if (sweep.isAlone())
        TemporaryFile::removeStale(folder, temporaryOf);
    TemporaryFile file(folder, temporaryOf);
    if (!file || !fill(file))
        return {};
    std::string tried;
    std::string name = publishUnder(
        nameNumber, 1, [&](const std::string& n) { return file.renameToNew(n); }, tried);
    if (!name.empty())
        syncFolder(folder);
    return name;
}

} // namespace

std::string nextCopyName(const std::string& target)
{
    return target + ".~" +
           std::to_string(highestNumber(directoryOf(target), baseNameOf(target)) + 1) + "~";
}

std::string keepCopy(const std::string& target, int source, const struct stat& info, CopyWay way,
                     std::chrono::system_clock::time_point now)
{
    std::string tried;
    std::string copy = copyBeside(target, source, info, way, tried);
    if (!copy.empty()) {
        syncFolder(directoryOf(target));
        return copy;
    }
    const int besideError = errno;
    copy = keepInStateFolder(target, ".", now,
                             [&](TemporaryFile& file) { return fillCopy(file, source, info); });
    if (copy.empty())
        throw NotesError(createErrorMessage(tried, besideError));
    return copy;
}

void moveOldCopies(const std::string& target, std::chrono::system_clock::time_point now)
{
    const std::string folder = directoryOf(target);
    const std::string base(baseNameOf(target));
    std::vector<std::string> names;
    if (!posix::namesIn(folder, names))
        return;
    std::vector<unsigned> numbers;
    for (const std::string& name : names)
        if (const unsigned number = numberOf(name, base); number > 0)
            numbers.push_back(number);
    if (numbers.size() <= MaxCopiesBeside)
        return;
    std::sort(numbers.begin(), numbers.end());
    size_t excess = numbers.size() - MaxCopiesBeside;
    bool moved = false;
    for (const unsigned number : numbers) {
        if (excess == 0)
            break;
        const std::string copy = target + ".~" + std::to_string(number) + "~";
        const posix::UniqueFd source = posix::openWithoutWaiting(copy, O_RDONLY | O_NOFOLLOW);
        struct stat info;
        // Only a copy of this user's own: another's is not this user's to move, and a copy with
        // a second name is more than a copy.
        if (!source || !posix::statOf(source.get(), info) || !S_ISREG(info.st_mode) ||
            info.st_uid != posix::effectiveUser() || info.st_nlink != 1)
            continue;
        const std::string kept = keepInStateFolder(
            target, ".~" + std::to_string(number) + "~.", now,
            [&](TemporaryFile& file) { return fillCopy(file, source.get(), info); });
        if (kept.empty())
            return; // the state folder takes nothing: the copies stay where they are
        posix::removeFile(copy);
        moved = true;
        --excess;
    }
    if (moved)
        syncFolder(folder);
}

namespace {

// Writes bytes to a new private file in the state folder, named after target, kind and now.
std::string keepBytesInStateFolder(const std::string& target, std::string_view bytes,
                                   const std::string& kind,
                                   std::chrono::system_clock::time_point now)
{
    const std::string copy = keepInStateFolder(target, kind, now, [bytes](TemporaryFile& file) {
        return posix::writeAll(file.fd(), bytes) && posix::sync(file.fd()) && file.close();
    });
    if (copy.empty())
        throw NotesError(createErrorMessage(
            StateFolder::path() + "/" + StateFolder::nameFor(absolutePathOf(target), ""), errno));
    return copy;
}

} // namespace

std::string keepRescueCopy(const std::string& target, std::string_view bytes,
                           std::chrono::system_clock::time_point now)
{
    return keepBytesInStateFolder(target, bytes, ".unsaved-", now);
}

std::string keepRecoveredCopy(const std::string& target, std::string_view bytes,
                              std::chrono::system_clock::time_point now)
{
    return keepBytesInStateFolder(target, bytes, ".recovered-", now);
}

} // namespace store
