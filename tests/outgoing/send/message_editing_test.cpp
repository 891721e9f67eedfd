// The editing rules of the send dialog: markers removed when HTML goes off, the link piece, what a
// loaded file or pasted text is, and the page colour a rich-text body carries into its HTML.
#include "outgoing/message_body.h"
#include "outgoing/message_editing.h"

#include <gtest/gtest.h>

using namespace orv::outgoing;

TEST(MessageEditing, MarkersRemovedExactlyUpToTheInsertedCounts) {
    EXPECT_EQ(linkPiece(2, "our site"), "%LINK2%our site%LINKEND%");
    EXPECT_EQ(imageMarker(3), "%IMAGE3%");
    const std::string text = "A %IMAGE1% B %image1% C %IMAGE3% " + linkPiece(1, "site") + " " +
                             linkPiece(2, "shop") + " %FIRST_NAME%";
    // Two pictures and one link inserted: %IMAGE3% and %LINK2% are no markers of this message, and
    // letter case counts.
    EXPECT_EQ(removeMarkers(text, 2, 1), "A  B %image1% C %IMAGE3% site %LINK2%shop %FIRST_NAME%");
}

TEST(MessageEditing, LoadedFilesAndPastedText) {
    EXPECT_EQ(bodyFileKind("/home/a/News.HTM"), BodyFileKind::Html);
    EXPECT_EQ(bodyFileKind("news.html"), BodyFileKind::Html);
    EXPECT_EQ(bodyFileKind("letter.Rtf"), BodyFileKind::RichText);
    EXPECT_EQ(bodyFileKind("notes.txt"), BodyFileKind::Text);
    EXPECT_EQ(bodyFileKind("html"), BodyFileKind::Text);
    EXPECT_TRUE(pastedIsHtml("<html><body>x</body></html>"));
    EXPECT_TRUE(pastedIsHtml("<!DOCTYPE x><HTML>"));
    EXPECT_FALSE(pastedIsHtml("<Html> mixed case is text"));
    EXPECT_FALSE(pastedIsHtml("just words"));
}

TEST(MessageEditing, PageColourOfTheRichTextReachesTheHtml) {
    // fillColor is blue * 65536 + green * 256 + red
    const std::string rtf = "{\\rtf1\\ansi{\\*\\background{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv "
                            "14745599}}}}}\\pard Hello\\par}";
    EXPECT_EQ(rtfPageColour(rtf), "#FFFFE0");
    EXPECT_EQ(rtfPageColour("{\\rtf1 Hello}"), "");
    EXPECT_EQ(rtfPageColour("{\\rtf1{\\*\\background{\\sn fillColor}{\\sv x}} Hi}"), "");

    MessageDraft draft;
    draft.isHtml = true;
    draft.editorText = rtf;
    std::vector<std::string> used;
    const std::string html = GetMessageBody(draft, used);
    EXPECT_NE(html.find("BGCOLOR=\"#FFFFE0\""), std::string::npos) << html;
    EXPECT_NE(html.find("Hello"), std::string::npos);
    EXPECT_EQ(html.find("fillColor"), std::string::npos); // the shape's words are no text
    draft.pageColour = "#102030";                         // the editor's own colour wins
    EXPECT_NE(GetMessageBody(draft, used).find("BGCOLOR=\"#102030\""), std::string::npos);
}
