// Writes a deterministic notes file of exactly the given size: word-like lines, each ended
// by CR LF, the last one cut or padded to fit.
//
//   make_notes bytes file

#include "bench/notes_generator.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr std::uint64_t Seed = 20240611;

bool writeNotes(std::FILE* file, long long size)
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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_notes bytes file\n");
        return 2;
    }
    const long long size = std::atoll(argv[1]);
    if (size < 2) {
        std::fprintf(stderr, "make_notes: a notes file here holds at least one line break\n");
        return 2;
    }
    std::FILE* file = std::fopen(argv[2], "wb");
    if (file == nullptr || !writeNotes(file, size) || std::fclose(file) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
