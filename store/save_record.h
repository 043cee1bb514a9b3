#pragma once

#include <memory>
#include <string>
#include <vector>

namespace store {

class TemporaryFile;

// The durable sign that a save is writing into the notes file itself, naming the copy of
// the notes from before it. While the save runs the record is locked, so that another
// start does not take it for a save cut short; a save that finishes removes it; one cut
// short (a crash, a power cut) leaves it for the next start to find.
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

    // The copies named by the records of saves of target that were cut short, in both
    // places; only this user's records, and none a save still under way holds. Those
    // records are removed: from now on the copies are ordinary copies.
    static std::vector<std::string> takeUnfinished(const std::string& target);

private:
    std::string path_;
    std::unique_ptr<TemporaryFile> file_; // open, and locked, as long as the record is ours
};

} // namespace store
