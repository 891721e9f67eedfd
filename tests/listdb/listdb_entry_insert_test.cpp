// insertentry: group lists and group rules, adding (new, existing, invalid, blocked), removing, and
// the records each request leaves (results, log lines, error list, statistics, acknowledgements).
#include "entry_fixture.h"

using namespace orv;
using namespace orv::test;
using core::Answer;
using core::BoxKind;
using core::Buttons;

namespace {
using Insert = EntryOnEngine;

long long dailyCount(listdb::Statistics &stats, const char *column) {
    long long n = 0;
    for (auto &r : stats.dailyRows())
        n += std::string(column) == "Subscribes" ? r.Subscribes : r.Unsubscribes;
    return n;
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, Insert, kEngines, engineName);

// A comma-separated Group string becomes one request per group, with each name trimmed, so "news,
// sales" gives a second result whose group is exactly "sales". Each part leaves its own entry, log
// line, acknowledgement and daily Subscribes count, so every record below has two items.
TEST_P(Insert, TwoGroupsInOneRequestAreTwoRequests) {
    auto r = ops->insertentry({.Email = "ann@example.com",
                               .CountStats = true,
                               .Acknowledge = true,
                               .Comments = "web",
                               .Group = "news, sales"});
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].result, "Entered Successfully");
    EXPECT_EQ(r[1].group, "sales");
    EXPECT_EQ(entries(), (std::vector<std::string>{"ann@example.com|news", "ann@example.com|sales"}));
    // A log line reads as the verb, the address, the group, the comment in parentheses and the
    // result, with two spaces before the comment and around the arrow.
    EXPECT_EQ(logMessages(),
              (std::vector<std::string>{"ADD ann@example.com news  (web)  ->  Entered Successfully",
                                        "ADD ann@example.com sales  (web)  ->  Entered Successfully"}));
    EXPECT_EQ(acks.size(), 2u);
    EXPECT_EQ(acks[1].text,
              "The e-mail address, ann@example.com, was successfully added to the Group, sales.");
    EXPECT_EQ(dailyCount(stats, "Subscribes"), 2);
}

// An address without '@' produces an empty result list, not a refusal. An empty address on a
// removal does the same. Neither reaches the entries table or the log.
TEST_P(Insert, NothingHappensWithoutAnAtSign) {
    EXPECT_TRUE(ops->insertentry(
                       {.Email = "not an address", .CountStats = true, .Acknowledge = true, .Group = "news"})
                    .empty());
    EXPECT_TRUE(
        ops->insertentry({.Add = false, .Email = "", .CountStats = true, .Acknowledge = true}).empty());
    EXPECT_TRUE(entries().empty());
    EXPECT_TRUE(logMessages().empty());
}

// The display-name form "\"Smith, John\" <...>" is split. Item keeps the address in its typed
// case, and field() finds it by the lower-cased address. "Smith, John" is turned round into Name
// "John Smith", with Salutation "John" and Surname "Smith".
TEST_P(Insert, NewEntryGetsEveryField) {
    // With DefaultNoUserSend off, the new entry's SendRights is 1. GuessedNamesAndDefaultGroup
    // sets it on and gets 0.
    settings.DefaultNoUserSend = false;
    core::TORVAddress f;
    f.company = "Acme";
    f.city = "Leeds";
    auto r = ops->insertentry({.Email = "\"Smith, John\" <John.Smith@Example.com>",
                               .DateText = "2024-03-05 10:11:12",
                               .Comments = "a note",
                               .Fields = f,
                               .Group = "news"});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].address, "John.Smith@Example.com");
    EXPECT_EQ(field("john.smith@example.com", "Item"), "John.Smith@Example.com");
    EXPECT_EQ(field("john.smith@example.com", "Name"), "John Smith");
    EXPECT_EQ(field("john.smith@example.com", "Salutation"), "John");
    EXPECT_EQ(field("john.smith@example.com", "Surname"), "Smith");
    EXPECT_EQ(field("john.smith@example.com", "Company"), "Acme");
    EXPECT_EQ(field("john.smith@example.com", "City"), "Leeds");
    EXPECT_EQ(field("john.smith@example.com", "Comments"), "a note");
    EXPECT_EQ(field("john.smith@example.com", "SendRights"), "1");
    EXPECT_EQ(field("john.smith@example.com", "Status"), "-1");
    EXPECT_EQ(field("john.smith@example.com", "NewUser"), "1");
    EXPECT_EQ(field("john.smith@example.com", "Tagged"), "0");
    EXPECT_EQ(field("john.smith@example.com", "Bounces"), "0");
    EXPECT_EQ(field("john.smith@example.com", "LastBounce"), "<null>");
    // InsertDate takes the request's DateText unchanged. Missing values show as "<null>", as
    // LastBounce does above.
    EXPECT_EQ(field("john.smith@example.com", "InsertDate"), "2024-03-05 10:11:12");
    EXPECT_TRUE(stats.dailyRows().empty()); // CountStats false
    EXPECT_TRUE(acks.empty());              // Acknowledge false
}

