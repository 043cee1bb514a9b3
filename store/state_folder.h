#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace store {

// The user's own folder for what Mernot keeps away from the notes: copies of the notes that
// could not be made beside them, rescue copies of a sheet that could not be saved, and the
// records of saves under way where the notes' folder takes no new files. It is
// $XDG_STATE_HOME/mernot, or ~/.local/state/mernot where XDG_STATE_HOME is unset or not
// an absolute path (as the XDG base directory rules say).
class StateFolder {
public:
    // The folder's path; empty when there is no home folder to put it in.
    static std::string path();

    // Makes the folder where it is missing, with its missing parents, each 0700, and checks
    // that it is this user's own. Its path, or empty with errno set.
    static std::string prepare();

    // A name in the folder for a file about the notes file at absolutePath: the path in one
    // name ('/' as '!', '!' as "!!", as Emacs names its kept copies) followed by suffix.
    // Where that passes the longest name a folder holds, the path's start gives way to a
    // short hash of the whole path, so that its end, the file's own name, stays readable.
    static std::string nameFor(const std::string& absolutePath, std::string_view suffix);

    // The local date and time of moment, for names: "2025-01-31_14-05-09".
    static std::string timeOf(std::chrono::system_clock::time_point moment);
};

} // namespace store
