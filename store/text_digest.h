#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

struct XXH3_state_s;

namespace store {

// The 64-bit XXH3 digest of text (libxxhash), fed piece by piece: pieces fed one after
// another give the digest of their concatenation.
class TextDigest {
public:
    TextDigest();
    ~TextDigest();
    TextDigest(const TextDigest&) = delete;
    TextDigest& operator=(const TextDigest&) = delete;

    void add(std::string_view bytes);
    uint64_t value() const;

    static uint64_t of(std::string_view bytes);
    // The digest of file bytes, whose lines end in CR LF, taken in the form a load gives
    // the lines (LineSplitter): of() of the same text with every CR LF as LF alone.
    static uint64_t ofFileBytes(std::string_view bytes);
    // The same, also counting the CR bytes of bytes, all of them, in the one pass.
    static uint64_t ofFileBytes(std::string_view bytes, size_t& carriageReturns);

private:
    struct FreeState {
        void operator()(XXH3_state_s* state) const;
    };
    std::unique_ptr<XXH3_state_s, FreeState> state_;
};

// The digest that versions before XXH3 took. Journals they left behind carry it, so they are
// read with it; and the state folder's names for long paths keep it, since a name that
// changed would hide the journals and records left under the old one.
uint64_t formerDigestOf(std::string_view bytes);

} // namespace store