// add() takes the address, group, comment, full name and fields. With no group named, the entry
// goes to the default group, "Default" at first. The salutation is guessed from the full name "bo
// van dam" and capitalised to "Bo". The surname already supplied in the fields is kept.
TEST_P(Insert, GuessedNamesAndDefaultGroup) {
    settings.DefaultNoUserSend = true;
    core::TORVAddress f;
    f.surname = "Given";
    EXPECT_EQ(add("bo@example.com", "", "", "bo van dam", f), "Entered Successfully");
    EXPECT_EQ(field("bo@example.com", "Category"), "Default");
    EXPECT_EQ(field("bo@example.com", "Salutation"), "Bo");
    EXPECT_EQ(field("bo@example.com", "Surname"), "Given"); // not replaced when given
    EXPECT_EQ(field("bo@example.com", "SendRights"), "0");
    // The default group need not be in the group list.
    settings.defaultcategory = "members";
    f = {};
    // With only a first name and no full name, Name is built from that first name as given,
    // without the capitalising applied to the guessed salutation.
    f.firstName = "cy";
    EXPECT_EQ(add("cy@example.com", "", "", "", f), "Entered Successfully");
    EXPECT_EQ(field("cy@example.com", "Category"), "members");
    EXPECT_EQ(field("cy@example.com", "Name"), "cy"); // the full name made from the first name
}

// The repeat add matches the stored address regardless of letter case and answers "Entry already
// exists!". It overwrites the supplied Company, keeps the unsupplied City and Name, and stores the
// request's empty comment in place of the old one.
TEST_P(Insert, ExistingEntryIsUpdatedAndItsCommentCleared) {
    core::TORVAddress f;
    f.city = "York";
    add("dee@example.com", "news", "first comment", "Dee Old", f);
    // Drops the first add's acknowledgement, so the comparison below sees only the repeat's.
    acks.clear();
    f = {};
    f.company = "NewCo";
    EXPECT_EQ(add("DEE@example.com", "news", "", "", f), "Entry already exists!");
    EXPECT_EQ(field("dee@example.com", "Comments"), "");
    EXPECT_EQ(field("dee@example.com", "Company"), "NewCo");
    EXPECT_EQ(field("dee@example.com", "City"), "York");
    EXPECT_EQ(field("dee@example.com", "Name"), "Dee Old");
    // The acknowledgement quotes the address as the request spelled it ("DEE@"), not as it is
    // stored.
    EXPECT_EQ(acks,
              (std::vector<Ack>{
                  {"DEE@example.com",
                   "The e-mail address, DEE@example.com, is already contained in the Group, news.", true}}));
    EXPECT_EQ(entries().size(), 1u);

    // With UpdateFieldsofOldEntry off, a repeat does not write to the stored entry, so "kept?"
    // never replaces the empty Comments.
    settings.UpdateFieldsofOldEntry = false;
    add("dee@example.com", "news", "kept?", "", {});
    EXPECT_EQ(field("dee@example.com", "Comments"), "");
}

// With MultipleCategorySupport off, an address holds at most one entry. Adding it to another group
// counts as existing and leaves the news entry alone. Acknowledgements then name "our Mailing
// list" instead of a group.
TEST_P(Insert, OneEntryPerAddressWithoutMultipleGroups) {
    settings.MultipleCategorySupport = false;
    add("eve@example.com", "news");
    EXPECT_EQ(add("eve@example.com", "sales"), "Entry already exists!");
    EXPECT_EQ(entries(), (std::vector<std::string>{"eve@example.com|news"}));
    EXPECT_EQ(acks.back().text,
              "The e-mail address, eve@example.com, is already contained in our Mailing list.");
    EXPECT_EQ(acks.front().text,
              "The e-mail address, eve@example.com, was successfully added to our Mailing list.");
}

