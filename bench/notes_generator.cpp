/*
 * Draws every choice from one generator state, so the number and order of the draws fix the text:
 * one more or one fewer changes what follows for the same seed.
 */
#include "bench/notes_generator.h"

namespace {

constexpr char Consonants[] = "bcdfghklmnprstvz";
constexpr char Vowels[] = "aeiou";

} // namespace

std::string NotesGenerator::nextLine()
{
    std::string line;
    if (below(12) == 0)
        return line;
    // Gives 2 to 11 words, each of at least one letter, so line.front() below always has a letter
    // to capitalise.
    const unsigned words = 2 + below(10);
    for (unsigned i = 0; i < words; ++i) {
        if (i > 0)
            line += below(8) == 0 ? ", " : " ";
        appendWord(line);
    }
    line.front() = char(line.front() - 'a' + 'A');
    if (below(3) == 0)
        line += '.';
    return line;
}

unsigned NotesGenerator::below(unsigned bound)
{
    // Knuth's MMIX linear congruential generator; the high bits are the good ones.
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return unsigned((state_ >> 33) % bound);
}

void NotesGenerator::appendWord(std::string& line)
{
    const unsigned letters = 1 + below(9);
    bool vowel = below(3) == 0;
    for (unsigned i = 0; i < letters; ++i) {
        // sizeof counts the terminating NUL; the - 1 keeps it out of the draw.
        line += vowel ? Vowels[below(sizeof Vowels - 1)] : Consonants[below(sizeof Consonants - 1)];
        vowel = !vowel;
    }
}
