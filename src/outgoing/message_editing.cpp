// Markers, merge-field menu items, loaded files and pasted text, and the page colour of a rich text.
#include "outgoing/message_editing.h"

#include "core/text.h"

#include <cctype>
#include <filesystem>

namespace orv::outgoing {

std::string imageMarker(std::size_t n) {
    return "%IMAGE" + std::to_string(n) + "%";
}

std::string linkPiece(std::size_t n, const std::string &text) {
    return "%LINK" + std::to_string(n) + "%" + text + "%LINKEND%";
}

const std::vector<std::string> &linkTypes() {
    static const std::vector<std::string> types{"", "http://", "mailto:"};
    return types;
}

std::string removeMarkers(const std::string &text, std::size_t images, std::size_t links) {
    std::string out = text;
    // Picture markers first, then link openings, then every %LINKEND%; with images 2, "%IMAGE3%"
    // stays in the text.
    for (std::size_t n = 1; n <= images; ++n)
        out = core::ReplaceText(out, imageMarker(n), "");
    for (std::size_t n = 1; n <= links; ++n)
        out = core::ReplaceText(out, "%LINK" + std::to_string(n) + "%", "");
    return core::ReplaceText(out, "%LINKEND%", "");
}

const std::vector<MergeFieldItem> &mergeFieldItems() {
    static const std::vector<MergeFieldItem> items{
        {"Insert Full Name Field, %FULL_NAME%", "%FULL_NAME%"},
        {"Insert First Name Field, %FIRST_NAME%", "%FIRST_NAME%"},
        {"Insert Surname Field, %SURNAME%", "%SURNAME%"},
        {"Insert Company Field, %COMPANY%", "%COMPANY%"},
        {"Insert E-mail Field, %EMAIL%", "%EMAIL%"},
        {"Insert Date Field, %DATE%", "%DATE%"},
    };
    return items;
}

BodyFileKind bodyFileKind(const std::string &path) {
    std::string ext = std::filesystem::path(path).extension().string();
    for (char &c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".htm" || ext == ".html")
        return BodyFileKind::Html;
    if (ext == ".rtf")
        return BodyFileKind::RichText;
    return BodyFileKind::Text;
}

bool pastedIsHtml(const std::string &text) {
    // Only these two spellings count; "<Html" is not taken as HTML.
    return text.find("<HTML") != std::string::npos || text.find("<html") != std::string::npos;
}

std::string rtfPageColour(std::string_view rtf) {
    // {\*\background{\shp{\*\shpinst{\sp{\sn fillColor}{\sv N}}}}}, N = red + 256 green + 65536 blue
    const auto background = rtf.find("\\background");
    if (background == std::string_view::npos)
        return "";
    // Each search starts where the one before it matched, so the fill colour must follow the
    // background group.
    const auto fill = rtf.find("{\\sn fillColor}", background);
    if (fill == std::string_view::npos)
        return "";
    auto at = rtf.find("{\\sv", fill);
    if (at == std::string_view::npos)
        return "";
    // Skips the four characters of "{\sv", then any blanks before the number.
    at += 4;
    while (at < rtf.size() && rtf[at] == ' ')
        ++at;
    long value = 0;
    std::size_t digits = 0;
    // At most nine digits are read, so the value fits in a long; anything above 0xffffff is
    // refused.
    for (; at < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[at])) && digits < 9; ++at, ++digits)
        value = value * 10 + (rtf[at] - '0');
    if (digits == 0 || value > 0xffffff)
        return "";
    // Red is the low byte, blue the high one: 255 gives (255, 0, 0) and 65280 gives (0, 255, 0).
    return core::ColorToHTML(static_cast<int>(value & 0xff), static_cast<int>((value >> 8) & 0xff),
                             static_cast<int>((value >> 16) & 0xff));
}

} // namespace orv::outgoing
