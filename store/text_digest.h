#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace store {

// A 64-bit digest of text, fed piece by piece: pieces fed one after another give the digest
// of their concatenation. It takes 32 bytes at a step, as four words of eight on four
// independent lanes, so a whole load of notes is digested in a few milliseconds; and each
// step is one-to-one in the word it takes: two texts of one length that differ within a
// single word of eight never share a digest.
class TextDigest {
public:
    void add(std::string_view bytes);
    uint64_t value() const;

    static uint64_t of(std::string_view bytes);
    // The digest of file bytes, whose lines end in CR LF, taken in the form a load gives
    // the lines (LineSplitter): of() of the same text with every CR LF as LF alone.
    static uint64_t ofFileBytes(std::string_view bytes);
    // The same, also counting the CR bytes of bytes, all of them, in the one pass.
    static uint64_t ofFileBytes(std::string_view bytes, size_t& carriageReturns);

private:
    static constexpr size_t BlockSize = 32;

    void addBlock(const char* block);

    std::array<uint64_t, 4> lanes_{1, 2, 3, 4};
    uint64_t length_ = 0;
    std::array<char, BlockSize> begunBlock_{}; // the bytes after the last whole block
};

} // namespace store
