// Harvesting addresses: the lines of senders, recipients and body addresses of a Maildir folder (names
// first-name-first, "@" names dropped, sorted without duplicates), sub-folders parent first, Cancel,
// contacts folders and the address book by ContactRetrieveMethod, the default inbox left unread, and
// file folders with their messages.
#include "core/logs.h"
#include "core/progress.h"
#include "core/settings.h"
#include "incoming/harvest/address_harvest.h"
#include "store/maildir_store.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace orv;
using namespace orv::test;
using Lines = std::vector<std::string>;

namespace {

// Each test gets its own temporary directory, settings rooted in it, a scripted operator that
// answers message boxes, progress tied to that operator and a Maildir store under "Mail". n counts
// the messages delivered so far.
struct HarvestTest : ::testing::Test {
    TempDir dir;
    core::Settings settings{dir.path(), dir.path()};
    core::Logs logs;
    ScriptedOperator op;
    core::Progress progress{op};
    std::unique_ptr<store::MaildirStore> store;
    int n = 0;

    void SetUp() override {
        // Each folder is split at its last slash into parent and name, so "Lists/Old/Older" is
        // created as "Older" under "Lists/Old", and "Lists" as "Lists" under "". Parents are
        // listed before their children.
        store = std::make_unique<store::MaildirStore>(dir.path() + "Mail");
        for (const char *f : {"Lists", "Lists/Old", "Lists/Old/Older", "Other"}) {
            std::string s = f;
            size_t slash = s.rfind('/');
            store->createFolder(slash == std::string::npos ? "" : s.substr(0, slash),
                                slash == std::string::npos ? s : s.substr(slash + 1));
        }
        // Both settings are set here so every test starts from the same sender method and an empty
        // Except list, whatever the defaults are.
        settings.SenderAddressMethod = 5;
        settings.Except.clear();
    }
    // verifyDone is called on the operator after every test, including one whose body failed.
    void TearDown() override { op.verifyDone(); }
    // maildir must end in a slash because sub-paths are appended to it. Unseen mail goes to new/,
    // and seen mail to cur/ with the Maildir ":2,S" flag suffix. The headers always get a Subject
    // and a blank line before the body.
    void deliver(const std::string &maildir, const std::string &headers, const std::string &body = "hi\r\n",
                 bool seen = false) {
        // The counter makes each name distinct and rising: the first delivery is
        // 1700000001.M1P1.host, the second 1700000002.M1P1.host.
        std::string name = std::to_string(1700000000 + ++n) + ".M1P1.host";
        dir.write(maildir + (seen ? "cur/" + name + ":2,S" : "new/" + name),
                  headers + "Subject: s\r\n\r\n" + body);
    }
    // A new harvester is made on each call, so memin and sources never carry over from one case to
    // the next.
    incoming::AddressHarvest harvest() {
        return incoming::AddressHarvest({settings, logs, op, progress, store.get()});
    }
};

} // namespace

TEST_F(HarvestTest, SendersRecipientsAndBodyOfAFolder) {
    deliver("Mail/.Lists/",
            "From: \"Lee, Ann\" <ann@example.com>\r\nTo: Bob <bob@example.com>, x@\r\n"
            "Cc: carl@example.com\r\n",
            "write to dee@example.org or " + std::string(60, 'l') + "@example.org\r\n");
    deliver("Mail/.Lists/", "From: ANN@example.com\r\nTo: \"bob@example.com\" <BOB@example.com>\r\n");
    deliver("Mail/.Lists/", "From: \"ann@example.com\" <ann@example.com>\r\n");
    struct Case {
        bool from, recipients, body;
        Lines lines;
    } cases[] = {
        {true, false, false, {"Ann Lee <ann@example.com>", "ann@example.com"}}, // ANN@ equal but for case
        {false, true, false, {"Bob <bob@example.com>", "BOB@example.com", "carl@example.com"}},
        {false, false, true, {"dee@example.org"}}, // 60 characters or more are not taken
    };
    for (const auto &c : cases) {
        auto h = harvest();
        // The three flags follow the Case order: sender, recipients, body.
        h.sources = {c.from, c.recipients, c.body};
        // false keeps the harvest to the Lists folder itself, without Lists/Old.
        ASSERT_TRUE(h.harvestFolders("Mail//Lists", false));
        EXPECT_EQ(h.memin, c.lines);
    }
    auto h = harvest();
    // The box names the folder by its last path part, and harvestFolders returns false once the
    // operator has answered it.
    op.expect(BoxKind::Warning, Buttons::Ok, "The folder, Nowhere, could not be opened", Answer::Ok);
    EXPECT_FALSE(h.harvestFolders("Mail//Nowhere", false));
}