// Each invalid address is refused with the validator's reason in the result and logged to
// Errors.txt as "ADD <address> <group>", one line per refusal.
TEST_P(Insert, InvalidAndBlockedAddresses) {
    EXPECT_EQ(add("a b@example.com", "news"),
              "Not Added: Invalid E-mail Address (Error: Address contains an invalid "
              "character)!");
    EXPECT_EQ(add("x__y@example.com", "news"), "Not Added: Invalid E-mail Address (Error: E-mail address "
                                               "contains Exception text as set in Options)!");
    EXPECT_EQ(fileLines("Errors.txt"),
              (std::vector<std::string>{"ADD a b@example.com news", "ADD x__y@example.com news"}));

    seed("Old@Example.com", "news");
    settings.Never = {"old@example.com", "new@example.com"};
    EXPECT_EQ(add("New@Example.com", "news"),
              "Not Added: E-mail Address is listed in the Blocked Subscribers list!");
    EXPECT_EQ(add("Old@Example.com", "news", "again"),
              "Entry already exists!");            // an existing entry is updated
    EXPECT_EQ(fileLines("Errors.txt").size(), 2u); // no line for the blocked one
    // The invalid and blocked refusals sent no acknowledgement, so the single one is the existing
    // entry's "already contained" message.
    EXPECT_TRUE(acks.size() == 1 && acks[0].text.find("already contained") != std::string::npos);

    // The re-processing dialog's "Ignore All Rules" skips both checks.
    auto r = ops->insertentry({.Email = "x__y@example.com", .IgnoreRules = true, .Group = "news"});
    EXPECT_EQ(r[0].result, "Entered Successfully");
    // IgnoreRules also admits an address listed in Never.
    r = ops->insertentry({.Email = "new@example.com", .IgnoreRules = true, .Group = "news"});
    EXPECT_EQ(r[0].result, "Entered Successfully");
}

// WrongCategory chooses what happens when a request names a group missing from the group list. It
// applies to both adding and removing.
TEST_P(Insert, UnsupportedGroupByWrongCategory) {
    // 0: error list, nothing else.
    settings.WrongCategory = 0;
    EXPECT_EQ(add("f@example.com", "unknown"), "Not Added: Invalid Group!");
    // An unknown group on removal gives the same "Not Added: Invalid Group!" text, logged with
    // REMOVE.
    EXPECT_EQ(remove("f@example.com", "unknown"), "Not Added: Invalid Group!");
    EXPECT_EQ(fileLines("Errors.txt"),
              (std::vector<std::string>{"ADD f@example.com unknown", "REMOVE f@example.com unknown"}));
    EXPECT_TRUE(entries().empty());

    // 1: adding uses AlternativeCategory; removing removes from every group.
    settings.WrongCategory = 1;
    settings.AlternativeCategory = "staff";
    EXPECT_EQ(add("f@example.com", "unknown"), "Entered Successfully");
    seed("f@example.com", "news");
    // In mode 1 an unknown group on removal deletes the address from every group. This takes both
    // the staff entry made above and the seeded news entry.
    EXPECT_EQ(remove("f@example.com", "other"), "Entry successfully deleted!");
    EXPECT_TRUE(entries().empty());

    // 2: ask; OK adds the chosen name (lower case) to the group list, Cancel refuses.
    settings.WrongCategory = 2;
    // The scripted dialog answers "Promo". The group list gains "promo" lower-cased in its sorted
    // place, while the entry keeps the typed "Promo".
    op.expectChooseGroup(
        "An entry being added to your database specifies an unsupported Group Name, \"Promo\".  "
        "Do you want to add it to your Group List?",
        "Promo");
    EXPECT_EQ(add("g@example.com", "Promo"), "Entered Successfully");
    EXPECT_EQ(settings.Cats,
              (std::vector<std::string>{"Default", "news", "promo", "sales", "staff"})); // in order
    EXPECT_EQ(field("g@example.com", "Category"), "Promo");
    // A scripted cancel refuses the add and writes an Errors.txt line for it.
    op.expectChooseGroup("An entry being added", std::nullopt, true);
    EXPECT_EQ(add("g@example.com", "Other"), "Not Added: Invalid Group!");
    EXPECT_EQ(fileLines("Errors.txt").back(), "ADD g@example.com Other");
    // Removing: the question allows a blank answer, which removes from every group.
    seed("g@example.com", "news");
    op.expectChooseGroup(
        "An entry being removed from your database specifies an unsupported Group Name, \"zzz\".  "
        "Which group should they be removed from?\n(Clear field to remove user from all groups)",
        "");
    EXPECT_EQ(remove("g@example.com", "zzz"), "Entry successfully deleted!");
    EXPECT_TRUE(op.chooseGroupsShown.back().allowBlank);
    EXPECT_TRUE(entries().empty());
    // Cats stays at five, because answering the removal question never adds a name to the list.
    EXPECT_EQ(settings.Cats.size(), 5u); // nothing added for a removal
}

