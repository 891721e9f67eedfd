// The recipients of a sending: the count line, the description, extra addresses, and the send list
// generated from all entries, from the list view's selection and from a manual list.
#include "core/logs.h"
#include "core/progress.h"
#include "core/settings.h"
#include "listdb/create_tables.h"
#include "listdb/open_database.h"
#include "listdb/send_list.h"
#include "listdb/sql.h"
#include "outgoing/recipients.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace orv;
using namespace orv::test;
using core::Answer;
using core::BoxKind;
using core::Buttons;
using outgoing::RecipientMode;

namespace {
// Builds a private home with Config and DB folders, all tables created, the database opened and a
// send list table ready, so each test starts empty.
struct Home {
    TempDir home;
    ScriptedOperator op;
    core::Progress progress{op};
    core::Settings settings{home.path(), home.path() + "Config/"};
    core::Logs logs;
    listdb::Database db;
    // Members are built in declaration order, so op, progress, settings, logs and db all exist
    // before ctx takes them; progress likewise needs op declared first.
    listdb::Services ctx{op, progress, &settings, &logs, &db};

    // The folders must exist before logs and tables are placed in them. Method 3 is set because it
    // accepts extra addresses, unlike method 4.
    Home() {
        std::filesystem::create_directories(home.path() + "Config");
        std::filesystem::create_directories(home.path() + "DB");
        logs.setAppPath(home.path());
        settings.EmailMethod = 3;
        listdb::CreateTables(home.path() + "DB/", listdb::TableChoice::All);
        listdb::OpenDatabase(db, ctx, home.path() + "DB/");
        EXPECT_TRUE(listdb::CreateSendMailTable(db, op));
    }
    // Surname and company are fixed. The first name goes into the Salutation column, which
    // generate copies only when merge fields are used.
    void entry(const std::string &item, const std::string &name, const std::string &first,
               const std::string &category = "") {
        listdb::Statement st(db.handle(), "INSERT INTO mailist (Item, Name, Salutation, Surname, Company, "
                                          "Category) VALUES (?, ?, ?, 'Sur', 'Co', ?)");
        st.bindAll(item, name, first, category).run();
    }
    // "address|name|first" per row of the send list, in its order.
    std::vector<std::string> sendList() {
        std::vector<std::string> rows;
        // Sorting by address keeps the comparisons independent of insert order, and Sent is read
        // so each row shows whether it was sent.
        listdb::Statement st(db.handle(), "SELECT Item, Name, Salutation, Sent FROM sendlist ORDER BY Item");
        while (st.step())
            rows.push_back(st.getText(0) + "|" + st.getText(1) + "|" + st.getText(2) + "|" + st.getText(3));
        return rows;
    }
};

using Rows = std::vector<std::string>;
} // namespace

