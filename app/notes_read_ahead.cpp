#include "app/notes_read_ahead.h"

#include "store/state_folder.h"

#include <thread>

struct NotesReadAhead::Reading {
    store::NotesRead read;
    std::thread thread;
};

NotesReadAhead::NotesReadAhead()
    : reading_(std::make_shared<Reading>())
{
    // The environment is read here, on this thread: the toolkit sets and removes variables of
    // its own while it starts, and a read of them meanwhile could miss XDG_STATE_HOME.
    const std::string stateFolder = store::StateFolder::path();
    // The thread keeps what it fills alive, so that it can go on alone.
    reading_->thread = std::thread([reading = reading_, stateFolder] {
        reading->read = store::readNotes(store::NoteFileName, stateFolder);
    });
}

NotesReadAhead::~NotesReadAhead()
{
    // Joining could hold the way out for as long as a slow FIFO takes.
    if (reading_->thread.joinable())
        reading_->thread.detach();
}

store::NotesRead NotesReadAhead::take()
{
    reading_->thread.join();
    return std::move(reading_->read);
}