TEST_F(HarvestTest, SubFoldersParentFirstEachAppending) {
    deliver("Mail/.Lists/", "From: top@example.com\r\n");
    deliver("Mail/.Lists.Old/", "From: old@example.com\r\n");
    deliver("Mail/.Lists.Old.Older/", "From: top@example.com\r\n");
    deliver("Mail/.Other/", "From: other@example.com\r\n");
    logs.setAppPath(dir.path());
    logs.setDebugLogging(true);
    auto h = harvest();
    ASSERT_TRUE(h.harvestFolders("Mail//Lists", true));
    EXPECT_EQ(h.memin, (Lines{"top@example.com", "old@example.com", "top@example.com"}));
    auto only = harvest();
    ASSERT_TRUE(only.harvestFolders("Mail//Lists", false));
    EXPECT_EQ(only.memin, Lines{"top@example.com"});
}

// Thirty messages give the progress pump a chance to run; the operator cancels at the first pump
// and confirms with Yes.
TEST_F(HarvestTest, CancelDropsTheFolder) {
    for (int i = 0; i < 30; ++i)
        deliver("Mail/.Lists/", "From: a" + std::to_string(i) + "@example.com\r\n");
    op.cancelAtPump(1);
    op.expect(BoxKind::Confirmation, Buttons::YesNo, "Are you sure you want to cancel processing?",
              Answer::Yes);
    auto h = harvest();
    // A line put in before the harvest shows that cancelling drops only this folder's lines and
    // leaves earlier ones in place.
    h.memin = {"kept@example.com"};
    EXPECT_FALSE(h.harvestFolders("Mail//Lists", false));
    EXPECT_EQ(h.memin, Lines{"kept@example.com"});
}

// The same harvester is reused across all three methods; each failing method shows one box and
// returns false.
TEST_F(HarvestTest, ContactsByTheirRetrieveMethod) {
    auto h = harvest();
    settings.ContactRetrieveMethod = 2;
    op.expect(BoxKind::Information, Buttons::Ok,
              "You do not have a method specified for retrieval of contacts.", Answer::Ok);
    EXPECT_FALSE(h.harvestContacts());

    // Method 0 reads the Maildir folder .Contacts, which does not exist yet at this point.
    settings.ContactRetrieveMethod = 0;
    op.expect(BoxKind::Warning, Buttons::Ok, "Your Contacts folder could not be found", Answer::Ok);
    EXPECT_FALSE(h.harvestContacts());

    // A full name with a comma is turned first-name-first. A card with two addresses split by ';'
    // gives two bare lines without its name, and a card with no EMAIL gives none.
    dir.write("Mail/.Contacts/a.vcf",
              "BEGIN:VCARD\r\nFN:Smith, Jo\r\nEMAIL:jo@example.com\r\nEND:VCARD\r\n"
              "BEGIN:VCARD\r\nFN:Two\r\nEMAIL:one@example.com;two@example.com\r\nEND:VCARD\r\n"
              "BEGIN:VCARD\r\nFN:Nobody\r\nEND:VCARD\r\n");
    ASSERT_TRUE(h.harvestContacts());
    EXPECT_EQ(h.memin, (Lines{"Jo Smith <jo@example.com>", "one@example.com", "two@example.com"}));

    // Method 1 reads the vCard file named by AddressBookFile; a missing file shows its path and
    // the system's error text.
    settings.ContactRetrieveMethod = 1;
    settings.AddressBookFile = dir.file("book.vcf");
    op.expect(BoxKind::Warning, Buttons::Ok,
              "ORV encountered the following error while opening your address book: " + dir.file("book.vcf") +
                  ": No such file or directory",
              Answer::Ok);
    EXPECT_FALSE(h.harvestContacts());
    // The group card is left out, the card with only N gives its N text unchanged, and the fourth
    // card comes out as Zoe Zed although its FN says Zoe again.
    dir.write("book.vcf",
              "BEGIN:VCARD\r\nN:Zed;Zoe\r\nFN:Zoe Zed\r\nEMAIL:zoe@example.com\r\nEND:VCARD\r\n"
              "BEGIN:VCARD\r\nKIND:group\r\nFN:Team\r\nEMAIL:team@example.com\r\nEND:VCARD\r\n"
              "BEGIN:VCARD\r\nN:Lee, Ann;;;;\r\nEMAIL:ann@example.com\r\nEND:VCARD\r\n"
              "BEGIN:VCARD\r\nFN:Zoe again\r\nN:Zed;Zoe\r\nEMAIL:zoe@example.com\r\nEND:VCARD\r\n");
    // After this call memin holds only the book's cards, not the Contacts folder lines found
    // earlier by the same harvester.
    ASSERT_TRUE(h.harvestContacts());
    // The book's order and duplicates; names kept as written.
    EXPECT_EQ(h.memin, (Lines{"Zoe Zed <zoe@example.com>", "Lee, Ann <ann@example.com>",
                              "Zoe Zed <zoe@example.com>"}));
}

