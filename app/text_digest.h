#pragma once

#include <cstdint>
#include <string_view>

// A 64-bit digest of text, fed piece by piece: pieces fed one after another give the digest
// of their concatenation. It takes eight bytes at a step, so a whole load of notes is
// digested in a few milliseconds, and each step is one-to-one in the word it takes: two
// texts of one length that differ within a single word of eight never share a digest.
class TextDigest {
public:
    void add(std::string_view bytes);
    uint64_t value() const;

    static uint64_t of(std::string_view bytes);
    // The digest of file bytes, whose lines end in CR LF, taken in the form a load gives
    // the lines: of() of the same text with every CR LF as LF alone.
    static uint64_t ofFileBytes(std::string_view bytes);

private:
    void step(uint64_t word);

    uint64_t state_ = 0x9e3779b185ebca87;
    uint64_t length_ = 0;
    uint64_t begunWord_ = 0; // the bytes after the last whole word, the first lowest
};
