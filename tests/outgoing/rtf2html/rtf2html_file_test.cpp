// The converter on files: a whole document against its expected HTML, the head section, the debug
// trace, and the failures of reading and writing.
#include "outgoing/rtf2html/rtf2html.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace orv::test;
using orv::outgoing::rtf2html;
using orv::outgoing::Rtf2HtmlError;

namespace {
// Reads the fixture whole in binary mode; a missing file gives an empty string, and the comparison
// that follows then fails.
std::string fixture(const std::string &name) {
    std::ifstream in(std::string(ORV_FIXTURES) + "/rtf2html/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The debug lines of the home's Debuglog.txt, without their time stamps.
std::vector<std::string> debugSteps(const TempDir &home) {
    std::vector<std::string> steps;
    for (const auto &line : home.lines("Debuglog.txt")) {
        // 18 is the length of the marker "DEBUG: [rtf2html] ", so what remains is the step name;
        // lines without the marker are skipped.
        size_t at = line.find("DEBUG: [rtf2html] ");
        if (at != std::string::npos)
            steps.push_back(line.substr(at + 18));
    }
    return steps;
}

// The log path is set to home, so Debuglog.txt lands where debugSteps reads it. home is declared
// before logs and so already exists when the constructor body runs.
struct Debugged {
    TempDir home;
    orv::core::Logs logs;
    Debugged() {
        logs.setAppPath(home.path());
        logs.setDebugLogging(true);
    }
};
} // namespace

TEST(Rtf2HtmlFile, WholeDocumentAsExpected) {
    Debugged d;
    TempDir dir;
    dir.write("news.rtf", fixture("newsletter.rtf"));
    rtf2html(dir.file("news.rtf"), dir.file("news.htm"), {}, "", "", d.logs);
    EXPECT_EQ(dir.read("news.htm"), fixture("newsletter.htm"));
    // The steps of a successful conversion, in the order the converter logs them, ending with
    // "End".
    const std::vector<std::string> all = {"Commence",
                                          "initialize variables",
                                          "Load file",
                                          "ReadLn",
                                          "ProcessGroup",
                                          "ProcessGroup Done",
                                          "Finally",
                                          "Close Lists",
                                          "Flush OutFile",
                                          "Close inFiles",
                                          "Close outFiles",
                                          "Done closing",
                                          "End"};
    EXPECT_EQ(debugSteps(d.home), all);
}

TEST(Rtf2HtmlFile, TitleBackgroundAndOptions) {
    Debugged d;
    TempDir dir;
    dir.write("in.rtf", "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\b a\\b0\\b b\\par}");
    // The output file already holds text, so the exact comparison below also shows that the output
    // is replaced rather than appended to.
    dir.write("out.htm", "old content that must go");
    rtf2html(dir.file("in.rtf"), dir.file("out.htm"), {"noFonts", "optimize"}, "News & <more>", "#102030",
             d.logs);
    // With noFonts and optimize, no FONT tag appears, and the two bold runs merge into one
    // <B>ab</B>. The title and the background colour appear exactly as passed.
    EXPECT_EQ(dir.read("out.htm"),
              "<HTML>\n<HEAD>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
              "charset=utf-8\">\n<TITLE>News & <more></TITLE>\n</HEAD>\n"
              "<BODY TEXT=\"#000000\" BGCOLOR=\"#102030\" LINK=\"#3333FF\" VLINK=\"#999999\" "
              "ALINK=\"#FF0000\">\n<B>ab</B><BR>\n\n</BODY>\n</HTML>\n");
}

TEST(Rtf2HtmlFile, UnreadableInputFailsAfterTheClosingPart) {
    Debugged d;
    TempDir dir;
    try {
        rtf2html(dir.file("missing.rtf"), dir.file("out.htm"), {}, "", "", d.logs);
        FAIL() << "no failure";
    } catch (const Rtf2HtmlError &e) {
        EXPECT_NE(std::string(e.what()).find("missing.rtf"), std::string::npos);
    }
    // Even though reading failed, the output file gets its opening and its closing part.
    const std::string out = dir.read("out.htm");
    EXPECT_EQ(out.substr(0, 7), "<HTML>\n");
    EXPECT_EQ(out.substr(out.size() - 16), "</BODY>\n</HTML>\n");
    // After a failed read, ReadLn, ProcessGroup and "End" are missing from the log, but every
    // closing step from "Finally" on still runs.
    const std::vector<std::string> failed = {"Commence",      "initialize variables", "Load file",
                                             "Finally",       "Close Lists",          "Flush OutFile",
                                             "Close inFiles", "Close outFiles",       "Done closing"};
    EXPECT_EQ(debugSteps(d.home), failed);

    // a folder is no readable file either
    EXPECT_THROW(rtf2html(dir.path(), dir.file("out2.htm"), {}, "", "", d.logs), Rtf2HtmlError);
}

TEST(Rtf2HtmlFile, UnwritableOutputFails) {
    Debugged d;
    TempDir dir;
    dir.write("in.rtf", "{\\rtf1 x}");
    EXPECT_THROW(rtf2html(dir.file("in.rtf"), dir.file("no/such/folder/out.htm"), {}, "", "", d.logs),
                 Rtf2HtmlError);
    // A failed write still goes through the closing steps, but the log ends at "Done closing"
    // without "End".
    EXPECT_EQ(debugSteps(d.home).back(), "Done closing");
    // Writes to /dev/full fail for lack of space, so this check runs only where that device can be
    // opened.
    if (std::ifstream("/dev/full")) { // a device that takes no data
        EXPECT_THROW(rtf2html(dir.file("in.rtf"), "/dev/full", {}, "", "", d.logs), Rtf2HtmlError);
    }
}
