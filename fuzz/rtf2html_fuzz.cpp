// Fuzz target of the rich-text to HTML converter: any input, under any options, must convert
// without a crash, a hang or unbounded growth (the run's time and memory limits), into valid UTF-8
// with its opening and closing part. The dictionary (rtf2html.dict) leads it into the Unicode
// escapes and the code pages, single- and double-byte.
#include "outgoing/rtf2html/code_pages.h"
#include "outgoing/rtf2html/rtf2html.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {
void check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "rtf2html_fuzz: %s\n", what);
        std::abort();
    }
}
bool endsWith(const std::string &s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // the last byte picks the options, the rest is the document
    orv::outgoing::Rtf2HtmlOptions options;
    if (size > 0) {
        --size;
        options.noFonts = data[size] & 1;
        options.optimize = data[size] & 2;
        options.onlyDefiniteOpt = data[size] & 4;
    }
    const std::string html =
        orv::outgoing::rtfToHtml(std::string_view(reinterpret_cast<const char *>(data), size), options);
    check(html.rfind("<HTML>\n", 0) == 0, "no opening part");
    check(endsWith(html, "</BODY>\n</HTML>\n"), "no closing part");
    check(orv::outgoing::rtf::isValidUtf8(html), "output is no valid UTF-8");
    return 0;
}