// The e-mail count is recipients divided by recipients per e-mail, rounded up. For example, 1001
// at 250 is four full e-mails plus one partial, so 5, while 1000 gives exactly 4. Zero per e-mail
// or zero recipients gives 0, and the accurate flag picks Details with Unique or Estimated.
TEST(Recipients, CountLineTexts) {
    struct Case {
        std::int64_t count;
        int perEmail;
        bool accurate;
        const char *line;
    } cases[] = {
        {1001, 250, true, "Details: 1001 Unique Recipients,  250 Recip. per E-mail,  5 E-mails"},
        {1000, 250, false, "Estimated: 1000 Recipients,  250 Recip. per E-mail,  4 E-mails"},
        {7, 0, true, "Details: 7 Unique Recipients,  0 Recip. per E-mail,  0 E-mails"},
        {0, 3, false, "Estimated: 0 Recipients,  3 Recip. per E-mail,  0 E-mails"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(outgoing::countLine(c.count, c.perEmail, c.accurate), c.line);
}

// With many recipients per e-mail, the description goes to BCC and the default To address stands
// alone. addExtra moves the address into CC and clears the caller's text.
TEST(Recipients, SummaryFieldsFollowRecipientsPerEmailAndMethod) {
    Home h;
    h.settings.DefaultToAddress = "office@example.com";
    outgoing::Recipients r(h.ctx, {});
    std::string cc = "boss@example.com";
    ASSERT_TRUE(r.addExtra(outgoing::ExtraBox::CC, cc));
    EXPECT_TRUE(cc.empty());
    r.ShowRecipientCount(3, true);
    EXPECT_EQ(r.countView().edtBCC, "All Database Contacts");
    EXPECT_EQ(r.countView().edtTo, "office@example.com");
    EXPECT_EQ(r.countView().edtCC, "boss@example.com");

    // At one recipient per e-mail the description moves into To, ahead of the default address, and
    // BCC is left empty.
    r.RecipientsPerEmail = 1;
    r.ShowRecipientCount(3, true);
    EXPECT_EQ(r.countView().edtTo, "All Database Contacts, office@example.com");
    EXPECT_EQ(r.countView().edtBCC, "");

    // The relay method takes no extra addresses and shows only the description.
    h.settings.EmailMethod = 4;
    // Method 4 is set before this Recipients is built. Its To list starts empty, and a refused
    // address stays in the caller's text.
    outgoing::Recipients relay(h.ctx, {});
    EXPECT_TRUE(relay.lbxTo.empty());
    std::string to = "x@example.com";
    h.op.expect(BoxKind::Information, Buttons::Ok,
                "Extra addresses cannot be added when using the SMTP Server delivery option.", Answer::Ok);
    EXPECT_FALSE(relay.addExtra(outgoing::ExtraBox::To, to));
    EXPECT_EQ(to, "x@example.com");
    h.op.verifyDone();
}

// The new Recipients takes the setting of one recipient per e-mail, so adding to To is refused and
// the user is pointed to CC. An empty address through the click handler only asks for one and adds
// nothing.
TEST(Recipients, ExtraToRefusedWhenOneEmailPerRecipientAndEmptyAddAsks) {
    Home h;
    h.settings.MessageRecipientCount = 1;
    outgoing::Recipients r(h.ctx, {});
    std::string to = "x@example.com", empty;
    h.op.expect(BoxKind::Information, Buttons::Ok,
                "You have selected the option to send a separate e-mail to each user.  If you wish to add an "
                "extra address to all outgoing messages, use the CC field.",
                Answer::Ok);
    EXPECT_FALSE(r.addExtra(outgoing::ExtraBox::To, to));
    h.op.expect(BoxKind::Information, Buttons::Ok, "Please enter the e-mail address that you want to add.",
                Answer::Ok);
    EXPECT_FALSE(r.addExtraClicked(outgoing::ExtraBox::CC, empty));
    h.op.verifyDone();
}

// The selection passed in decides the starting mode. A tab with no filter starts in All and offers
// no selection, so choosing one throws. A filtered tab starts in CurrentSelection and shows its
// caption.
TEST(Recipients, DescriptionAndModeStringPerMode) {
    Home h;
    outgoing::Recipients plain(h.ctx, {core::TabAll, "", ""});
    EXPECT_EQ(plain.mode(), RecipientMode::All);
    EXPECT_FALSE(plain.selectionAvailable());
    EXPECT_THROW(plain.setMode(RecipientMode::CurrentSelection), std::logic_error);
    EXPECT_EQ(plain.RecipientDescription(), "All Database Contacts");

    outgoing::Recipients sel(h.ctx, {core::TabGroups, "Category = 'gold'", "Contacts from Selected Groups"});
    EXPECT_EQ(sel.mode(), RecipientMode::CurrentSelection);
    EXPECT_EQ(sel.selectionCaption(), "Contacts from Selected Groups");
    EXPECT_EQ(sel.RecipientDescription(), "Contacts from Selected Groups");
    EXPECT_EQ(sel.recipientString(), "2Category = 'gold'");
    // In Manual mode the description is fixed and the recipient string is empty.
    sel.setMode(RecipientMode::Manual);
    EXPECT_EQ(sel.RecipientDescription(), "Manually Entered Contacts");
    EXPECT_EQ(sel.recipientString(), "");
}

// Five rows give an estimate of 5 because recount counts rows as they are. Generate drops the
// empty address and trims the spaces. It keeps only the first of addresses equal without regard to
// case, in that row's spelling, which leaves 3.
TEST(Recipients, GenerationKeepsFirstOfEachAddressAndNamesOnlyWithMergeFields) {
    Home h;
    h.entry("Ann@Example.com", "Ann One", "Ann", "gold");
    h.entry("bob@example.com", "Bob", "Bob", "silver");
    h.entry("ann@example.COM", "Ann Two", "Annie", "gold");
    h.entry("  carl@example.com ", "Carl", "Carl", "gold");
    h.entry("", "Nobody", "", "gold");
    outgoing::Recipients r(h.ctx, {});
    r.recount();
    EXPECT_EQ(r.countView().lblcount, "Estimated: 5 Recipients,  250 Recip. per E-mail,  1 E-mails");
    EXPECT_TRUE(r.stale());
    ASSERT_TRUE(r.generate());
    EXPECT_FALSE(r.stale());
    EXPECT_EQ(r.countView().lblcount, "Details: 3 Unique Recipients,  250 Recip. per E-mail,  1 E-mails");
    EXPECT_EQ(h.sendList(), (Rows{"Ann@Example.com|||0", "bob@example.com|||0", "carl@example.com|||0"}));

    // Names are written only with merge fields on; the kept row is the first entry's, Ann One, not
    // Ann Two.
    r.UsesMergeFields = true;
    ASSERT_TRUE(r.generate());
    EXPECT_EQ(h.sendList(), (Rows{"Ann@Example.com|Ann One|Ann|0", "bob@example.com|Bob|Bob|0",
                                  "carl@example.com|Carl|Carl|0"}));

    // The list view's selection: only what passes its filter.
    outgoing::Recipients sel(h.ctx,
                             {core::TabGroups, "Category = 'silver'", "Contacts from Selected Groups"});
    sel.recount();
    EXPECT_EQ(sel.countView().lblcount, "Estimated: 1 Recipients,  250 Recip. per E-mail,  1 E-mails");
    ASSERT_TRUE(sel.generate());
    EXPECT_EQ(h.sendList(), (Rows{"bob@example.com|||0"}));
    h.op.verifyDone();
}

TEST(Recipients, ManualListSplitsNamesAndRejectsInvalidLines) {
    Home h;
    outgoing::Recipients r(h.ctx, {});
    r.setMode(RecipientMode::Manual);
    r.setManualLines({"Smith, John <john@example.com>", "\"a@b.example\" <dee@example.com>", "not an address",
                      "JOHN@example.com", "", "broken@"});
    EXPECT_EQ(r.countView().lblcount, "Estimated: 6 Recipients,  250 Recip. per E-mail,  1 E-mails");
    ASSERT_TRUE(r.generate());
    EXPECT_EQ(h.sendList(), (Rows{"dee@example.com|||0", "john@example.com|John Smith||0"}));
    // Rejected lines are kept in input order, the empty line included.
    EXPECT_EQ(r.rejects(), (Rows{"not an address", "", "broken@"}));
    EXPECT_EQ(r.countView().lblcount, "Details: 2 Unique Recipients,  250 Recip. per E-mail,  1 E-mails");

    // Unchecked, an invalid line goes in unchanged (an empty one is still no recipient).
    r.ignoreInvalid = false;
    // With ignoreInvalid off, invalid lines become recipients as typed, the empty line is still
    // left out, and nothing is rejected.
    ASSERT_TRUE(r.generate());
    EXPECT_EQ(h.sendList(), (Rows{"broken@|||0", "dee@example.com|||0", "john@example.com|John Smith||0",
                                  "not an address|||0"}));
    EXPECT_TRUE(r.rejects().empty());
    h.op.verifyDone();
}

// For a database mode and the manual mode alike, cancel is pressed at the next progress pump and
// confirmed. Generate must then fail, leave the list stale and close the progress window.
TEST(Recipients, CancelledGenerationLeavesTheListStale) {
    Home h;
    for (int i = 0; i < 10; ++i)
        h.entry("p" + std::to_string(i) + "@example.com", "", "");
    for (RecipientMode mode : {RecipientMode::All, RecipientMode::Manual}) {
        outgoing::Recipients r(h.ctx, {});
        r.setMode(mode);
        r.setManualLines({"a@example.com", "b@example.com", "c@example.com"});
        h.op.cancelAtPump(h.op.pumps + 1);
        h.op.expect(BoxKind::Confirmation, Buttons::YesNo, "Are you sure you want to cancel processing?",
                    Answer::Yes);
        EXPECT_FALSE(r.generate());
        EXPECT_TRUE(r.stale());
        EXPECT_FALSE(h.op.progressOpen);
        h.op.verifyDone();
    }
}
