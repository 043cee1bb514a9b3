#pragma once

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace store {

class TemporaryFile;

// The durable sign that a save is writing into the notes file itself, naming the copy of
// the notes from before it by its name alone: the copy lies beside the notes or in the state
// folder, wherever the notes' folder was moved or mounted since. While the save runs the record is
// locked, so that another start does not take it for a save cut short; a save that finishes removes
// it; one cut short (a crash, a power cut) leaves it for the next start to find.
class SaveRecord {
public:
    // Writes the record of target beside it, ".<name>.saving", or where no file can be made
    // there, in the state folder; on disk when this returns. Throws NotesError when neither
    // place takes it.
    SaveRecord(const std::string& target, const std::string& copy);
    // Leaves the record where it is, unless remove() came first.
    ~SaveRecord();
    SaveRecord(const SaveRecord&) = delete;
    SaveRecord& operator=(const SaveRecord&) = delete;

    // The save finished: the record goes.
    void remove();

    // A save of target that was cut short, as its record tells.
    struct Unfinished {
        std::string record; // the record's path
        dev_t device = 0;   // and the file it was when found
        ino_t inode = 0;
        std::string copy;     // the copy of the notes from before the save; empty when gone
        std::string copyName; // the name the record gives it
    };

    // The saves of target that were cut short, by their records in both places: only records
    // of this user's with one link, and none a save still under way holds; the copy only
    // where it is this user's, with one link. What is passed over for its owner or links is
    // said on standard error. The records stay until dismiss().
    static std::vector<Unfinished> findUnfinished(const std::string& target);
    // The same with the state folder's path given (StateFolder::path(), empty for none).
    static std::vector<Unfinished> findUnfinished(const std::string& target,
                                                  const std::string& stateFolder);

    // Removes the record of unfinished, once the user was told of it, if it is still the
    // file found: from then on the copy is an ordinary copy.
    static void dismiss(const Unfinished& unfinished);

private:
    std::string path_;
    std::unique_ptr<TemporaryFile> file_; // open, and locked, as long as the record is ours
};

} // namespace store
