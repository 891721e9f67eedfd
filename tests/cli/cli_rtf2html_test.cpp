// `orvantis rtf2html`: converting a document, the options, and failures as exit codes.
#include "support/cli_runner.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace orv::test;

namespace {
// The file is read in binary mode, so the comparison with the converter's output is byte for byte,
// line ends included.
std::string fixture(const std::string &name) {
    std::ifstream in(std::string(ORV_FIXTURES) + "/rtf2html/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

TEST(CliRtf2Html, ConvertsADocument) {
    TempDir home, dir;
    auto r = runOrvantis(home.path(), {"rtf2html", std::string(ORV_FIXTURES) + "/rtf2html/newsletter.rtf",
                                       dir.file("news.htm")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The converted newsletter must match the stored HTML exactly.
    EXPECT_EQ(dir.read("news.htm"), fixture("newsletter.htm"));

    // Bold is switched off and straight back on between a and b. With `optimize`, the expected
    // output is one bold run `<B>ab</B>`, and \par becomes `<BR>`.
    dir.write("in.rtf", "{\\rtf1\\b a\\b0\\b b\\par}");
    r = runOrvantis(home.path(), {"rtf2html", dir.file("in.rtf"), dir.file("out.htm"), "--title", "T",
                                  "--bgcolor", "#00FF00", "--option", "optimize"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string out = dir.read("out.htm");
    EXPECT_NE(out.find("<TITLE>T</TITLE>"), std::string::npos);
    EXPECT_NE(out.find("BGCOLOR=\"#00FF00\""), std::string::npos);
    EXPECT_NE(out.find("<B>ab</B><BR>"), std::string::npos) << out;
}

TEST(CliRtf2Html, FailuresAndUsageErrors) {
    TempDir home, dir;
    // An input file that cannot be read is a failure (exit 1), and the error names the file.
    auto r = runOrvantis(home.path(), {"rtf2html", dir.file("missing.rtf"), dir.file("out.htm")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("missing.rtf"), std::string::npos) << r.err;

    dir.write("in.rtf", "{\\rtf1 x}");
    // Exit 2 marks usage errors: a missing output argument, an unknown `--option` value, and a
    // colour not given in the `#RRGGBB` form.
    EXPECT_EQ(runOrvantis(home.path(), {"rtf2html", dir.file("in.rtf")}).exitCode, 2);
    EXPECT_EQ(
        runOrvantis(home.path(), {"rtf2html", dir.file("in.rtf"), dir.file("o.htm"), "--option", "fast"})
            .exitCode,
        2);
    EXPECT_EQ(
        runOrvantis(home.path(), {"rtf2html", dir.file("in.rtf"), dir.file("o.htm"), "--bgcolor", "red"})
            .exitCode,
        2);
    // A usage error leaves no output file behind.
    EXPECT_FALSE(dir.exists("o.htm"));
}
