#pragma once

// The bytes that shape the notes file's text. The file's lines end in CR LF, and the text a
// load hands over ends each line with LF alone; a byte 26 (Ctrl+Z) ends the data, as it
// did for the old DOS and Windows programs that wrote such files.
namespace store {

inline constexpr char LF = 10;
inline constexpr char CR = 13;
inline constexpr char EndOfData = 26;

} // namespace store
