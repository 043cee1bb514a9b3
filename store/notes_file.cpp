/*
 * Holds what one window knows of its notes file, from the load through each save, and recovers
 * notes from journals left behind. The file is read first, with any failure kept as a value; load
 * then takes over the lines, records the digest, stamp and journal base, and only after that
 * rethrows the failure. recoverJournals compares against that state, so it must follow load. A
 * save passes the remembered state to SaveNotes, then replaces it and restarts the journal.
 */
#include "store/notes_file.h"

#include "store/file_paths.h"
#include "store/follow_links.h"
#include "store/keep_copy.h"
#include "store/line_splitter.h"
#include "store/load_notes.h"
#include "store/notes_error.h"
#include "store/posix_names.h"
#include "store/save_notes.h"
#include "store/save_record.h"
#include "store/state_folder.h"
#include "store/text_digest.h"

#include <exception>

namespace store {

// Members are initialised in the order the class declares them: absolutePath_ must stay declared
// after fileName_ and before journal_, which is built from it.
NotesFile::NotesFile(std::string fileName)
    : fileName_(std::move(fileName))
    , absolutePath_(absolutePathOf(fileName_))
    , journal_(absolutePath_)
{
}

NotesRead readNotes(const std::string& fileName, const std::string& stateFolder)
{
    NotesRead read;
    try {
        // A link that no save would follow is not loaded either.
        read.unfinishedSaves = SaveRecord::findUnfinished(followLinks(fileName), stateFolder);
        // Not reached when the search above throws: lines then stay empty and the report keeps its
        // defaults, which load records like those of any other failed read.
        LoadNotes(fileName, read.lines, &read.report);
    } catch (...) {
        read.failure = std::current_exception();
    }
    // After a failure, of the lines read before it: the sheet shows them.
    read.digest = TextDigest::of(read.lines);
    return read;
}

void NotesFile::load(std::string& lines)
{
    load(lines, readNotes(fileName_, StateFolder::path()));
}

void NotesFile::load(std::string& lines, NotesRead&& read)
{
    const size_t start = lines.size();
    if (start == 0)
        lines = std::move(read.lines);
    else
        lines.append(read.lines);
    const LoadReport& report = read.report;
    const std::exception_ptr failure = read.failure;
    unfinishedSaves_ = std::move(read.unfinishedSaves);
    for (const SaveRecord::Unfinished& save : unfinishedSaves_)
        unfinished_.push_back(save.copy.empty() ? copyGoneMessage(fileName_, save.copyName)
                                                : unfinishedSaveMessage(fileName_, save.copy));
    // All of this is set before anything is rethrown: after a failed load the window still shows
    // the lines read, and its next save must know their digest and that they may not be the whole
    // file.
    digest_ = read.digest;
    stamp_ = report.stamp;
    holdsWholeFile_ = !failure && !report.textAfterEnd;
    // The length comes from lines, as read.lines may have been moved from above. If lines held 10
    // bytes before and 110 now, it is 100.
    base_ = {.digest = digest_, .length = lines.size() - start, .stamp = stamp_};
    journal_.restart(base_);
    if (report.cutAtLimit) {
        // Where the whole file goes when the window saves what it shows, as the user should
        // know before the first save.
        try {
            // failure is not null here, which rethrow_exception requires: LineReader sets
            // cutAtLimit only just before it throws.
            std::rethrow_exception(failure);
        } catch (const NotesError& error) {
            throw NotesError(std::string(error.what()) + ". The next save first keeps the whole " +
                             "file as " + nextCopyName(followLinks(fileName_)));
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void NotesFile::dismissUnfinishedSaves()
{
    for (const SaveRecord::Unfinished& save : unfinishedSaves_)
        SaveRecord::dismiss(save);
    unfinishedSaves_.clear();
}

bool NotesFile::holds(std::string_view fileBytes) const
{
    // digest_ was taken with lines ended by LF, fileBytes has CR LF; ofFileBytes gives the digest
    // of the LF form, so the two can be compared.
    return TextDigest::ofFileBytes(fileBytes) == digest_;
}

std::vector<std::string> NotesFile::save(std::string_view fileBytes,
                                         std::chrono::system_clock::time_point now)
{
    // If this throws, nothing below runs: the stamp, the digest and the journal's edits still
    // belong to the last load or save, and a later try starts from them.
    SaveResult result = SaveNotes(
        fileName_, fileBytes,
        {.expected = stamp_, .shownDigest = digest_, .partlyLoaded = !holdsWholeFile_, .now = now});
    stamp_ = result.saved;
    holdsWholeFile_ = true;
    size_t lineBreaks = 0;
    digest_ = TextDigest::ofFileBytes(fileBytes, lineBreaks);
    // Lengths are counted in the LF form, one byte less for each line break: "a" and "bc", each
    // ended by CR LF, are 7 bytes with 2 breaks, so 5. ofFileBytes must run first, as it fills in
    // lineBreaks.
    journal_.restart({.digest = digest_, .length = fileBytes.size() - lineBreaks, .stamp = stamp_});
    restored_ = false;
    return std::move(result.notices);
}

void NotesFile::recoverJournals(std::string& lines, size_t start,
                                std::chrono::system_clock::time_point now)
{
    const std::string_view loaded = std::string_view(lines).substr(start);
    std::vector<LeftJournal> found = Journal::findLeft(absolutePath_, loaded, digest_);
    LeftJournal* toRestore = nullptr;
    for (LeftJournal& left : found) {
        if (!left.readable || (left.rebuilt && left.text == loaded)) {
            left_.push_back(std::move(left)); // it holds nothing that is not shown
        } else if (left.matchesLoad && !toRestore) {
            // Only the first match is restored; a later one falls through to the branches below
            // and is kept as a copy or set aside. The pointer leads into found, which must not
            // grow or shrink while it is in use.
            toRestore = &left;
        } else if (left.rebuilt) {
            try {
                const std::string copy =
                    keepRecoveredCopy(absolutePath_, fileBytesOf(left.text), now);
                recovered_.push_back(changedSinceJournalMessage(fileName_, copy));
                // Reached only once the copy is written. If that fails, the journal stays out of
                // left_, so settleLeftJournals does not remove the one place that holds these
                // notes.
                left_.push_back(std::move(left));
            } catch (const NotesError&) {
                recovered_.push_back(changedSinceJournalMessage(fileName_, left.path));
            }
        } else {
            // Its copy of the old file is gone: what was typed is only in the journal's edits.
            recovered_.push_back(
                changedSinceJournalMessage(fileName_, Journal::keepAside(left, now)));
        }
    }
    if (!toRestore)
        return;
    // This ends the use of loaded, a view into lines. digest_ is left alone: it describes the
    // file, so holds() goes on comparing with what is saved, not with the restored text.
    lines.resize(start);
    lines.append(toRestore->text);
    restored_ = true;
    recovered_.insert(recovered_.begin(), restoredFromJournalMessage(toRestore->path));
    toRestore->text = std::string();
    // Adopted with the base of the loaded file, to which its edits apply, and last, as the message
    // above still reads its path.
    journal_.adopt(std::move(*toRestore), base_);
}

void NotesFile::settleLeftJournals()
{
    // The adopted journal was not put in left_, so it is not removed here.
    for (LeftJournal& left : left_)
        posix::removeFile(left.path);
    left_.clear();
}

std::string NotesFile::keepRescueCopy(std::string_view fileBytes,
                                      std::chrono::system_clock::time_point now) const
{
    return store::keepRescueCopy(absolutePathOf(fileName_), fileBytes, now);
}

} // namespace store