// Messages written straight into Mail/ land in the store's INBOX; the first is unread and the
// second is seen.
TEST_F(HarvestTest, TheDefaultInboxIsReadWithoutMarking) {
    deliver("Mail/", "From: b@example.com\r\nTo: list@example.org\r\n");
    deliver("Mail/", "From: a@example.com\r\nTo: b@example.com\r\n", "hi\r\n", true);
    settings.RetrieveMethod = 1;
    auto h = harvest();
    // Body addresses are off here, so only senders and recipients are read.
    h.sources = {true, true, false};
    ASSERT_TRUE(h.ProcessSMAPIFolder());
    // Each message's addresses sorted on their own, appended in the inbox's order.
    EXPECT_EQ(h.memin, (Lines{"b@example.com", "list@example.org", "a@example.com", "b@example.com"}));
    // Both messages keep the read state they had before the harvest.
    auto items = store->items("INBOX");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[0].unread);
    EXPECT_FALSE(items[1].unread);
}

TEST_F(HarvestTest, FileFolders) {
    dir.write("files/a.TXT", "Contact ann@example.com or Bob <bob@example.com>.\n");
    dir.write("files/b.txt", "ANN@example.com\n");
    dir.write("files/c.csv", "carl@example.com\n");
    dir.write("files/sub/d.txt", "dee@example.com\n");
    // end is reused; each failing call below sets it to the reason that harvest ended.
    incoming::FileHarvestEnd end;
    auto lines = incoming::harvestFileFolder(op, progress, settings, dir.file("files"), "*.txt", end);
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (Lines{"ann@example.com", "bob@example.com"}));
    // "*.*" adds c.csv, giving ann, bob and carl, and still leaves out the sub-folder's file.
    lines = incoming::harvestFileFolder(op, progress, settings, dir.file("files"), "*.*", end);
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->size(), 3u);

    dir.write("other/x.csv", "x@example.com\n");
    op.expect(BoxKind::Warning, Buttons::Ok,
              "No files of the specified type could be found in the folder, " + dir.file("other") + "!",
              Answer::Ok);
    EXPECT_FALSE(incoming::harvestFileFolder(op, progress, settings, dir.file("other"), "*.txt", end));
    EXPECT_EQ(end, incoming::FileHarvestEnd::NoFiles);

    dir.write("empty/x.txt", "nothing here\n");
    op.expect(BoxKind::Information, Buttons::Ok,
              "No e-mail addresses were found in files of the folder, " + dir.file("empty"), Answer::Ok);
    EXPECT_FALSE(incoming::harvestFileFolder(op, progress, settings, dir.file("empty"), "*.txt", end));
    EXPECT_EQ(end, incoming::FileHarvestEnd::NoAddresses);

    op.expect(BoxKind::Information, Buttons::Ok,
              "Unable to change to the directory, " + dir.file("missing") + ".", Answer::Ok);
    EXPECT_FALSE(incoming::harvestFileFolder(op, progress, settings, dir.file("missing"), "*.txt", end));
    EXPECT_EQ(end, incoming::FileHarvestEnd::MissingFolder);
}

// harvestLine turns "Last, First" around and gives the bare address when the name is empty or
// equals the address. addemailaddresses splits on ';', trims spaces, skips the empty piece after a
// trailing ';' and appends to what is already there. sortUnique drops empty lines and duplicates
// that differ only by case.
TEST(HarvestLines, NamesAndSplitting) {
    EXPECT_EQ(incoming::harvestLine("Lee, Ann", "ann@x.org"), "Ann Lee <ann@x.org>");
    EXPECT_EQ(incoming::harvestLine("ann@x.org", "ann@x.org"), "ann@x.org");
    EXPECT_EQ(incoming::harvestLine("", "ann@x.org"), "ann@x.org");
    Lines l;
    incoming::addemailaddresses("a@x.org; b@y.org ;", l);
    incoming::addemailaddresses("c@z.org", l);
    EXPECT_EQ(l, (Lines{"a@x.org", "b@y.org", "c@z.org"}));
    Lines s = {"b@x", "A@x", "a@x", "", "c@x"};
    incoming::sortUnique(s);
    EXPECT_EQ(s, (Lines{"A@x", "b@x", "c@x"}));
}
