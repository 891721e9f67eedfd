// Small text routines shared by every subsystem: splitting delimited lines, replacing, letter-case
// free comparisons (ASCII letters only), setting booleans and choices.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orv::core {

// Letter-case helpers: only ASCII letters are folded, every other byte compares as itself.
std::string upperAscii(std::string text);
std::string lowerAscii(std::string text);
bool sameText(std::string_view a, std::string_view b);
// Position of the first occurrence of part in text ignoring letter case; npos when absent.
size_t findNoCase(const std::string &text, const std::string &part, size_t from = 0);
// Removes bytes up to and including the blank (control characters and blanks) from both ends.
std::string trim(const std::string &text);
// The folder with a trailing "/" (unchanged when empty or already ending in one).
std::string withSlash(const std::string &folder);

// Whether a name holds a control character (a line break, a tab, ...): such names are refused.
bool hasControlChars(const std::string &text);
// The text with each line break (CR LF, LF or CR) replaced by a blank, so that a record written
// into a line-based file stays one line.
std::string oneLine(const std::string &text);
// The same appended to `out`, without a copy of its own.
void appendOneLine(std::string &out, const std::string &text);
// Appends one character as UTF-8; NUL, a surrogate or a value beyond Unicode becomes U+FFFD, so the
// text stays valid UTF-8 whatever was decoded.
void appendUtf8(std::string &out, std::uint32_t cp);

// The delimited-line splitter: pieces between separators, each trimmed; with stripQuotes one leading
// and then one trailing double quote go; empty pieces only with keepEmpty. A separator at the very
// end ends the last piece (it does not start an empty one). Quotes do not protect a separator.
std::vector<std::string> SplitToList(const std::string &text, const std::string &separator, bool stripQuotes,
                                     bool keepEmpty);

// As SplitToList, but a piece that begins with a double quote runs to its closing quote, so it may
// hold the separator; inside it a doubled quote stands for one quote (undone with stripQuotes).
// Lines without quoted pieces split exactly as with SplitToList.
std::vector<std::string> SplitDelimitedLine(const std::string &text, const std::string &separator,
                                            bool stripQuotes, bool keepEmpty);

// Every occurrence of oldText replaced by newText, scanning on after each inserted text.
std::string ReplaceText(const std::string &text, const std::string &oldText, const std::string &newText);
// Every occurrence of part removed, repeated until none is left.
std::string DeleteAllOf(const std::string &text, const std::string &part);
// The text after the first occurrence of part (letter case ignored); the whole text when absent.
std::string TextAfter(const std::string &text, const std::string &part);
// Whether text contains part, letter case ignored; an empty part is never contained.
bool ContainsText(const std::string &part, const std::string &text);
std::string LeftChars(const std::string &text, int n);
std::string DeleteLeft(const std::string &text, int n);
// Whether the text holds "<HTML" or "<html".
bool IsHTMLText(const std::string &text);

// Setting booleans: read "true"/"false" in any letter case (blanks around ignored), else the default;
// written "true" / "False".
bool ReadBoolSetting(const std::string &text, bool defaultValue);
std::string BoolSettingText(bool value);
// The debug log's spelling: "True" / "False".
std::string BoolDebugText(bool value);

inline std::string TextIf(bool flag, const std::string &text) {
    return flag ? text : std::string();
}
inline std::string TextIfElse(bool flag, const std::string &a, const std::string &b) {
    return flag ? a : b;
}
inline int IntIf(bool flag, int a, int b) {
    return flag ? a : b;
}
// The maximum when value exceeds it, else the minimum when value is below it, else value.
inline int Clamp(int minimum, int maximum, int value) {
    return value > maximum ? maximum : value < minimum ? minimum : value;
}
// The smallest whole number not below the number.
long long CeilingOf(double number);
// "#RRGGBB" in upper-case hexadecimal; each part is held to 0..255.
std::string ColorToHTML(int red, int green, int blue);

} // namespace orv::core
