#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Eight bytes of text at a step, as one word: finding, counting and taking out given bytes
// without a branch for each byte. The loader drops the CRs of the lines it reads this way,
// and the digest of file bytes the CRs of their line breaks.
namespace store::words {

inline constexpr uint64_t EveryByte = 0x0101010101010101;
inline constexpr uint64_t LowBits = 0x7f7f7f7f7f7f7f7f;

// The eight bytes at bytes as one word, the first lowest on every machine.
inline uint64_t wordAt(const char* bytes)
{
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

// Puts word back as the eight bytes at bytes.
inline void putWord(char* bytes, uint64_t word)
{
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    std::memcpy(bytes, &word, sizeof word);
}

// The bytes of word equal to byte, each marked by its highest bit. Exact: unlike the
// usual test for a zero byte, no carry marks the byte above a match.
inline uint64_t matchingBytes(uint64_t word, char byte)
{
    const uint64_t difference = word ^ (EveryByte * static_cast<unsigned char>(byte));
    return ~(((difference & LowBits) + LowBits) | difference | LowBits);
}

// How many bytes the marks of matchingBytes mark: their sum gathers in the top byte.
inline size_t markedBytes(uint64_t marks)
{
    return size_t(((marks >> 7) * EveryByte) >> 56);
}

// Takes the bytes that marks mark (as matchingBytes marks them) out of word, moving the
// bytes above each down; returns how many bytes are left, at the bottom of word. The
// lowest marked byte goes without a branch, so that a word with one such byte, or none,
// costs no guess; only a word with a second one takes another step.
inline size_t takeOut(uint64_t& word, uint64_t marks)
{
    size_t kept = 8;
    do {
        // Every bit below the lowest mark; every bit when there is none, which keeps the
        // word whole.
        const uint64_t below = ((marks & (0 - marks)) >> 7) - 1;
        word = (word & below) | ((word >> 8) & ~below);
        kept -= marks != 0;
        marks = (marks >> 8) & ~below;
    } while (marks != 0);
    return kept;
}

} // namespace store::words
