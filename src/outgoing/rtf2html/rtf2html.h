// The rich-text to HTML converter: turns the rich text saved by the message editor into the HTML body
// of a list message. Self-contained; it uses nothing of the core but the debug log.
#pragma once

#include "core/logs.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orv::outgoing {

// A file that could not be opened, read or written; the output file has been closed first.
struct Rtf2HtmlError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Rtf2HtmlOptions {
    bool noFonts = false;         // no font table, font words ignored
    bool optimize = false;        // extended clean-up of empty and redundant tag pairs
    bool onlyDefiniteOpt = false; // with optimize: keep font-change pairs
    // Sizes exactly in points (a style of font-size:Npt) in place of HTML's seven steps: for a
    // reader that takes the sizes back, such as the editor opening stored rich text.
    bool pointSizes = false;

    // From the option texts "noFonts", "optimize", "onlyDefiniteOpt" (letter case ignored);
    // other texts are ignored.
    static Rtf2HtmlOptions fromList(const std::vector<std::string> &options);
};

// Reads InFile, writes OutFile (created or replaced). Empty Title: no head section; empty BgColor:
// "#FFFFFF". Throws Rtf2HtmlError after the closing part was written and both files were closed.
void rtf2html(const std::string &InFile, const std::string &OutFile, const std::vector<std::string> &Options,
              const std::string &Title, const std::string &BgColor, core::Logs &logs);

// The same conversion in memory: the whole HTML text, lines ended by "\n".
std::string rtfToHtml(std::string_view rtf, const Rtf2HtmlOptions &options, const std::string &title = "",
                      const std::string &bgColor = "");

} // namespace orv::outgoing
