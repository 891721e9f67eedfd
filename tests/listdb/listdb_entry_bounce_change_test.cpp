// processbounce (BounceDays, BounceMax), ChangeEmailAddress and its dialog, and the lookups of one
// address that the member postings use.
#include "entry_fixture.h"

using namespace orv;
using namespace orv::test;
using core::Answer;
using core::BoxKind;
using core::Buttons;

namespace {
using Bounce = EntryOnEngine;
using Change = EntryOnEngine;
} // namespace

// Each test runs once per engine in kEngines, named by engineName, so every expectation must hold
// on the table files and on PostgreSQL alike.
INSTANTIATE_TEST_SUITE_P(Engines, Bounce, kEngines, engineName);
INSTANTIATE_TEST_SUITE_P(Engines, Change, kEngines, engineName);

TEST_P(Bounce, BounceDaysCountsOncePerDay) {
    // With BounceDays 1, the bounces at 08:00 and 17:00 on 2024-05-01 count once, while the bounce
    // dated 2024-05-02 counts again, giving a count of 2.
    settings.BounceDays = 1;
    settings.BounceMax = 10;
    seed("kim@example.com", "news");
    EXPECT_EQ(ops->processbounce("kim@example.com", "2024-05-01 08:00:00").result,
              "Bounce count incremented!");
    // Matching ignores letter case, so KIM@ is taken as the same entry and refused as its second
    // bounce that day.
    EXPECT_EQ(ops->processbounce("KIM@example.com", "2024-05-01 17:00:00").result,
              "Not processed as entry within bounce frequency ignore range");
    EXPECT_EQ(ops->processbounce("kim@example.com", "2024-05-02").result, "Bounce count incremented!");
    EXPECT_EQ(field("kim@example.com", "Bounces"), "2");
    // LastBounce keeps the latest date exactly as passed, here without a time.
    EXPECT_EQ(field("kim@example.com", "LastBounce"), "2024-05-02");
    EXPECT_EQ(ops->processbounce("nobody@example.com", "").result, "E-mail address not found!");
    // Each call logs one line with the address as passed in, including the refused and the unknown
    // ones.
    EXPECT_EQ(logMessages(),
              (std::vector<std::string>{
                  "Update Undeliverable kim@example.com -> Bounce count incremented!",
                  "Update Undeliverable KIM@example.com -> Not processed as entry within bounce "
                  "frequency ignore range",
                  "Update Undeliverable kim@example.com -> Bounce count incremented!",
                  "Update Undeliverable nobody@example.com -> E-mail address not found!"}));
}

// Removal happens when the new count would reach BounceMax: max 10 with 9 before makes 10 and
// deletes, 8 before makes 9 and only counts, and a max of 0 never deletes.
TEST_P(Bounce, BounceMaxRemovesAtTheLimit) {
    struct Case {
        int max, bouncesBefore;
        std::string expected;
    } cases[] = {
        {1, 0, "Entry successfully deleted!"},  // the first counted bounce removes
        {10, 9, "Entry successfully deleted!"}, // the bounce that would make the count 10
        {10, 8, "Bounce count incremented!"},
        {0, 500, "Bounce count incremented!"}, // 0: bounces only count
    };
    int n = 0;
    for (const auto &c : cases) {
        settings.BounceMax = c.max;
        std::string addr = "b" + std::to_string(++n) + "@example.com";
        // An old LastBounce keeps the frequency check from refusing these bounces.
        seed(addr, "news", c.bouncesBefore, "2020-01-01");
        EXPECT_EQ(ops->processbounce(addr, "").result, c.expected) << c.max << "/" << c.bouncesBefore;
    }
    // Deleted addresses go to Bounced.txt in deletion order; the other two entries remain, and the
    // weekly movement falls by one for each deletion.
    EXPECT_EQ(fileLines("Bounced.txt"), (std::vector<std::string>{"b1@example.com", "b2@example.com"}));
    EXPECT_EQ(entries().size(), 2u);
    EXPECT_EQ(stats.weekly().figures().movement, -2);
}

