// The "Enter Addresses" dialog after a harvest: its prompt, OK refused for an empty box or a
// removal group left empty, and each action carried out over the lines with the manual-entry reason.
#include "listdb/entry_fixture.h"
#include "views/enter_addresses.h"

#include <gtest/gtest.h>

using namespace orv;
using namespace orv::test;

namespace {
// The base SetUp runs first so the importer can be built over its ops and progress.
struct EnterAddressesTest : EntryFixture {
    std::unique_ptr<views::Importer> importer;
    void SetUp() override {
        EntryFixture::SetUp();
        importer = std::make_unique<views::Importer>(*ops, progress);
    }
};
} // namespace

// The prompt counts only non-blank lines, so "a", " ", "b" gives 2, and no lines gives the prompt
// without a number.
TEST_F(EnterAddressesTest, PromptAndRefusals) {
    EXPECT_EQ(views::TdlgEnterMore::prompt({}), "How should these addresses be processed?");
    EXPECT_EQ(views::TdlgEnterMore::prompt({"a@x.org", " ", "b@x.org"}),
              "How should these 2 addresses be processed?");
    views::TdlgEnterMore dialog(*importer);
    std::vector<std::string> empty = {"", "  "};
    views::EnterAddressesChoice add;
    add.edtcategory = "news";
    // Blank lines leave nothing to process, so OK returns false and no box is expected.
    EXPECT_FALSE(dialog.btnOKClick(empty, add)); // an empty box cannot be confirmed
    std::vector<std::string> lines = {"a@example.com"};
    // A removal whose group is only a space counts as having no group: OK shows the box and leaves
    // the lines untouched.
    views::EnterAddressesChoice remove{views::EnterAction::Remove, "", false, " "};
    op.expect(BoxKind::Information, Buttons::Ok,
              "You have not entered a group to remove these addresses from!", Answer::Ok);
    EXPECT_FALSE(dialog.btnOKClick(lines, remove));
    EXPECT_EQ(lines.size(), 1u);
}

// One set of entries runs through the actions in order: add three to news, add bob to sales,
// remove bob from news only, remove bob and ann from every group, then record a bounce for cy.
TEST_F(EnterAddressesTest, EachActionOverTheLines) {
    views::TdlgEnterMore dialog(*importer);
    std::vector<std::string> lines = {"Ann Lee <ann@example.com>", "bob@example.com", "cy@example.com"};
    views::EnterAddressesChoice add;
    add.edtcategory = "news";
    views::ImportResult r;
    ASSERT_TRUE(dialog.btnOKClick(lines, add, &r));
    // A successful OK empties the lines it processed.
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(r.processed, 3);
    EXPECT_EQ(entries(), (std::vector<std::string>{"ann@example.com|news", "bob@example.com|news",
                                                   "cy@example.com|news"}));
    EXPECT_EQ(field("ann@example.com", "Comments"), "Manual insertion of addresses");
    add.edtcategory = "sales";
    lines = {"bob@example.com"};
    ASSERT_TRUE(dialog.btnOKClick(lines, add));

    lines = {"bob@example.com"};
    views::EnterAddressesChoice fromNews{views::EnterAction::Remove, "", false, "news"};
    ASSERT_TRUE(dialog.btnOKClick(lines, fromNews));
    EXPECT_EQ(entries(), (std::vector<std::string>{"ann@example.com|news", "cy@example.com|news",
                                                   "bob@example.com|sales"}));
    lines = {"bob@example.com", "ann@example.com"};
    views::EnterAddressesChoice everywhere{views::EnterAction::Remove, "", true, ""};
    ASSERT_TRUE(dialog.btnOKClick(lines, everywhere));
    // Removing from every group drops ann's news row and bob's sales row, leaving only cy.
    EXPECT_EQ(entries(), (std::vector<std::string>{"cy@example.com|news"}));

    lines = {"cy@example.com"};
    views::EnterAddressesChoice bounce{views::EnterAction::Bounce, "", true, ""};
    ASSERT_TRUE(dialog.btnOKClick(lines, bounce));
    // A bounce raises cy's Bounces from 0 to 1.
    EXPECT_EQ(field("cy@example.com", "Bounces"), "1");
}