// A removal with no group matches "hal@" against the seeded "Hal@" and deletes all three entries.
// Each deleted entry gets its own Unsubscribes count and acknowledgement, but Removed.txt gets one
// line for the request.
TEST_P(Insert, RemovalFromEveryGroup) {
    for (const char *g : {"news", "sales", "staff"})
        seed("Hal@example.com", g);
    seed("other@example.com", "news");
    EXPECT_EQ(remove("hal@example.com"), "Entry successfully deleted!");
    EXPECT_EQ(entries(), (std::vector<std::string>{"other@example.com|news"}));
    EXPECT_EQ(dailyCount(stats, "Unsubscribes"), 3);
    ASSERT_EQ(acks.size(), 3u);
    EXPECT_EQ(
        acks[0],
        (Ack{"hal@example.com",
             "The e-mail address, hal@example.com, was successfully removed from our Mailing list.", false}));
    EXPECT_EQ(fileLines("Removed.txt"), (std::vector<std::string>{"hal@example.com"}));
    // With an empty group and comment the separators remain, giving three spaces and "()" before
    // the arrow.
    EXPECT_EQ(logMessages().back(), "REMOVE hal@example.com   ()  ->  Entry successfully deleted!");
    // Three removals and no additions in this test leave the week's movement at -3.
    EXPECT_EQ(stats.weekly().figures().movement, -3);

    // "ALL" and "ME" mean every group as well.
    for (const char *word : {"ALL", "me"}) {
        seed("ivy@example.com", "news");
        seed("ivy@example.com", "sales");
        EXPECT_EQ(remove("ivy@example.com", word), "Entry successfully deleted!");
        EXPECT_EQ(entries().size(), 1u) << word;
    }
}

// With AddUnsubscribers on, the removal request's address is put on Never lower-cased, even when
// typed "JO@". The second, not-found request adds no duplicate.
TEST_P(Insert, RemovalFromOneGroupAndNotFound) {
    settings.AddUnsubscribers = true;
    seed("jo@example.com", "news");
    seed("jo@example.com", "sales");
    EXPECT_EQ(remove("JO@example.com", "sales"), "Entry successfully deleted!");
    EXPECT_EQ(entries(), (std::vector<std::string>{"jo@example.com|news"}));
    EXPECT_EQ(acks.back().text,
              "The e-mail address, JO@example.com, was successfully removed from the Group, sales.");
    EXPECT_EQ(remove("jo@example.com", "sales"), "E-mail address not found!");
    EXPECT_EQ(acks.back().text,
              "There is no record of the e-mail address, jo@example.com, in the Group, sales.");
    // The not-found removal writes no Removed.txt line.
    EXPECT_EQ(fileLines("Removed.txt").size(), 1u);
    // Every removal request offers the address to the blocked list, found or not.
    EXPECT_EQ(settings.Never, (std::vector<std::string>{"jo@example.com"}));
}

