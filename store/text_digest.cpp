#include "store/text_digest.h"

#include "store/text_format.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace store {

namespace {

constexpr uint64_t Prime1 = 0x9e3779b185ebca87;
constexpr uint64_t Prime2 = 0xc2b2ae3d27d4eb4f;
constexpr uint64_t Prime3 = 0x165667b19e3779f9;

// The eight bytes at bytes as one word, the first lowest on every machine.
uint64_t wordAt(const char* bytes)
{
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

// For a given state a bijection of the word, and for a given word one of the state: a
// different word changes the state, and no later step undoes that.
uint64_t step(uint64_t state, uint64_t word)
{
    return std::rotl(state + word * Prime2, 31) * Prime1;
}

} // namespace

void TextDigest::addBlock(const char* block)
{
    for (size_t lane = 0; lane < lanes_.size(); ++lane)
        lanes_[lane] = step(lanes_[lane], wordAt(block + 8 * lane));
}

void TextDigest::add(std::string_view bytes)
{
    const size_t begun = length_ % BlockSize;
    length_ += bytes.size();
    if (begun > 0) {
        const size_t taken = std::min(BlockSize - begun, bytes.size());
        std::memcpy(begunBlock_.data() + begun, bytes.data(), taken);
        bytes.remove_prefix(taken);
        if (begun + taken < BlockSize)
            return;
        addBlock(begunBlock_.data());
    }
    for (; bytes.size() >= BlockSize; bytes.remove_prefix(BlockSize))
        addBlock(bytes.data());
    std::memcpy(begunBlock_.data(), bytes.data(), bytes.size());
}

uint64_t TextDigest::value() const
{
    // The lanes joined: a sum that any one lane alone changes. Then the begun block a word
    // at a time, zeros after its last byte, and the length, which tells those zeros from
    // bytes of value zero; last, each bit made to reach every bit of the result.
    uint64_t digest = std::rotl(lanes_[0], 1) + std::rotl(lanes_[1], 7) + std::rotl(lanes_[2], 12) +
                      std::rotl(lanes_[3], 18);
    std::array<char, BlockSize> begun{};
    const size_t begunLength = length_ % BlockSize;
    std::memcpy(begun.data(), begunBlock_.data(), begunLength);
    for (size_t at = 0; at < begunLength; at += 8)
        digest = step(digest, wordAt(begun.data() + at));
    digest ^= length_;
    digest = (digest ^ (digest >> 33)) * Prime2;
    digest = (digest ^ (digest >> 29)) * Prime3;
    return digest ^ (digest >> 32);
}

uint64_t TextDigest::of(std::string_view bytes)
{
    TextDigest digest;
    digest.add(bytes);
    return digest.value();
}

uint64_t TextDigest::ofFileBytes(std::string_view bytes)
{
    TextDigest digest;
    constexpr char FileLineBreak[] = {CR, LF};
    for (size_t lineBreak;
         (lineBreak = bytes.find(std::string_view(FileLineBreak, 2))) != std::string_view::npos;
         bytes.remove_prefix(lineBreak + 2)) {
        digest.add(bytes.substr(0, lineBreak));
        digest.add(std::string_view(&LF, 1));
    }
    digest.add(bytes);
    return digest.value();
}

} // namespace store
