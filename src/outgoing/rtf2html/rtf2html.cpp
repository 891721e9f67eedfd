// The converter's entry points: files in and out with the debug trace and failure handling, and the
// in-memory form used by previews, tests and the fuzzer.
#include "outgoing/rtf2html/rtf2html.h"

#include "outgoing/rtf2html/converter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

namespace orv::outgoing {

namespace {
bool sameText(const std::string &a, const char *b) {
    if (a.size() != std::strlen(b))
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Characters read in all (counting style words and input read again after tables) and characters
// added by styles: generous for any real document, and a hard stop for inputs built to make the
// reading go round.
size_t workBudget(size_t inputSize) {
    return inputSize * 8 + (1u << 20);
}
size_t styleBudget(size_t inputSize) {
    return inputSize * 4 + (64u << 10);
}

void convert(rtf::Converter &conv, std::string text) {
    const size_t budget = workBudget(text.size()), styles = styleBudget(text.size());
    rtf::Reader reader(std::move(text), budget, styles);
    conv.processGroup(reader);
}

// Reads a whole file; the failure's text when it cannot be opened or read.
std::optional<std::string> readFile(const std::string &path, std::string &text) {
    std::unique_ptr<FILE, int (*)(FILE *)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f)
        return "Cannot open file \"" + path + "\": " + std::strerror(errno);
    char block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f.get())) > 0)
        text.append(block, n);
    if (std::ferror(f.get()))
        return "Cannot read file \"" + path + "\": " + std::strerror(errno);
    return std::nullopt;
}
} // namespace

Rtf2HtmlOptions Rtf2HtmlOptions::fromList(const std::vector<std::string> &options) {
    Rtf2HtmlOptions o;
    for (const auto &text : options) {
        if (sameText(text, "noFonts"))
            o.noFonts = true;
        else if (sameText(text, "optimize"))
            o.optimize = true;
        else if (sameText(text, "onlyDefiniteOpt"))
            o.onlyDefiniteOpt = true;
    }
    return o;
}

std::string rtfToHtml(std::string_view rtf, const Rtf2HtmlOptions &options, const std::string &title,
                      const std::string &bgColor) {
    std::ostringstream out;
    rtf::Converter conv(options, out);
    conv.writeHead(title, bgColor);
    convert(conv, std::string(rtf));
    conv.closeOpenTags();
    conv.closeListsAtEnd();
    conv.finishFile();
    return out.str();
}

void rtf2html(const std::string &InFile, const std::string &OutFile, const std::vector<std::string> &Options,
              const std::string &Title, const std::string &BgColor, core::Logs &logs) {
    const char *routine = "rtf2html";
    logs.debug(routine, "Commence");
    std::optional<std::string> failure;
    logs.debug(routine, "initialize variables");
    std::ofstream out(OutFile, std::ios::binary | std::ios::trunc);
    if (!out)
        failure = "Cannot create file \"" + OutFile + "\": " + std::strerror(errno);
    rtf::Converter conv(Rtf2HtmlOptions::fromList(Options), out);
    if (!failure) {
        conv.writeHead(Title, BgColor);
        logs.debug(routine, "Load file");
        std::string text;
        failure = readFile(InFile, text);
        if (!failure) {
            logs.debug(routine, "ReadLn");
            logs.debug(routine, "ProcessGroup");
            convert(conv, std::move(text));
            logs.debug(routine, "ProcessGroup Done");
        }
    }
    logs.debug(routine, "Finally");
    conv.closeOpenTags();
    logs.debug(routine, "Close Lists");
    conv.closeListsAtEnd();
    logs.debug(routine, "Flush OutFile");
    conv.finishFile();
    out.flush();
    logs.debug(routine, "Close inFiles");
    logs.debug(routine, "Close outFiles");
    if (out.is_open()) {
        bool written = out.good();
        out.close();
        if (!failure && (!written || out.fail()))
            failure = "Cannot write file \"" + OutFile + "\"";
    }
    logs.debug(routine, "Done closing");
    if (failure)
        throw Rtf2HtmlError(*failure);
    logs.debug(routine, "End");
}

} // namespace orv::outgoing
