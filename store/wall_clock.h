#pragma once

#include <chrono>

namespace store {

// The wall-clock time that the names of what the store keeps in the state folder tell
// (StateFolder::timeOf): copies moved or kept there, rescue copies and the notes of recovery
// journals. Whoever saves or loads reads it and hands the store the moment (SaveOptions::now,
// NotesFile's now). Tests derive from it to name what is kept as they choose. How long a wait
// of the store lasts is not read here but on the steady clock (posix::SteadyClock), which no
// change of the date moves.
class WallClock {
public:
    virtual ~WallClock() = default;
    // The system's wall-clock time.
    virtual std::chrono::system_clock::time_point now() const
    {
        return std::chrono::system_clock::now();
    }
};

} // namespace store
