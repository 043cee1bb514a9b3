#pragma once

#include <cstdint>
#include <string_view>

// A 64-bit FNV-1a digest, fed piece by piece: the digest of lines fed one after another
// equals the digest of their concatenation.
class TextDigest {
public:
    void add(std::string_view bytes)
    {
        for (const char byte : bytes)
            value_ = (value_ ^ static_cast<unsigned char>(byte)) * 0x100000001b3;
    }
    uint64_t value() const { return value_; }

    static uint64_t of(std::string_view bytes)
    {
        TextDigest digest;
        digest.add(bytes);
        return digest.value();
    }

private:
    uint64_t value_ = 0xcbf29ce484222325;
};
