// The send dialog's editing rules that are not drawing: picture and link markers, the merge-field
// menu's items, what a loaded file or pasted text is, and the page colour a rich-text body carries.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orv::outgoing {

// "%IMAGEn%" for the n-th inserted picture (n from 1).
std::string imageMarker(std::size_t n);
// "%LINKn%" + text + "%LINKEND%": the n-th link (n from 1) around its text, inserted as one piece.
std::string linkPiece(std::size_t n, const std::string &text);
// The choices of the link type list; "http://" is preselected.
const std::vector<std::string> &linkTypes();
inline constexpr std::size_t kDefaultLinkType = 1;

// The text when HTML is switched off: every exact "%IMAGEn%" (n up to images), "%LINKn%" (n up to
// links) and "%LINKEND%" removed; the words of a link stay.
std::string removeMarkers(const std::string &text, std::size_t images, std::size_t links);

// One insert item of the merge-field menu: its caption and the field it inserts.
struct MergeFieldItem {
    const char *caption;
    const char *field;
};
const std::vector<MergeFieldItem> &mergeFieldItems();

// What a file to load into the message is, by its extension (letter case ignored).
enum class BodyFileKind { Html, RichText, Text };
BodyFileKind bodyFileKind(const std::string &path);

// Pasted text is taken as HTML when it holds "<HTML" or "<html".
bool pastedIsHtml(const std::string &text);

// The page colour a rich-text body names (the background shape's fill colour), as "#RRGGBB"; empty
// when it names none.
std::string rtfPageColour(std::string_view rtf);

} // namespace orv::outgoing
