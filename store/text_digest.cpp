#include "store/text_digest.h"

#include "store/byte_words.h"
#include "store/text_format.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace store {

namespace {

constexpr uint64_t Prime1 = 0x9e3779b185ebca87;
constexpr uint64_t Prime2 = 0xc2b2ae3d27d4eb4f;
constexpr uint64_t Prime3 = 0x165667b19e3779f9;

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
        lanes_[lane] = step(lanes_[lane], words::wordAt(block + 8 * lane));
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
        digest = step(digest, words::wordAt(begun.data() + at));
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
    size_t carriageReturns = 0;
    return ofFileBytes(bytes, carriageReturns);
}

uint64_t TextDigest::ofFileBytes(std::string_view bytes, size_t& carriageReturns)
{
    // The bytes go a piece at a time into a buffer, each CR that an LF follows left out, and
    // are digested from there, eight bytes at a step: taken a line at a time, 20 MB of short
    // lines took about 30 ms to digest, and as much again to count their CRs.
    constexpr size_t PieceSize = 16 * 1024; // a multiple of eight
    std::array<char, PieceSize> piece;
    TextDigest digest;
    carriageReturns = 0;
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t end = std::min(bytes.size(), at + PieceSize);
        char* out = piece.data();
        for (; at + 8 <= end; at += 8) {
            uint64_t word = words::wordAt(bytes.data() + at);
            const uint64_t returns = words::matchingBytes(word, CR);
            carriageReturns += words::markedBytes(returns);
            // The byte after each byte of the word: the word moved down by one byte, with the
            // first byte of the next word, if any, on top.
            const auto next = static_cast<unsigned char>(at + 8 < bytes.size() ? bytes[at + 8] : 0);
            const uint64_t after = (word >> 8) | (uint64_t(next) << 56);
            const size_t kept = words::takeOut(word, returns & words::matchingBytes(after, LF));
            words::putWord(out, word); // ends by at + 8 within the piece: out never runs ahead
            out += kept;
        }
        for (; at < end; ++at) { // the last bytes of all, fewer than eight
            const char byte = bytes[at];
            carriageReturns += byte == CR;
            *out = byte;
            out += !(byte == CR && at + 1 < bytes.size() && bytes[at + 1] == LF);
        }
        digest.add(std::string_view(piece.data(), size_t(out - piece.data())));
    }
    return digest.value();
}

} // namespace store
