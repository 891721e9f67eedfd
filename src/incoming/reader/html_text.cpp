// HTML reduced to plain text for the classifier: what a reader of the mail would see, line by line.
#include "incoming/reader/message_reader.h"

#include "core/text.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>

namespace orv::incoming {

namespace {
// Only the text is lower-cased, so word must be given in lower case. A word that would run past
// the end never matches.
bool startsNoCase(std::string_view text, size_t at, std::string_view word) {
    if (at + word.size() > text.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i])
            return false;
    return true;
}

// A character reference at html[at] ('&'); returns the characters consumed, 0 when it is none.
size_t decodeReference(std::string_view html, size_t at, std::string &out) {
    size_t end = html.find(';', at);
    // The ';' must be at most ten characters after the '&'. Otherwise the '&' is copied as it is.
    if (end == std::string_view::npos || end - at > 10)
        return 0;
    std::string_view name = html.substr(at + 1, end - at - 1);
    if (!name.empty() && name[0] == '#') {
        bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
        std::string digits(name.substr(hex ? 2 : 1));
        if (digits.empty())
            return 0;
        char *stop = nullptr;
        unsigned long cp = std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
        // Any character that is not a digit makes the reference literal: "&#12a;" is kept as
        // written. Code points above 0x10FFFF become U+FFFD.
        if (*stop)
            return 0;
        core::appendUtf8(out, cp > 0x10FFFF ? 0xFFFD : static_cast<std::uint32_t>(cp));
        return end - at + 1;
    }
    static const struct {
        std::string_view name;
        std::uint32_t cp;
    } kNamed[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", ' '}};
    for (const auto &n : kNamed)
        if (name == n.name) {
            core::appendUtf8(out, n.cp);
            return end - at + 1;
        }
    return 0;
}

// Tags that end the current line, whether they open or close. Table cells are handled separately
// in htmlToText.
bool isBlockTag(std::string_view tag) {
    static const std::string_view kBlocks[] = {"br",    "p",  "div", "tr",         "li",  "h1",
                                               "title", "h2", "h3",  "h4",         "h5",  "h6",
                                               "table", "ul", "ol",  "blockquote", "pre", "hr"};
    for (auto b : kBlocks)
        if (tag == b)
            return true;
    return false;
}

// The address of a "mailto:" link in an <a> tag, empty when the tag links elsewhere.
std::string mailtoTarget(std::string_view tag) {
    size_t at = 0;
    while ((at = tag.find(':', at)) != std::string_view::npos) {
        if (at >= 6 && startsNoCase(tag, at - 6, "mailto")) {
            size_t stop = tag.find_first_of("\"' >?", at + 1);
            return std::string(
                tag.substr(at + 1, stop == std::string_view::npos ? std::string_view::npos : stop - at - 1));
        }
        ++at;
    }
    return {};
}
} // namespace

std::string htmlToText(std::string_view html, bool linkTargets) {
    std::string out, pendingMailto;
    out.reserve(html.size());
    size_t i = 0;
    while (i < html.size()) {
        char c = html[i];
        if (c == '<') {
            if (startsNoCase(html, i, "<!--")) {
                size_t e = html.find("-->", i + 4);
                // A comment with no "-->" swallows the rest of the document.
                i = e == std::string_view::npos ? html.size() : e + 3;
                continue;
            }
            size_t e = html.find('>', i);
            if (e == std::string_view::npos)
                break; // an unclosed tag: the rest is markup
            // n skips the '/' of a closing tag. The name is the run of alphanumerics that follows,
            // lower-cased, so "</TD x>" gives "td".
            size_t n = i + 1 + (i + 1 < html.size() && html[i + 1] == '/');
            std::string tag;
            while (n < e && std::isalnum(static_cast<unsigned char>(html[n])))
                tag += static_cast<char>(std::tolower(static_cast<unsigned char>(html[n++])));
            bool closing = html[i + 1] == '/';
            if (!closing && (tag == "script" || tag == "style")) {
                std::string endTag = "</" + tag;
                size_t j = e;
                // Script and style content is skipped up to the first "</script" or "</style" (any
                // case) and its '>'. If there is no end tag, the rest is dropped.
                while (j < html.size() && !startsNoCase(html, j, endTag))
                    ++j;
                size_t k = j < html.size() ? html.find('>', j) : std::string_view::npos;
                i = k == std::string_view::npos ? html.size() : k + 1;
                continue;
            }
            // The mailto address is written at the closing </a>, after the link text, as
            // "<mailto:addr>". A later opening <a> replaces any pending address.
            if (linkTargets && tag == "a") {
                if (!closing)
                    pendingMailto = mailtoTarget(html.substr(i, e - i));
                else if (!pendingMailto.empty())
                    out += "<mailto:" + pendingMailto + ">";
                if (closing)
                    pendingMailto.clear();
            }
            // A block tag starts a new line only when the text does not already end in one, so
            // "<p><br>" gives a single break.
            if (isBlockTag(tag) && !out.empty() && out.back() != '\n')
                out += '\n';
            else if (!closing && (tag == "td" || tag == "th") && !out.empty() && out.back() != ' ' &&
                     out.back() != '\n')
                out += ' '; // table cells stand apart as a mail program shows them
            i = e + 1;
        } else if (c == '&') {
            size_t used = decodeReference(html, i, out);
            // An '&' that does not start a known reference is kept as written.
            if (!used)
                out += c, used = 1;
            i += used;
        } else if (c == ' ' || c == '\r' || c == '\n' || c == '\t') {
            // Runs of white space show as one blank; the tags above decide the lines.
            if (!out.empty() && out.back() != ' ' && out.back() != '\n')
                out += ' ';
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    // Lines as a reader sees them: no blanks at their ends, no empty lines at the text's ends.
    std::string text;
    size_t start = 0;
    // "<=" lets the text after the last newline, even an empty one, become a line. The loop ends
    // when start reaches size + 1.
    while (start <= out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        size_t b = out.find_first_not_of(' ', start);
        size_t e = out.find_last_not_of(' ', end == 0 ? 0 : end - 1);
        // Lines that are empty or contain only blanks become empty strings.
        std::string line = (b == std::string::npos || b >= end || e == std::string::npos || e < b)
                               ? std::string()
                               : out.substr(b, e - b + 1);
        // Empty lines before the first text are dropped. Empty lines between texts are kept, and
        // trailing ones are removed below.
        if (!line.empty() || !text.empty())
            text += line + '\n';
        start = end + 1;
    }
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

} // namespace orv::incoming
