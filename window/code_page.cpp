#include "window/code_page.h"

#include <cstdlib>
#include <iconv.h>
#include <stdexcept>
#include <string>

namespace {

struct LanguageCodePage {
    std::string_view language;
    int number;
};

// Windows picks the ANSI code page from the system language; so do we.
constexpr LanguageCodePage LanguageCodePages[] = {
    {"ru", 1251}, {"uk", 1251}, {"be", 1251}, {"bg", 1251}, {"sr", 1251}, {"mk", 1251},
    {"ky", 1251}, {"kk", 1251}, {"tt", 1251}, {"pl", 1250}, {"cs", 1250}, {"sk", 1250},
    {"hu", 1250}, {"sl", 1250}, {"hr", 1250}, {"bs", 1250}, {"ro", 1250}, {"sq", 1250},
    {"el", 1253}, {"tr", 1254}, {"az", 1254}, {"he", 1255}, {"ar", 1256}, {"fa", 1256},
    {"ur", 1256}, {"et", 1257}, {"lv", 1257}, {"lt", 1257}, {"vi", 1258}, {"th", 874},
    {"uz", 1254},
};

struct ScriptCodePage {
    std::string_view language;
    std::string_view modifier;
    int number;
};

// Languages written in both scripts: the locale's modifier names the one that is not the
// language's usual script, and Windows picks that script's code page.
constexpr ScriptCodePage ScriptCodePages[] = {
    {"sr", "latin", 1250},
    {"bs", "cyrillic", 1251},
    {"az", "cyrillic", 1251},
    {"uz", "cyrillic", 1251},
};

constexpr int DefaultCodePage = 1252;

// Converts one byte on its own. Some converters (1258's) hold a base letter back to
// combine it with a following accent, so the state is flushed after the byte.
char16_t convertByte(iconv_t converter, unsigned char byte, bool* defined)
{
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char in = static_cast<char>(byte);
    char* inPtr = &in;
    size_t inLeft = 1;
    char out[8];
    char* outPtr = out;
    size_t outLeft = sizeof out;
    const bool converted = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) &&
                           iconv(converter, nullptr, nullptr, &outPtr, &outLeft) != size_t(-1);
    const size_t produced = sizeof out - outLeft;
    *defined = converted && produced == 2; // exactly one UTF-16 unit
    if (!*defined)
        return byte;
    return static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                 static_cast<unsigned char>(out[1]) << 8);
}

} // namespace

CodePage::CodePage(int number)
    : fromUnicode_(0x10000, -1)
{
    const std::string name = "CP" + std::to_string(number);
    iconv_t converter = iconv_open("UTF-16LE", name.c_str());
    if (converter == iconv_t(-1))
        throw std::runtime_error("No converter for code page " + std::to_string(number));
    for (std::size_t byte = 0; byte < toUnicode_.size(); ++byte) {
        bool defined = false;
        char16_t character = convertByte(converter, static_cast<unsigned char>(byte), &defined);
        // An undefined byte, or one that repeats another byte's character, keeps its own
        // value as a character, so that the map stays one to one.
        if (!defined || fromUnicode_[character] >= 0)
            character = static_cast<char16_t>(byte);
        toUnicode_[byte] = character;
        fromUnicode_[character] = static_cast<short>(byte);
    }
    iconv_close(converter);
}

int CodePage::numberForLocale(std::string_view locale)
{
    // language[_territory][.codeset][@modifier]
    const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
    const size_t at = locale.find('@');
    const std::string_view modifier =
        at == std::string_view::npos ? std::string_view() : locale.substr(at + 1);
    for (const ScriptCodePage& entry : ScriptCodePages) {
        if (entry.language == language && entry.modifier == modifier)
            return entry.number;
    }
    for (const LanguageCodePage& entry : LanguageCodePages) {
        if (entry.language == language)
            return entry.number;
    }
    return DefaultCodePage;
}

std::string_view CodePage::localeFromEnvironment()
{
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return {};
}

const CodePage& CodePage::system()
{
    static const CodePage sessionCodePage(numberForLocale(localeFromEnvironment()));
    return sessionCodePage;
}
