// Writes a deterministic notes file of exactly the given size: word-like lines, each ended
// by CR LF, the last one cut or padded to fit; with --line, one line of words or of
// hexadecimal digits (a pasted hash, with nowhere to break), ended by CR LF; with --short,
// lines of two letters, as many as fit.
//
//   make_notes [--line words|hex | --short] bytes file

#include "bench/notes_generator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr std::uint64_t Seed = 20240611;

bool writeLines(std::FILE* file, long long size)
{
    NotesGenerator generator(Seed);
    long long left = size;
    while (left > 0) {
        std::string line = generator.nextLine();
        // A line must leave room for at least one more line break, or end the file exactly.
        const long long needed = (long long)line.size() + 2;
        if (needed != left && needed > left - 2)
            line.resize(size_t(left - 2), 'a');
        line += "\r\n";
        if (std::fwrite(line.data(), 1, line.size(), file) != line.size())
            return false;
        left -= (long long)line.size();
    }
    return true;
}

// One line of length bytes: the generator's lines joined by spaces, or hexadecimal digits.
std::string longLine(bool words, size_t length)
{
    NotesGenerator generator(Seed);
    std::string line;
    while (line.size() < length) {
        if (words) {
            line += generator.nextLine();
            line += ' ';
        } else {
            line += "0123456789abcdef"[generator.nextLine().size() % 16];
        }
    }
    line.resize(length);
    return line + "\r\n";
}

bool writeShortLines(std::FILE* file, long long size)
{
    for (long long left = size; left >= 4; left -= 4) {
        if (std::fputs("ab\r\n", file) == EOF)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const bool oneLine = argc == 5 && std::strcmp(argv[1], "--line") == 0 &&
                         (std::strcmp(argv[2], "words") == 0 || std::strcmp(argv[2], "hex") == 0);
    const bool shortLines = argc == 4 && std::strcmp(argv[1], "--short") == 0;
    if (argc != 3 && !oneLine && !shortLines) {
        std::fprintf(stderr, "usage: make_notes [--line words|hex | --short] bytes file\n");
        return 2;
    }
    const long long size = std::atoll(argv[argc - 2]);
    if (size < 2) {
        std::fprintf(stderr, "make_notes: a notes file here holds at least one line break\n");
        return 2;
    }
    std::FILE* file = std::fopen(argv[argc - 1], "wb");
    bool written = file != nullptr;
    if (written && oneLine) {
        const std::string line = longLine(std::strcmp(argv[2], "words") == 0, size_t(size - 2));
        written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
    } else if (written && shortLines) {
        written = writeShortLines(file, size);
    } else if (written) {
        written = writeLines(file, size);
    }
    if (file == nullptr || !written || std::fclose(file) != 0) {
        std::perror(argv[argc - 1]);
        return 1;
    }
    return 0;
}
