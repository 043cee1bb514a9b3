#pragma once

#include <cstddef>
#include <string>

// Test sheets: notes texts that are easy to tell apart and hard to mistake for a mixture.
namespace fault {

// One line's text of the given length, without a line break: every byte value except LF,
// CR and 26, in an order that starts at seed.
std::string makeLine(size_t length, size_t seed);

// A sheet of exactly size (at least 2) bytes whose lines all end with CR LF. Every line
// starts with label and its own number, so two sheets with different labels differ in
// every line, and a piece of one found in the other's place is caught.
std::string makeSheet(char label, size_t size);

} // namespace fault