// GroupRules is driven directly with its own settings and scripted operator, without the engine
// fixture.
TEST(GroupRulesTest, ChooseGroupChecksAndLists) {
    TempDir dir;
    core::Settings settings{dir.path(), dir.path()};
    settings.Cats = {"news"};
    ScriptedOperator op;
    listdb::GroupRules rules(settings, op);
    std::vector<std::string> notified;
    // The groupAdded hook records each name the rules add to Cats, so the test can check it fires
    // once per added group.
    rules.groupAdded = [&](const std::string &g) { notified.push_back(g); };

    // Blank, comma, blank-with-No: each stays in the dialog; then a supported name.
    op.expectChooseGroup("Pick", "")
        .expect(BoxKind::Information, Buttons::Ok, "You have not specified a group.", Answer::Ok)
        .expectChooseGroup("Pick", "a,b")
        .expect(BoxKind::Information, Buttons::Ok,
                "The group you have entered contains a comma.  Commas are not permitted in group names.",
                Answer::Ok)
        .expectChooseGroup("Pick", "my group")
        .expect(BoxKind::Confirmation, Buttons::YesNo,
                "The group you have entered contains a space.  Are you sure you want to continue?",
                Answer::No)
        .expectChooseGroup("Pick", "NEWS");
    std::string group;
    // "NEWS" matches the listed "news" ignoring case, so no add question is shown. The returned
    // group keeps the typed case.
    EXPECT_TRUE(rules.GetGroup("Pick", "", group, true));
    EXPECT_EQ(group, "NEWS");
    // Dialog 1 follows the blank answer and dialog 3 follows the declined "my group". Each reopens
    // with the text just refused.
    EXPECT_EQ(op.chooseGroupsShown[1].initial, ""); // each retry starts from the refused text
    EXPECT_EQ(op.chooseGroupsShown[3].initial, "my group");

    // A typed list: each unknown name is asked about; the combo text becomes the accepted names.
    op.expectChooseGroup(
        "You have specified an unsupported Group Name, Promo.  Do you want to add it to your Group "
        "List?",
        "Promo");
    // Pieces are trimmed and the empty one after the trailing comma is dropped. Only Promo is
    // unknown, so it alone is asked about and added as "promo".
    std::string combo = " news , Promo,";
    EXPECT_TRUE(rules.CheckGroup_Tcombo(combo, true));
    EXPECT_EQ(combo, "news,Promo");
    EXPECT_EQ(settings.Cats, (std::vector<std::string>{"news", "promo"}));
    EXPECT_EQ(notified, (std::vector<std::string>{"promo"}));

    // With the second argument false, a comma in the text is refused with a message instead of
    // being read as a list.
    op.expect(BoxKind::Information, Buttons::Ok, "Group names cannot contain commas!", Answer::Ok);
    combo = "news,promo";
    EXPECT_FALSE(rules.CheckGroup_Tcombo(combo, false));

    // Cancel leaves the text and refuses.
    op.expectChooseGroup("You have specified an unsupported Group Name, x.", std::nullopt, true);
    combo = "x";
    EXPECT_FALSE(rules.CheckGroup_Tcombo(combo, true));
    EXPECT_EQ(combo, "x");
    // Fails if any scripted dialog or message was left unused.
    op.verifyDone();
}

// Callers act on the status, never on the wording: every kind of result carries its own.
TEST_P(Insert, EveryResultCarriesItsStatus) {
    using listdb::RequestStatus;
    settings.WrongCategory = 0;
    settings.Never = {"blocked@example.com"};
    // Runs one request and returns its first result's status. at() throws if the request produced
    // no result.
    auto status = [&](bool add, const std::string &address, const std::string &group) {
        auto r = ops->insertentry({.Add = add, .Email = address, .Group = group});
        return r.at(0).status;
    };
    EXPECT_EQ(status(true, "ann@example.com", "news"), RequestStatus::Done);
    // Adding the same address again is Unchanged, not Refused.
    EXPECT_EQ(status(true, "ann@example.com", "news"), RequestStatus::Unchanged);
    EXPECT_EQ(status(true, "bad@@example.com", "news"), RequestStatus::Refused);
    EXPECT_EQ(status(true, "blocked@example.com", "news"), RequestStatus::Refused);
    EXPECT_EQ(status(true, "bob@example.com", "unknown"), RequestStatus::Refused);
    // Removing an absent address is Unchanged. So is a bounce for an absent address below.
    EXPECT_EQ(status(false, "nobody@example.com", "news"), RequestStatus::Unchanged);
    EXPECT_EQ(status(false, "ann@example.com", "news"), RequestStatus::Done);
    EXPECT_EQ(ops->processbounce("nobody@example.com", "").status, RequestStatus::Unchanged);

    // The database refuses every write: each request fails, whatever its text says.
    seed("kim@example.com", "news");
    // PostgreSQL needs a trigger function plus one trigger covering all three writes. SQLite's
    // temporary triggers name one event each, so three are made.
    if (pg)
        runSql("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION "
               "'locked'; END $$; CREATE TRIGGER r BEFORE INSERT OR UPDATE OR DELETE ON mailist FOR EACH ROW "
               "EXECUTE FUNCTION refuse()");
    else
        runSql("CREATE TEMP TRIGGER r1 BEFORE INSERT ON mailist BEGIN SELECT RAISE(ABORT, 'locked'); END; "
               "CREATE TEMP TRIGGER r2 BEFORE DELETE ON mailist BEGIN SELECT RAISE(ABORT, 'locked'); END; "
               "CREATE TEMP TRIGGER r3 BEFORE UPDATE ON mailist BEGIN SELECT RAISE(ABORT, 'locked'); END");
    // Both an add and a removal against the refusing table report Failed, not Refused or
    // Unchanged.
    EXPECT_EQ(status(true, "new@example.com", "news"), RequestStatus::Failed);
    EXPECT_EQ(status(false, "kim@example.com", "news"), RequestStatus::Failed);
    auto bounce = ops->processbounce("kim@example.com", "");
    // Streams the result text if the bounce is not reported as failed.
    EXPECT_TRUE(bounce.failed()) << bounce.result;
}
