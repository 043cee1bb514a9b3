#pragma once

#include <array>
#include <string_view>
#include <vector>

// An 8-bit Windows code page: a one-to-one map between the 256 byte values and 256
// Unicode characters, so that every byte of the notes survives a load and a save.
class CodePage {
public:
    // Builds the table for a Windows code page number (874, 1250 to 1258) from the C
    // library's converters. Bytes the code page leaves undefined map to U+0080 to U+00FF
    // with the same low byte.
    explicit CodePage(int number);

    // The code page of this session, from the language of the locale environment.
    static const CodePage& system();

    // The code page that goes with a locale name such as "ru_RU.UTF-8"; 1252 for C,
    // POSIX and languages without a code page of their own. A "@latin" or "@cyrillic"
    // modifier chooses the script of a language written in both ("sr_RS@latin": 1250).
    static int numberForLocale(std::string_view locale);

    // The locale name that decides the code page: LC_ALL, else LC_CTYPE, else LANG,
    // whichever is set first and not empty.
    static std::string_view localeFromEnvironment();

    char16_t toUnicode(unsigned char byte) const { return toUnicode_[byte]; }
    bool canEncode(char16_t character) const { return fromUnicode_[character] >= 0; }
    // The byte for character, or '?' for one the code page cannot hold.
    char fromUnicode(char16_t character) const
    {
        const short byte = fromUnicode_[character];
        return static_cast<char>(byte >= 0 ? byte : '?');
    }

private:
    std::array<char16_t, 256> toUnicode_{};
    std::vector<short> fromUnicode_; // indexed by UTF-16 code unit; -1 where there is no byte
};
