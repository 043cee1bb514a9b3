#include "store/notes_file.h"

#include "store/file_paths.h"
#include "store/keep_copy.h"
#include "store/load_notes.h"
#include "store/notes_error.h"
#include "store/save_notes.h"
#include "store/save_record.h"
#include "store/text_digest.h"

#include <exception>

namespace store {

NotesFile::NotesFile(std::string fileName)
    : fileName_(std::move(fileName))
{
}

void NotesFile::load(std::string& lines)
{
    const size_t start = lines.size();
    LoadReport report;
    std::exception_ptr failure;
    try {
        // A link that no save would follow is not loaded either.
        unfinishedSaves_ = SaveRecord::findUnfinished(followLinks(fileName_));
        for (const SaveRecord::Unfinished& save : unfinishedSaves_)
            unfinished_.push_back(save.copy.empty() ? copyGoneMessage(fileName_, save.copyName)
                                                    : unfinishedSaveMessage(fileName_, save.copy));
        LoadNotes(fileName_, lines, &report);
    } catch (...) {
        failure = std::current_exception();
    }
    // After a failure, of the lines read before it: the sheet shows them.
    digest_ = TextDigest::of(std::string_view(lines).substr(start));
    stamp_ = report.stamp;
    holdsWholeFile_ = !failure && !report.textAfterEnd;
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
    return TextDigest::ofFileBytes(fileBytes) == digest_;
}

std::vector<std::string> NotesFile::save(std::string_view fileBytes,
                                         std::chrono::system_clock::time_point now)
{
    SaveResult result = SaveNotes(
        fileName_, fileBytes,
        {.expected = stamp_, .shownDigest = digest_, .partlyLoaded = !holdsWholeFile_, .now = now});
    stamp_ = result.saved;
    holdsWholeFile_ = true;
    digest_ = TextDigest::ofFileBytes(fileBytes);
    return std::move(result.notices);
}

std::string NotesFile::keepRescueCopy(std::string_view fileBytes,
                                      std::chrono::system_clock::time_point now) const
{
    return store::keepRescueCopy(absolutePathOf(fileName_), fileBytes, now);
}

} // namespace store
