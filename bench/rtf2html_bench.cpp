// The rich-text to HTML conversion of 1 MB of typical message text: paragraphs with bold runs and
// colours, a bullet list and a table (goal: under 100 ms); and of 1 MB of text outside Latin-1 as
// office programs write it: Cyrillic in its code page, Chinese in a double-byte one, Unicode escapes.
#include "outgoing/rtf2html/rtf2html.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A document as the message editor saves it, about `bytes` long.
std::string typicalDocument(size_t bytes) {
    std::string doc =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
        "{\\f1\\fnil\\fcharset2 Symbol;}}\n{\\colortbl ;\\red255\\green0\\blue0;"
        "\\red0\\green0\\blue255;}\n\\viewkind4\\uc1\\pard\\qc\\b\\f0\\fs32 Club News\\b0\\fs20\\par\n";
    const std::string paragraph =
        "\\pard Dear members, our next meeting is on \\cf1\\b Friday\\cf0\\b0  at the \\i town hall\\i0 . "
        "Read more at http://www.example.org/news, or write to us & say hello. The agenda covers the "
        "budget, the summer tour and the election of a new treasurer; please bring your "
        "\\cf2 membership card\\cf0  and a friend.\\par\n";
    const std::string bullet = "{\\pntext\\f1\\'B7\\tab}";
    const std::string list = bullet +
                             "{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-720\\li720 "
                             "Caf\\'e9 and cake at seven\\par\n" +
                             bullet + "Gr\\'fc\\'dfe from \\i M\\'fcnchen\\i0  and the choir\\par\n" +
                             bullet + "A \\b short\\b0  walk by the river\\par\n\\pard\\par\n";
    const std::string table =
        "\\trowd\\trgaph108\\trleft-108\\cellx2000\\cellx4000\\pard\\intbl\\cf2 Time\\cf0\\cell "
        "Place\\cell\\row\n"
        "\\trowd\\trgaph108\\trleft-108\\cellx2000\\cellx4000\\pard\\intbl 19:00\\cell Town hall\\cell\\row\n"
        "\\pard\\par\n";
    for (int i = 0; doc.size() < bytes; ++i) {
        doc += paragraph;
        if (i % 10 == 3)
            doc += list;
        if (i % 25 == 7)
            doc += table;
    }
    return doc + "See you there!\\par\n}\n";
}

void BM_Rtf2HtmlOneMegabyte(benchmark::State &state) {
    const std::string doc = typicalDocument(1 << 20);
    size_t out = 0;
    for (auto _ : state) {
        std::string html = orv::outgoing::rtfToHtml(doc, {});
        out = html.size();
        benchmark::DoNotOptimize(html);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
    state.counters["html_bytes"] = static_cast<double>(out);
}
BENCHMARK(BM_Rtf2HtmlOneMegabyte)->Unit(benchmark::kMillisecond);

std::string nonLatinDocument(size_t bytes) {
    std::string doc = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 Calibri;}"
                      "{\\f1\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\n\\uc1\\pard\\f0\\fs22 ";
    const std::string paragraph =
        // "Привет, друзья! Встреча в пятницу." in code page 1251
        "\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2, \\'e4\\'f0\\'f3\\'e7\\'fc\\'ff! \\b \\'c2\\'f1\\'f2\\'f0\\'e5"
        "\\'f7\\'e0\\b0  \\'e2 \\'ef\\'ff\\'f2\\'ed\\'e8\\'f6\\'f3.\\par\n"
        // "早上好，朋友们" in GBK, then Greek and an emoji as Unicode escapes
        "{\\f1 \\'d4\\'e7\\'c9\\'cf\\'ba\\'c3\\'a3\\'ac\\'c5\\'f3\\'d3\\'d1\\'c3\\'c7}\\par\n"
        "\\u915?\\u949?\\u953?\\u940? \\u963?\\u945?\\u962? \\u-10179?\\u-8704?\\par\n";
    while (doc.size() < bytes)
        doc += paragraph;
    return doc + "}\n";
}

void BM_Rtf2HtmlOneMegabyteNonLatin(benchmark::State &state) {
    const std::string doc = nonLatinDocument(1 << 20);
    size_t out = 0;
    for (auto _ : state) {
        std::string html = orv::outgoing::rtfToHtml(doc, {});
        out = html.size();
        benchmark::DoNotOptimize(html);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
    state.counters["html_bytes"] = static_cast<double>(out);
}
BENCHMARK(BM_Rtf2HtmlOneMegabyteNonLatin)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