TEST_P(Bounce, OnlyTheFirstEntryOfAnAddressCounts) {
    seed("lee@example.com", "news");
    seed("lee@example.com", "sales");
    // Only the first entry in Index order is counted: news gets 1 and sales stays at 0.
    ops->processbounce("lee@example.com", "2024-01-01");
    EXPECT_EQ(queryTexts("SELECT \"Bounces\" FROM mailist ORDER BY \"Index\""),
              (std::vector<std::string>{"1", "0"}));
}

TEST_P(Change, EveryEntryOfTheAddressChangesOnce) {
    seed("max@example.com", "news");
    seed("MAX@example.com", "sales");
    seed("other@example.com", "news");
    EXPECT_TRUE(ops->ChangeEmailAddress("max@example.com", "Max@Example.com", false, false));
    EXPECT_EQ(entries(), (std::vector<std::string>{"Max@Example.com|news", "Max@Example.com|sales",
                                                   "other@example.com|news"}));
    // A change of letter case alone changes (and logs) each entry once.
    EXPECT_EQ(logMessages(),
              (std::vector<std::string>{"Changed Email Address max@example.com to Max@Example.com",
                                        "Changed Email Address max@example.com to Max@Example.com"}));
    EXPECT_TRUE(ops->ChangeEmailAddress("max@example.com", "maxi@example.org", false, false));
    EXPECT_EQ(entries()[1], "maxi@example.org|sales");
}

TEST_P(Change, MissingAndInvalidAddresses) {
    // Not interactive: no box, but the log line and the MODIFY line.
    EXPECT_FALSE(ops->ChangeEmailAddress("gone@example.com", "new@example.com", false, false));
    // Expectations are queued before the call that consumes them; verifyDone in TearDown checks
    // that none is left over.
    op.expect(BoxKind::Information, Buttons::Ok, "The address, gone@example.com, could not be found!",
              Answer::Ok);
    EXPECT_FALSE(ops->ChangeEmailAddress("gone@example.com", "new@example.com", true, false));
    op.expect(BoxKind::Information, Buttons::Ok,
              "The e-mail address, bad@@x.com, does not appear to be valid.", Answer::Ok);
    // The old address is missing here too, but the box and the log name the invalid new address,
    // so validity is checked before the lookup.
    EXPECT_FALSE(ops->ChangeEmailAddress("gone@example.com", "bad@@x.com", true, false));
    EXPECT_EQ(logMessages(),
              (std::vector<std::string>{
                  "Changed Email Address gone@example.com to new@example.com -> Address not found!",
                  "Changed Email Address gone@example.com to new@example.com -> Address not found!",
                  "Changed Email Address gone@example.com to bad@@x.com -> Address not valid: bad@@x.com!"}));
    // Every failure appends a MODIFY line with both addresses, whether or not a box was shown.
    EXPECT_EQ(fileLines("Errors.txt"), (std::vector<std::string>{"MODIFY gone@example.com new@example.com",
                                                                 "MODIFY gone@example.com new@example.com",
                                                                 "MODIFY gone@example.com bad@@x.com"}));
}

