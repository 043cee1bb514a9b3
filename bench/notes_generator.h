#pragma once

#include <cstdint>
#include <string>

// Word-like lines for notes files: lower-case words of alternating consonants and vowels,
// a capital at the start of a line, sometimes a comma or a full stop, and now and then an
// empty line. The sequence depends only on the seed, never on the C library or the
// machine, so every run of the suite loads the same bytes.
class NotesGenerator {
public:
    explicit NotesGenerator(std::uint64_t seed)
        : state_(seed)
    {
    }

    // The next line, without its line break.
    std::string nextLine();

private:
    // A number in [0, bound).
    unsigned below(unsigned bound);
    void appendWord(std::string& line);

    std::uint64_t state_;
};
