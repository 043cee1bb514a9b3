#include "store/temporary_file.h"

#include "store/posix_names.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <vector>

namespace store {

namespace {

constexpr char Marker[] = ".tmp-";
constexpr int Attempts = 100;
constexpr size_t RandomLength = 12;
// What follows the target's part of a name: the marker, a process id of at most seven
// digits (the kernel's largest is 4194304), a dash and the random part.
constexpr size_t SuffixLength = sizeof Marker - 1 + 7 + 1 + RandomLength;

// ".Mernot.dat.tmp-" for a target named Mernot.dat: hidden, and named after the target,
// whose name is cut where a whole name would pass NAME_MAX.
std::string prefixFor(const std::string& target)
{
    const size_t slash = target.rfind('/');
    const std::string_view name =
        std::string_view(target).substr(slash == std::string::npos ? 0 : slash + 1);
    std::string prefix = ".";
    prefix.append(name.substr(0, NAME_MAX - 1 - SuffixLength));
    prefix.append(Marker);
    return prefix;
}

// Twelve letters and digits from the kernel's random source: 71 bits, as unguessable as
// the name of a mkostemp(3) file and more.
std::string randomPart()
{
    constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[RandomLength];
    if (!posix::randomBytes(bytes, sizeof bytes))
        return {};
    std::string part;
    for (const unsigned char byte : bytes)
        part += Alphabet[byte % (sizeof Alphabet - 1)];
    return part;
}

} // namespace

TemporaryFile::TemporaryFile(const std::string& folder, const std::string& target, mode_t mode)
{
    const std::string prefix =
        folder + "/" + prefixFor(target) + std::to_string(posix::processId()) + "-";
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        const std::string random = randomPart();
        if (random.empty())
            return; // errno from getrandom
        path_ = prefix + random;
        fd_ = posix::openFile(path_, O_RDWR | O_CREAT | O_EXCL, mode);
        created_ = bool(fd_);
        if (created_ || errno != EEXIST)
            return;
    }
}

TemporaryFile::~TemporaryFile()
{
    if (created_ && !committed_) {
        fd_.close();
        posix::removeFile(path_);
    }
}

bool TemporaryFile::renameOnto(const std::string& target)
{
    committed_ = posix::rename(path_, target);
    return committed_;
}

bool TemporaryFile::renameToNew(const std::string& name)
{
    committed_ = posix::renameWithoutReplacing(path_, name);
    return committed_;
}

void TemporaryFile::removeStale(const std::string& folder, const std::string& target)
{
    const std::string prefix = prefixFor(target);
    std::vector<std::string> names;
    if (!posix::namesIn(folder, names))
        return;
    for (const std::string& name : names) {
        if (!name.starts_with(prefix))
            continue;
        const std::string path = folder + "/" + name;
        struct stat info;
        if (posix::linkStatOf(path, info) && S_ISREG(info.st_mode) &&
            info.st_uid == posix::effectiveUser())
            posix::removeFile(path);
    }
}

} // namespace store
