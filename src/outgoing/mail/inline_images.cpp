// Finding the <img> sources of an HTML body among the attached pictures, and pointing them at
// Content-IDs.
#include "outgoing/mail/inline_images.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

namespace orv::outgoing {

namespace {
// Compares the text at position at with word, lowering only the text's characters, so word must be
// lower case to ever match; a word that would run past the end of s gives false instead of reading
// beyond it.
bool startsWithNoCase(const std::string &s, std::size_t at, const char *word) {
    const std::size_t n = std::strlen(word);
    if (at + n > s.size())
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[at + i])) != word[i])
            return false;
    return true;
}

// Matches the extension without regard to case, and the path must be longer than the extension, so
// a bare ".png" is not a picture while "a.PNG" is.
bool isPicture(const std::string &path) {
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char *ext : {".png", ".gif", ".jpg", ".jpeg"}) {
        const std::size_t n = std::strlen(ext);
        if (lower.size() > n && lower.compare(lower.size() - n, n, ext) == 0)
            return true;
    }
    return false;
}

// The search restarts from the start after each replacement, so "&amp;amp;" first becomes "&amp;"
// and then "&".
std::string unescapeAmp(std::string v) {
    for (std::size_t at; (at = v.find("&amp;")) != std::string::npos;)
        v.replace(at, 5, "&");
    return v;
}

// The span of the src value inside the tag that starts at tagStart and ends before tagEnd.
struct Span {
    std::size_t from, to;
};
// Looks for the first "src" that has whitespace before it, so "data-src" is skipped, and continues
// past a "src" that has no '='. A quoted value's span leaves out the quotes. Worked example: for
// `<img src="a.png">` the scan finds "src" at 5, '=' at 8 and the quote at 9, giving Span{10,15},
// which is "a.png". A closing quote beyond tagEnd, the first '>', gives nullopt.
std::optional<Span> srcValue(const std::string &html, std::size_t tagStart, std::size_t tagEnd) {
    for (std::size_t i = tagStart + 4; i + 3 <= tagEnd; ++i) {
        if (!std::isspace(static_cast<unsigned char>(html[i - 1])) || !startsWithNoCase(html, i, "src"))
            continue;
        std::size_t j = i + 3;
        while (j < tagEnd && std::isspace(static_cast<unsigned char>(html[j])))
            ++j;
        if (j >= tagEnd || html[j] != '=')
            continue;
        ++j;
        while (j < tagEnd && std::isspace(static_cast<unsigned char>(html[j])))
            ++j;
        if (j >= tagEnd)
            return std::nullopt;
        if (html[j] == '"' || html[j] == '\'') {
            const std::size_t close = html.find(html[j], j + 1);
            if (close == std::string::npos || close > tagEnd)
                return std::nullopt;
            return Span{j + 1, close};
        }
        // An unquoted value ends at whitespace, at '/' or at the tag's end.
        std::size_t k = j;
        while (k < tagEnd && !std::isspace(static_cast<unsigned char>(html[k])) && html[k] != '/')
            ++k;
        return Span{j, k};
    }
    return std::nullopt;
}
} // namespace

// The body is rebuilt by copying the text between matched sources: pos marks how far html has been
// copied, and each match adds the text up to the value and then "cid:ID" in place of the value.
InlineSplit splitInlineImages(const std::string &html, const std::vector<std::string> &attachments,
                              const std::string &idSuffix) {
    InlineSplit out;
    // -1 marks an attachment that is not inline yet; a second <img> of the same picture reuses the
    // first Content-ID instead of adding the file again.
    std::vector<int> inlineIndex(attachments.size(), -1); // attachment -> position in inlineFiles
    auto matching = [&](const std::string &src) -> std::optional<std::size_t> {
        const std::string value = unescapeAmp(src);
        for (std::size_t i = 0; i < attachments.size(); ++i) {
            const std::string &path = attachments[i];
            if (!isPicture(path))
                continue;
            // With no '/' in the path, find_last_of gives npos, and npos + 1 wraps to 0, so the
            // whole path is the name.
            const std::string name = path.substr(path.find_last_of('/') + 1);
            if (value == name || value == path || value == "file://" + path)
                return i;
        }
        return std::nullopt;
    };
    std::string body;
    body.reserve(html.size() + 64);
    std::size_t pos = 0;
    // Only "<img" followed by whitespace or '/' counts, so "<image" and "<imgx" are skipped; the
    // match ignores case.
    for (std::size_t at = 0; (at = html.find('<', at)) != std::string::npos; ++at) {
        if (!startsWithNoCase(html, at + 1, "img") || at + 4 >= html.size() ||
            !(std::isspace(static_cast<unsigned char>(html[at + 4])) || html[at + 4] == '/'))
            continue;
        std::size_t end = html.find('>', at);
        if (end == std::string::npos)
            break;
        auto span = srcValue(html, at, end);
        if (!span)
            continue;
        auto index = matching(html.substr(span->from, span->to - span->from));
        if (!index)
            continue;
        if (inlineIndex[*index] < 0) {
            // Numbers follow the order in which pictures are first shown in the body. With
            // idSuffix "u@d", the first picture found gets "image1.u@d" and the next "image2.u@d".
            inlineIndex[*index] = static_cast<int>(out.inlineFiles.size());
            out.inlineFiles.push_back(attachments[*index]);
            out.contentIds.push_back("image" + std::to_string(out.inlineFiles.size()) + "." + idSuffix);
        }
        body.append(html, pos, span->from - pos);
        body += "cid:" + out.contentIds[static_cast<std::size_t>(inlineIndex[*index])];
        pos = span->to;
    }
    body.append(html, pos, std::string::npos);
    out.html = std::move(body);
    // Attachments that no <img> matched keep their original relative order.
    for (std::size_t i = 0; i < attachments.size(); ++i)
        if (inlineIndex[i] < 0)
            out.attachments.push_back(attachments[i]);
    return out;
}

} // namespace orv::outgoing
