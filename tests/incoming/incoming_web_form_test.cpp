// ProcessForm through the classifier: tags anywhere in a line, later matches, the action rule, the
// fields passed on, and the failures that leave the message in the folder.
#include "incoming/classify_fixture.h"

namespace orv::test {
namespace {

using incoming::Outcome;
using V = std::vector<std::string>;

struct WebFormTest : ClassifyFixture {
    // Web forms are on for every test here. Sender and subject come from the form helper below.
    void SetUp() override {
        ClassifyFixture::SetUp();
        settings.ProcessWebForms = true;
    }
    incoming::Classification form(const V &body, const std::string &subject = "Web Form Submission") {
        return classify(subject, body, "www@site.example");
    }
};

TEST_F(WebFormTest, FieldsAndTagsAnywhere) {
    // "Your Email:" is matched by its Email tag, and the value is trimmed of spaces. "First Name:
    // Ann Surname: Lee" shows a tag found in the middle of a line, with Lee stored as Surname.
    auto r = form({"Your Email:   ann@example.com   ", "First Name: Ann Surname: Lee", "Company: ACME",
                   "City: Oslo", "Group: news"});
    EXPECT_TRUE(r.handled);
    EXPECT_EQ(r.outcome, Outcome::WebForm);
    EXPECT_EQ(r.addresses, V{"ann@example.com"});
    EXPECT_EQ(entries(), V{"ann@example.com|news"});
    EXPECT_EQ(field("ann@example.com", "Surname"), "Lee");
    EXPECT_EQ(field("ann@example.com", "Company"), "ACME");
    EXPECT_EQ(field("ann@example.com", "City"), "Oslo");
    EXPECT_EQ(field("ann@example.com", "Comments"), "Change enacted by web form sent by ann@example.com");
}

TEST_F(WebFormTest, EveryRowReachesTheEntryWhateverTheTagsLetterCase) {
    // Tags match in any letter case, and "country:Norway" needs no space after the colon. With no
    // Group row, the address goes into defaultcategory.
    auto r = form({"FULL NAME: Ann Lee", "email: ann@example.com", "address: 1 Harbour Road", "city: Oslo",
                   "STATE: Viken", "Zip: 0150", "country:Norway"});
    EXPECT_TRUE(r.handled);
    EXPECT_EQ(entries(), V{"ann@example.com|" + settings.defaultcategory});
    const struct {
        const char *column, *value;
    } fields[] = {{"Name", "Ann Lee"}, {"Address", "1 Harbour Road"}, {"City", "Oslo"}, {"State", "Viken"},
                  {"ZIP", "0150"},     {"Country", "Norway"}};
    for (const auto &f : fields)
        EXPECT_EQ(field("ann@example.com", f.column), f.value) << f.column;
}

// A form that gave an address is handled even when the list refuses the address: the request and
// its refusal are in the logs, and the message leaves the folder.
TEST_F(WebFormTest, AFormWhoseAddressIsRefusedIsStillHandled) {
    // The form gave an address line, even though its value is not an address, so the message is
    // handled and no entry is made.
    auto r = form({"Action: Subscribe", "Email: not an address"});
    EXPECT_TRUE(r.handled);
    EXPECT_EQ(r.outcome, Outcome::WebForm);
    EXPECT_TRUE(entries().empty());
}

TEST_F(WebFormTest, LaterMatchesReplaceAndSeveralGroups) {
    // The second Email row replaces the first. "News, Sales" gives one entry per group, so the
    // address appears twice.
    auto r = form({"Email: first@example.com", "Email: second@example.com", "Group: News, Sales"});
    EXPECT_EQ(r.addresses, V{"second@example.com"});
    EXPECT_EQ(entries(), (V{"second@example.com|News", "second@example.com|Sales"}));
}

TEST_F(WebFormTest, ActionRule) {
    struct {
        const char *action;
        bool removes;
    } cases[] = {{"", false},      {"Join", false},  {"Subscribe", false},
                 {"Remove", true}, {"Sunday", true}, {"Unsubscribe me", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        // Each case starts from one seeded entry, and the list table is emptied at the end of the
        // loop, so cases do not affect each other.
        seed("ann@example.com", "Default");
        auto r = form({std::string("Action: ") + c.action, "Email: ann@example.com"});
        EXPECT_TRUE(r.handled);
        bool present = false;
        for (const auto &i : items())
            present = present || i == "ann@example.com";
        EXPECT_EQ(present, !c.removes);
        listdb::exec(db.handle(), "DELETE FROM mailist");
    }
}

TEST_F(WebFormTest, FailuresAreLoggedAndLeaveTheMessage) {
    // An address in the subject is not used; only body rows are read. So this form logs that no
    // address was found.
    auto noAddress = form({"Name: Ann"}, "Web Form Submission Email: ann@example.com");
    EXPECT_FALSE(noAddress.handled);
    EXPECT_EQ(noAddress.outcome, Outcome::NotHandled);
    auto noBody = form({});
    EXPECT_FALSE(noBody.handled);
    // Both failures are logged in the order they happened, and neither leaves an entry.
    EXPECT_EQ(logMessages(), (V{"Processing Form Message Error:No E-mail address was found",
                                "Processing Form Message Error:Web Submission Message contains no body"}));
    EXPECT_TRUE(entries().empty());
}

TEST_F(WebFormTest, AWebFormIsNeverTestedFurther) {
    settings.FailedMail = true;
    // The subject matches WebFormSubject, so the form path takes the message. It finds no address,
    // and the bounce check is never reached.
    settings.WebFormSubject = "Delivery has failed";
    auto r = classify("Delivery has failed", {"nothing here"}, "www@site.example");
    EXPECT_FALSE(r.handled);
    settings.WebFormSubject = "";
    r = classify("Delivery has failed", {"nothing here"}, "www@site.example");
    // With WebFormSubject empty, the same message falls through to the bounce check.
    EXPECT_EQ(r.outcome, Outcome::Bounce) << "an empty WebFormSubject never matches";
}

} // namespace
} // namespace orv::test
