// Code pages of the runtime's texts.
//
// Texts inside the runtime are byte strings in Windows-1252 (or, for data kept
// from DOS days, code page 850). They become Unicode only where they meet the
// outside: file names on disk (UTF-8) and the GUI (UTF-16). Every byte of both
// code pages has a Unicode code point and back, so any byte string survives
// toUtf8/fromUtf8. A Unicode character with no byte in the target code page
// becomes '?'.
//
// C++ sources are UTF-8: a Spanish literal reaches the runtime through
// cp1252("Atención"), the one conversion of source literals in every layer.
#pragma once

#include <string>
#include <string_view>

namespace host {

enum class CodePage { Cp1252, Cp850 };

// One byte to its Unicode code point (always defined).
char32_t toUnicode(unsigned char byte, CodePage cp);
// One code point to its byte, or -1 when the code page has none.
int fromUnicode(char32_t codePoint, CodePage cp);

std::string toUtf8(std::string_view bytes, CodePage cp = CodePage::Cp1252);
// Malformed UTF-8 sequences and unmappable characters become '?'.
std::string fromUtf8(std::string_view utf8, CodePage cp = CodePage::Cp1252);
std::u16string toUtf16(std::string_view bytes, CodePage cp = CodePage::Cp1252);
// Unpaired surrogates and unmappable characters become '?'.
std::string fromUtf16(std::u16string_view utf16, CodePage cp = CodePage::Cp1252);

// True when the text is well-formed UTF-8 (no overlongs, no surrogates).
bool isValidUtf8(std::string_view text);

// Code page 850 -> 1252 and back, character by character ('?' when missing).
std::string oemToAnsi(std::string_view cp850);
std::string ansiToOem(std::string_view cp1252);

// A UTF-8 literal of the sources as Windows-1252 bytes.
std::string cp1252(std::string_view utf8);

// Letter case of Windows-1252: ASCII letters plus the accented letters
// (á/Á, ñ/Ñ, š/Š, œ/Œ, ž/Ž, ÿ/Ÿ). Other bytes are returned unchanged.
char upper1252(char c);
char lower1252(char c);
std::string upper1252(std::string_view text);
std::string lower1252(std::string_view text);
bool equalNoCase1252(std::string_view a, std::string_view b);

}  // namespace host
