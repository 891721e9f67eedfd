// The classifier's text routines: word and list splitting (LyrStrToStringlist) and the addresses
// found in a text (extractemailaddresses), shared with group lists, harvesting and the logs viewer.
#pragma once

#include <string>
#include <vector>

namespace orv::incoming {

// Splits text at separator into trimmed items. skipWords drops "ME", "RE:", "FROM" and "TO" (any
// letter case); stripQuotes removes one leading and one trailing double quote of each item; joinWords
// (with the separator " ") appends an item without an "@" to the last item when that has none either,
// from the third item on, so a command word is never joined to what follows it.
std::vector<std::string> LyrStrToStringlist(const std::string &text, const std::string &separator,
                                            bool skipWords, bool stripQuotes, bool joinWords);

// Appends to list every address found in the lines, bare, in order of finding, duplicates kept: the
// text around each "@" up to the delimiters, passing the strict address check (exceptions applied)
// and shorter than 60 characters.
void extractemailaddresses(const std::vector<std::string> &lines, std::vector<std::string> &list,
                           const std::vector<std::string> &exceptions);

} // namespace orv::incoming
