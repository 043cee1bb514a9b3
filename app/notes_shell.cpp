/*
 * Carries the notes between the window and store::NotesFile, and holds edits in unjournalled_ on
 * their way to the journal. NotesEdited fills that list and starts two timers; whichever fires
 * first runs writeJournal, which empties the list once the journal has taken it. A save or
 * discardEdits stops the timers and empties it too. What LoadNotes found of the last run is raised
 * by reportWhatTheLastRunLeft and cleared by settleWhatTheLastRunLeft, in that order.
 */
#include "app/notes_shell.h"

#include "store/notes_error.h"
#include "store/wall_clock.h"

#include <cstdio>
#include <cstring>
#include <utility>

// How long after the last edit, and after the first edit not yet in the journal, the edits go
// to the journal: a pause in typing, and typing that goes on.
constexpr int TypingPauseMsecs = 1000;
constexpr int LongestUnjournalledMsecs = 5000;

NotesShell::NotesShell(const store::WallClock& clock, EndProcess endProcess, ReadNotes readNotes)
    : clock_(clock)
    , endProcess_(std::move(endProcess))
    , readNotes_(std::move(readNotes))
{
    typingPaused_.setSingleShot(true);
    typingPaused_.setInterval(TypingPauseMsecs);
    typingGoesOn_.setSingleShot(true);
    typingGoesOn_.setInterval(LongestUnjournalledMsecs);
    QObject::connect(&typingPaused_, &QTimer::timeout, [this] { writeJournal(); });
    QObject::connect(&typingGoesOn_, &QTimer::timeout, [this] { writeJournal(); });
}

void NotesShell::LoadNotes(std::string& lines)
{
    const size_t start = lines.size();
    // The reader is emptied as it is called, since NotesReadAhead::take joins its thread and can
    // do so only once; a second load would read the file itself.
    try {
        if (readNotes_)
            notes_.load(lines, std::exchange(readNotes_, {})());
        else
            notes_.load(lines);
    } catch (...) {
        // A failed load still has its journals recovered, and its error then goes on to the
        // caller.
        notes_.recoverJournals(lines, start, clock_.now());
        throw;
    }
    notes_.recoverJournals(lines, start, clock_.now());
}

void NotesShell::reportWhatTheLastRunLeft() const
{
    std::vector<std::string> messages = notes_.unfinishedSaveMessages();
    const std::vector<std::string>& recovered = notes_.recoveryMessages();
    messages.insert(messages.end(), recovered.begin(), recovered.end());
    if (messages.empty())
        return;
    std::string text = messages.front();
    for (size_t i = 1; i < messages.size(); ++i)
        text += ".\n" + messages[i];
    throw store::NotesError(text);
}

void NotesShell::settleWhatTheLastRunLeft()
{
    notes_.dismissUnfinishedSaves();
    notes_.settleLeftJournals();
}

void NotesShell::NotesEdited(const store::TextEdit& edit)
{
    store::addEdit(unjournalled_, edit);
    // Each edit restarts this timer, but not the other: with an edit every half second the pause
    // never comes, and the journal is written five seconds after the first.
    typingPaused_.start();
    if (!typingGoesOn_.isActive())
        typingGoesOn_.start();
}

void NotesShell::writeJournal()
{
    typingPaused_.stop();
    typingGoesOn_.stop();
    if (notes_.journal(unjournalled_)) {
        unjournalled_.clear();
        // A success makes the next failure worth telling again.
        journalFailed_ = false;
    } else if (!journalFailed_) {
        // The edits stay, for the next time something is typed.
        std::fprintf(stderr, "mernot: cannot keep what is typed in a recovery journal: %s\n",
                     std::strerror(errno));
        journalFailed_ = true;
    }
}

void NotesShell::discardEdits()
{
    typingPaused_.stop();
    typingGoesOn_.stop();
    unjournalled_.clear();
    notes_.dropJournal();
}

void NotesShell::save(const std::string& bytes)
{
    // When this throws, nothing below runs: the edits and the running timers stay, so the journal
    // can still take them.
    for (const std::string& notice : notes_.save(bytes, clock_.now()))
        std::fprintf(stderr, "mernot: %s\n", notice.c_str());
    // What the journal would keep is in the file now; the journal starts again from it.
    typingPaused_.stop();
    typingGoesOn_.stop();
    unjournalled_.clear();
}

void NotesShell::CloseWithSave(const std::string& sheetBytes)
{
    save(sheetBytes);
    endProcess_(0);
}

std::string NotesShell::keepRescueCopy(const std::string& bytes)
{
    return notes_.keepRescueCopy(bytes, clock_.now());
}

std::string NotesShell::journalWithEdits()
{
    return notes_.journal(unjournalled_) ? notes_.journalPath() : std::string();
}
