// Helpers of the converter's tests: convert a document body and look at the lines of the HTML body.
#pragma once

#include "outgoing/rtf2html/rtf2html.h"

#include <string>

namespace orv::test {

// The non-empty lines between the BODY line and "</BODY>", joined by "|".
inline std::string bodyLines(const std::string &html) {
    const std::string head = "ALINK=\"#FF0000\">\n";
    size_t start = html.find(head);
    size_t end = html.rfind("</BODY>\n");
    if (start == std::string::npos || end == std::string::npos || end < start + head.size())
        return "<<no body>>";
    std::string body = html.substr(start + head.size(), end - start - head.size()), out;
    size_t from = 0;
    while (from < body.size()) {
        size_t nl = body.find('\n', from);
        std::string line = body.substr(from, nl - from);
        if (!line.empty())
            out += (out.empty() ? "" : "|") + line;
        from = nl == std::string::npos ? body.size() : nl + 1;
    }
    return out;
}

// Converts "{\rtf1 " + text + "}" and returns its body lines.
inline std::string convertBody(const std::string &text, const outgoing::Rtf2HtmlOptions &options = {}) {
    return bodyLines(outgoing::rtfToHtml("{\\rtf1 " + text + "}", options));
}

inline outgoing::Rtf2HtmlOptions optimized() {
    outgoing::Rtf2HtmlOptions o;
    o.optimize = true;
    return o;
}

} // namespace orv::test
