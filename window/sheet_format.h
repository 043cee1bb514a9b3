#pragma once

#include <QString>

#include <string>
#include <string_view>

class CodePage;

// The sheet's text and the notes file's bytes, both ways, and text on its way into the
// sheet. The sheet ends a line with a paragraph separator, the file with CR LF, and the
// lines a load hands over with LF alone (store/text_format.h); every other character is one
// byte of the code page.

// Loaded lines, file bytes each ending in LF, as the sheet's plain text: every byte through
// the code page, so that each LF ends a line of the sheet as well.
QString decodeLoadedLines(std::string_view lines, const CodePage& codePage);

// The sheet's raw text in the form of loaded lines, the inverse of decodeLoadedLines: each
// paragraph separator as LF, every other character as its byte in the code page ("?" for one
// it cannot hold). One byte a character, so positions in the sheet are positions in it.
std::string encodeLoadedLines(QStringView rawText, const CodePage& codePage);

// The sheet's raw text as the bytes of the notes file: each paragraph separator as CR LF,
// every other character as its byte in the code page ("?" for one it cannot hold).
std::string encodeSheetText(const QString& rawText, const CodePage& codePage);

// Loaded lines as the bytes a save writes once they are in the sheet: the same as
// encodeSheetText of decodeLoadedLines, without the text in between.
std::string encodeLoadedLinesAsFile(std::string_view lines, const CodePage& codePage);

// Text on its way into the sheet (typed, composed, pasted or dropped), made into text that a
// save and the next load bring back unchanged:
// - every line break, whether CR LF, LF, the line separator U+2028 or the paragraph
//   separator U+2029, becomes one paragraph separator, the sheet's own line break, which a
//   save writes as CR LF;
// - a lone CR and U+001A become "?": a load drops the one and stops reading at the other;
// - every character the code page has no byte for becomes one "?", also one that takes two
//   UTF-16 units;
// - everything else, other control characters included, is kept.
// Applying it twice changes nothing more.
QString filterEntry(const QString& text, const CodePage& codePage);
