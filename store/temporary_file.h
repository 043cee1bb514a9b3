#pragma once

#include "store/posix_file.h"

#include <string>

namespace store {

// A new file beside a target, to be renamed over it (or to a name of its own) once
// complete; removed again unless it is. Its name is the target's, hidden, with the process
// id and a random part: ".Mernot.dat.tmp-<pid>-<random>", the target's part shortened
// where the whole would be too long for a name. The random part means nobody can create
// the name first (in a shared folder) to make saves fail or to read them.
class TemporaryFile {
public:
    // Creates the file with O_EXCL, so that nobody else can open it while it holds the
    // text; a clash with an existing name is retried with another name. mode is handed to
    // the creation, so the umask or the folder's default ACL apply to it as they would to
    // any new file. Check the object afterwards: on failure errno tells why.
    TemporaryFile(const std::string& folder, const std::string& target, mode_t mode = 0600);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    explicit operator bool() const { return bool(fd_); }
    int fd() const { return fd_.get(); }
    bool close() { return fd_.close(); }
    // Renames the file over target; false with errno set on failure.
    bool renameOnto(const std::string& target);
    // Gives the file the name, which must not exist yet; false with errno set (EEXIST).
    bool renameToNew(const std::string& name);

    // Removes the temporary files of target that a crashed save left behind: only those
    // named as this class names them and owned by this user, never another user's file.
    // Call it only under the folder lock, when no other save of ours can be writing one.
    static void removeStale(const std::string& folder, const std::string& target);

private:
    std::string path_;
    posix::UniqueFd fd_;
    bool created_ = false;
    bool committed_ = false;
};

} // namespace store
