#include "store/temporary_file.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

constexpr char Marker[] = ".tmp-";
constexpr int Attempts = 100;

// ".Mernot.dat.tmp-" for a target named Mernot.dat: hidden, and named after the target.
std::string prefixFor(const std::string& target)
{
    const size_t slash = target.rfind('/');
    std::string prefix = ".";
    prefix.append(target, slash == std::string::npos ? 0 : slash + 1);
    prefix.append(Marker);
    return prefix;
}

// Twelve letters and digits from the kernel's random source: 71 bits, as unguessable as
// the name of a mkostemp(3) file and more.
std::string randomPart()
{
    constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[12];
    if (!posix::randomBytes(bytes, sizeof bytes))
        return {};
    std::string part;
    for (const unsigned char byte : bytes)
        part += Alphabet[byte % (sizeof Alphabet - 1)];
    return part;
}

} // namespace

TemporaryFile::TemporaryFile(const std::string& folder, const std::string& target)
{
    const std::string prefix = folder + "/" + prefixFor(target) + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        const std::string random = randomPart();
        if (random.empty())
            return; // errno from getrandom
        path_ = prefix + random;
        fd_ = posix::openFile(path_, O_RDWR | O_CREAT | O_EXCL, 0600);
        created_ = bool(fd_);
        if (created_ || errno != EEXIST)
            return;
    }
}

TemporaryFile::~TemporaryFile()
{
    if (created_ && !committed_) {
        fd_.close();
        ::unlink(path_.c_str());
    }
}

bool TemporaryFile::renameOnto(const std::string& target)
{
    committed_ = ::rename(path_.c_str(), target.c_str()) == 0;
    return committed_;
}

void TemporaryFile::removeStale(const std::string& folder, const std::string& target)
{
    const std::string prefix = prefixFor(target);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix))
            continue;
        struct stat info;
        if (::fstatat(::dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
            ::unlinkat(::dirfd(dir.get()), entry->d_name, 0);
    }
}

} // namespace store
