/*
 * Puts names, links and the process's identity behind thin calls to the kernel and the C library,
 * with results as bools or plain values. No state is kept between calls; results go into the
 * caller's strings, vectors and structs. Most functions are a single call, while the others add
 * what the raw interface leaves to its user: growing buffers, repeating interrupted calls,
 * trimming results and telling an end from a failure.
 */
#include "store/posix_names.h"

#include "store/posix_file.h"

#include <algorithm>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <memory>
#include <pwd.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>

// Links, names in folders and the process's own identity.
namespace store::posix {

bool linkStatOf(const std::string& path, struct stat& info)
{
    return ::lstat(path.c_str(), &info) == 0;
}

bool readLink(const std::string& path, std::string& target)
{
    // A link's target is at most PATH_MAX bytes; one more tells a cut target from a whole.
    target.resize(PATH_MAX + 1);
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0)
        return false;
    if (size_t(length) == target.size()) {
        errno = ENAMETOOLONG;
        return false;
    }
    // readlink adds no NUL and reports only the length: a target "a.txt" shrinks the string from
    // PATH_MAX + 1 to 5.
    target.resize(size_t(length));
    return true;
}

bool workingFolder(std::string& path)
{
    path.resize(PATH_MAX);
    if (::getcwd(path.data(), path.size()) == nullptr)
        return false;
    // getcwd ends the path with a NUL inside the buffer; cutting there makes size() the path's
    // length.
    path.resize(path.find('\0'));
    return true;
}

bool rename(const std::string& from, const std::string& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool renameWithoutReplacing(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Only these two say that the flag or the call is unsupported; others, such as EEXIST, are the
    // final answer.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot rename without replacing: a new link cannot replace either.
    if (!link(from, to))
        return false;
    removeFile(from); // should it fail, the file has both names, as promised
    return true;
}

bool link(const std::string& existing, const std::string& newName)
{
    return ::link(existing.c_str(), newName.c_str()) == 0;
}

bool linkOpenFile(int fd, const std::string& newName)
{
    const std::string open = "/proc/self/fd/" + std::to_string(fd);
    // The /proc entry is itself a symbolic link, so without AT_SYMLINK_FOLLOW the call would try
    // to link that entry, not the open file.
    return ::linkat(AT_FDCWD, open.c_str(), AT_FDCWD, newName.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool removeFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

bool makeFolder(const std::string& path, mode_t mode)
{
    return ::mkdir(path.c_str(), mode) == 0;
}

// Names are appended to what the vector holds, and those read before a failure stay in it.
bool namesIn(const std::string& folder, std::vector<std::string>& names)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return false;
    // readdir returns null both at the end and on failure; only an errno cleared before each call
    // tells them apart.
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
        errno = 0;
    }
    return errno == 0;
}

pid_t processId()
{
    return ::getpid();
}

bool homeOfUser(std::string& home)
{
    passwd entry;
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // getpwuid_r returns its error instead of promising errno, and an unknown user is no error but
    // a null found, so errno is set here.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !entry.pw_dir) {
        errno = ENOENT;
        return false;
    }
    // Copied, because pw_dir points into buffer, which ends with this call.
    home = entry.pw_dir;
    return true;
}

uid_t effectiveUser()
{
    return ::geteuid();
}

bool isInGroup(gid_t group)
{
    // The supplementary list need not include the effective group.
    if (group == ::getegid())
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int filled = ::getgroups(count, groups.data());
    return filled > 0 &&
           std::find(groups.begin(), groups.begin() + filled, group) != groups.begin() + filled;
}

bool isUserInGroup(uid_t user, gid_t group)
{
    passwd entry;
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return false;
    if (entry.pw_gid == group)
        return true;
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // When the array is too small, count becomes the number needed: with 100 groups, the first
    // call turns 64 into 100 and the second fits.
    while (::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0 &&
           size_t(count) > groups.size())
        groups.resize(size_t(count));
    groups.resize(size_t(std::max(count, 0)));
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

bool keepsSetIdBitsOnWrite()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    // Capabilities come in 32-bit words: CAP_FSETID, 4, is bit 4 of word 0.
    return (data[CAP_FSETID / 32].effective & (1U << (CAP_FSETID % 32))) != 0;
}

void sayOnStandardError(std::string_view line)
{
    std::string text = "mernot: ";
    text.append(line).append("\n");
    writeAll(STDERR_FILENO, text);
}

bool randomBytes(void* buffer, size_t size)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    // getrandom may deliver fewer bytes than asked or be interrupted, so the loop continues after
    // what came.
    while (size > 0) {
        const ssize_t n = ::getrandom(bytes, size, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace store::posix
