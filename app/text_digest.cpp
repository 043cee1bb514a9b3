#include "app/text_digest.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr uint64_t Prime1 = 0x9e3779b185ebca87;
constexpr uint64_t Prime2 = 0xc2b2ae3d27d4eb4f;
constexpr uint64_t Prime3 = 0x165667b19e3779f9;

// The eight bytes at bytes as one word, the first lowest, as a word begun piece by piece
// is assembled.
uint64_t wordAt(const char* bytes)
{
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

uint64_t byteValue(char byte, size_t at)
{
    return uint64_t(static_cast<unsigned char>(byte)) << (8 * at);
}

} // namespace

void TextDigest::step(uint64_t word)
{
    // For a given state each step is a bijection of the word, and for a given word one of
    // the state: a different word changes the state, and no later step undoes that.
    state_ = std::rotl(state_ + word * Prime2, 31) * Prime1;
}

void TextDigest::add(std::string_view bytes)
{
    const size_t begun = length_ % 8;
    length_ += bytes.size();
    if (begun > 0) {
        const size_t taken = std::min(8 - begun, bytes.size());
        for (size_t at = 0; at < taken; ++at)
            begunWord_ |= byteValue(bytes[at], begun + at);
        bytes.remove_prefix(taken);
        if (begun + taken < 8)
            return;
        step(begunWord_);
        begunWord_ = 0;
    }
    for (; bytes.size() >= 8; bytes.remove_prefix(8))
        step(wordAt(bytes.data()));
    for (size_t at = 0; at < bytes.size(); ++at)
        begunWord_ |= byteValue(bytes[at], at);
}

uint64_t TextDigest::value() const
{
    // The begun word, zeros after its bytes, and the length, which tells those zeros from
    // bytes of value zero; then each bit of the state made to reach every bit of the result.
    uint64_t digest = (std::rotl(state_ + begunWord_ * Prime2, 31) * Prime1) ^ length_;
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
    for (size_t lineBreak; (lineBreak = bytes.find("\r\n")) != std::string_view::npos;
         bytes.remove_prefix(lineBreak + 2)) {
        digest.add(bytes.substr(0, lineBreak));
        digest.add("\n");
    }
    digest.add(bytes);
    return digest.value();
}
