#include "store/text_digest.h"

#include "store/byte_words.h"
#include "store/text_format.h"

#include <xxhash.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>

namespace store {

namespace {

// The former digest's constants and step.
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

TextDigest::TextDigest()
    : state_(XXH3_createState())
{
    if (!state_)
        throw std::bad_alloc();
    XXH3_64bits_reset(state_.get());
}

TextDigest::~TextDigest() = default;

void TextDigest::FreeState::operator()(XXH3_state_s* state) const
{
    XXH3_freeState(state);
}

void TextDigest::add(std::string_view bytes)
{
    XXH3_64bits_update(state_.get(), bytes.data(), bytes.size());
}

uint64_t TextDigest::value() const
{
    return XXH3_64bits_digest(state_.get());
}

uint64_t TextDigest::of(std::string_view bytes)
{
    return XXH3_64bits(bytes.data(), bytes.size());
}

uint64_t TextDigest::ofFileBytes(std::string_view bytes)
{
    size_t carriageReturns = 0;
    return ofFileBytes(bytes, carriageReturns);
}

uint64_t TextDigest::ofFileBytes(std::string_view bytes, size_t& carriageReturns)
{
    // The bytes go a piece at a time into a buffer, eight at a step, each CR that an LF
    // follows left out, and are digested from there: fed a line at a time, 20 MB of short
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

uint64_t formerDigestOf(std::string_view bytes)
{
    // Four lanes take 32 bytes at a step, as four words of eight; then the lanes are joined,
    // the last bytes go in a word at a time, zeros after the last, and the length, which
    // tells those zeros from bytes of value zero; last, each bit is made to reach every bit.
    constexpr size_t BlockSize = 32;
    std::array<uint64_t, 4> lanes{1, 2, 3, 4};
    size_t at = 0;
    for (; bytes.size() - at >= BlockSize; at += BlockSize) {
        for (size_t lane = 0; lane < lanes.size(); ++lane)
            lanes[lane] = step(lanes[lane], words::wordAt(bytes.data() + at + 8 * lane));
    }
    uint64_t digest = std::rotl(lanes[0], 1) + std::rotl(lanes[1], 7) + std::rotl(lanes[2], 12) +
                      std::rotl(lanes[3], 18);
    std::array<char, BlockSize> last{};
    std::memcpy(last.data(), bytes.data() + at, bytes.size() - at);
    for (size_t word = 0; word < bytes.size() - at; word += 8)
        digest = step(digest, words::wordAt(last.data() + word));
    digest ^= bytes.size();
    digest = (digest ^ (digest >> 33)) * Prime2;
    digest = (digest ^ (digest >> 29)) * Prime3;
    return digest ^ (digest >> 32);
}

} // namespace store
