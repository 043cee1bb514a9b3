#pragma once

#include "store/posix_file.h"

#include <chrono>
#include <string>
#include <string_view>

namespace store {

// The user's own folder for what Mernot keeps away from the notes: copies of the notes that
// could not be made beside them or made way for newer ones, rescue copies of a sheet that
// could not be saved, and the records of saves under way where the notes' folder takes no new
// files. It is $XDG_STATE_HOME/mernot, or ~/.local/state/mernot where XDG_STATE_HOME is unset
// or not an absolute path (as the XDG base directory rules say), and also where a folder or
// link on the way to $XDG_STATE_HOME/mernot is neither this user's nor root's, or the folder
// itself is not this user's: someone else could read, remove or redirect what goes there.
class StateFolder {
public:
    // The folder's path; empty when there is no home folder to put it in.
    static std::string path();

    // Makes the folder where it is missing, with its missing parents, each 0700, and checks
    // the way to it again. Its path, or empty with errno set. Says on standard error when
    // it passes over $XDG_STATE_HOME.
    static std::string prepare();

    // A name in the folder for a file about the notes file at absolutePath: the path in one
    // name ('/' as '!', '!' as "%21" and '%' as "%25", so that no two paths share a name)
    // followed by suffix. Where that passes the longest name a folder holds, the path's
    // start gives way to a short hash of the whole path, so that its end, the file's own
    // name, stays readable.
    static std::string nameFor(const std::string& absolutePath, std::string_view suffix);

    // A lock on the state folder at path, held while the object lives where no other process
    // holds it, never waited for. Whoever makes a temporary file there holds it until the
    // file is gone or renamed, when it can; so a holder alone may take a temporary file
    // there for one a crash left, and two rescues at once never take each other's.
    class Sweep {
    public:
        explicit Sweep(const std::string& path);
        bool isAlone() const { return alone_; }

    private:
        posix::UniqueFd fd_;
        bool alone_ = false;
    };

    // The local date and time of moment, for names: "2025-01-31_14-05-09".
    static std::string timeOf(std::chrono::system_clock::time_point moment);
};

} // namespace store