TEST_P(Change, DialogAndIgnoreAllRules) {
    seed("nat@example.com", "news");
    // The exception list applies unless "Ignore All Rules" is ticked.
    op.expectChangeAddress(core::ChangeAddressInput{"nat@example.com", "nat__x@example.com", false})
        .expect(BoxKind::Information, Buttons::Ok,
                "The e-mail address, nat__x@example.com, does not appear to be valid.", Answer::Ok);
    // The scripted dialog answer with the box unticked is followed by the invalid-address box, and
    // no entry changes.
    EXPECT_TRUE(ops->PromptToModifyAddress("nat@example.com", "", true));
    // Spaces around the old address are trimmed, and with the box ticked the same new address is
    // accepted.
    op.expectChangeAddress(core::ChangeAddressInput{" nat@example.com ", "nat__x@example.com", true});
    EXPECT_TRUE(ops->PromptToModifyAddress("nat@example.com", "", true));
    EXPECT_EQ(entries(), (std::vector<std::string>{"nat__x@example.com|news"}));
    // changeAddressShown records each dialog as it was shown; true as the third argument offers
    // the box.
    EXPECT_TRUE(op.changeAddressShown[0].showIgnoreRules);
    // A nullopt answer stands for a cancelled dialog, which makes PromptToModifyAddress return
    // false.
    op.expectChangeAddress(std::nullopt);
    EXPECT_FALSE(ops->PromptToModifyAddress("nat__x@example.com", "", false));
    EXPECT_FALSE(op.changeAddressShown[2].showIgnoreRules);
}

TEST_P(Change, LookupsOfOneAddress) {
    seed("oz@example.com", "news");
    seed("oz@example.com", "sales");
    runSql("UPDATE mailist SET \"SendRights\" = FALSE WHERE \"Category\" = 'sales'");
    // Address lookups ignore letter case; GetGroupOfUser gives the category of the first entry,
    // news.
    EXPECT_TRUE(ops->LocateEmailAddress("OZ@example.com").has_value());
    EXPECT_FALSE(ops->LocateEmailAddress("no@example.com").has_value());
    EXPECT_EQ(ops->GetGroupOfUser("oz@EXAMPLE.com"), "news");
    EXPECT_EQ(ops->GetGroupOfUser("no@example.com"), "");
    settings.MustBelongToGroup = true;
    // With MustBelongToGroup set, the user needs an entry in the named group, compared without
    // regard to letter case, that has SendRights; an empty group is accepted for this listed
    // address.
    EXPECT_TRUE(ops->UserCanSend("oz@example.com", "NEWS"));
    EXPECT_FALSE(ops->UserCanSend("oz@example.com", "sales"));
    EXPECT_FALSE(ops->UserCanSend("oz@example.com", "staff")); // not in that group
    EXPECT_TRUE(ops->UserCanSend("oz@example.com", ""));
    settings.MustBelongToGroup = false;
    // Without the setting, any group is accepted for a listed address, but an unlisted address
    // still cannot send.
    EXPECT_TRUE(ops->UserCanSend("oz@example.com", "staff"));
    EXPECT_FALSE(ops->UserCanSend("no@example.com", ""));
}

// Entry operations made without logs do their work and write no log or record file at all.
TEST_P(Bounce, WithoutLogsNothingIsLogged) {
    // Null in place of the logs makes these operations run without logging.
    listdb::Services services{op, progress, &settings, nullptr, &db, &stats};
    listdb::EntryOperations quiet(services);
    settings.BounceMax = 2;
    seed("kim@example.com", "news");
    seed("lee@example.com", "news", 1, "2020-01-01");
    EXPECT_EQ(quiet.processbounce("kim@example.com", "2024-05-01").result, "Bounce count incremented!");
    EXPECT_EQ(quiet.processbounce("lee@example.com", "").result, "Entry successfully deleted!");
    EXPECT_EQ(quiet.processbounce("nobody@example.com", "").result, "E-mail address not found!");
    EXPECT_TRUE(quiet.ChangeEmailAddress("kim@example.com", "kate@example.com", false, false));
    auto added = quiet.insertentry({.Email = "ann@example.com", .CountStats = true});
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(quiet.insertentry({.Add = false, .Email = "ann@example.com", .CountStats = true}).size(), 1u);
    EXPECT_EQ(entries(), std::vector<std::string>{"kate@example.com|news"});
    // None of these files is created, not even as an empty file.
    for (const char *file : {"log.txt", "Bounced.txt", "Removed.txt", "Errors.txt"})
        EXPECT_FALSE(dir.exists(file)) << file;
}
