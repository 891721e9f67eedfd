// The sender-retrieval error of the scan: its two wordings, the counter (reset by a success), the box
// that turns the dialog off, the method switch taking effect for the same message, and Cancel.
#include "core/settings.h"
#include "incoming/scan/sender_retrieval.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace orv;
using namespace orv::test;

namespace {

// Records the text of each sender-method dialog and replies from a queue of scripted answers, so a
// test can count how often the dialog appeared and decide what each failure leads to.
struct DialogOperator : ScriptedOperator {
    std::vector<std::string> texts;
    std::vector<core::SenderMethodAnswer> answers; // taken in order; DoNotChange when none left
    core::SenderMethodAnswer senderMethodDialog(const std::string &text) override {
        texts.push_back(text);
        if (answers.empty())
            return {};
        auto a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
};

// Declaration order is build order: the directory, then the settings that use its path, then the
// operator, then the retrieval given both, so a test can change settings between resolve calls.
struct SenderRetrievalTest : ::testing::Test {
    TempDir dir;
    core::Settings settings{dir.path(), dir.path()};
    DialogOperator op;
    incoming::SenderRetrieval retrieval{settings, op};
};

// Reply-To and Sender but no From header: read with method 5 it leaves senderFound false, while
// method 1 still finds the Reply-To address.
const char *kNoFrom =
    "Reply-To: Ann <ann@example.com>\r\nSender: desk@example.com\r\nSubject: x\r\n\r\nbody\r\n";

} // namespace

TEST(SenderRetrievalText, TwoWordings) {
    // The word Method follows the method name as given, which is why a name of Reply Method reads
    // Reply Method Method.
    EXPECT_EQ(
        incoming::SenderRetrieval::errorText(1, "Reply Method", "ReplyRecipients", false),
        "An error was encountered retrieving the sender address of an e-mail.\n\nThis is probably due to a "
        "malformed e-mail, however it may be because the Reply Method Method is not supported on your "
        "system (see Advanced Options).\n\nIf this problem occurs with every message you should change to "
        "the ReplyRecipients method for retrieval of the sender address.  Do you want to change to this "
        "method now?");
    // Comparing from character 180 on shows that a count of 10 still ends like a count of 1, that
    // is, in the first wording.
    EXPECT_EQ(incoming::SenderRetrieval::errorText(10, "X", "", true).substr(180),
              incoming::SenderRetrieval::errorText(1, "X", "", true).substr(180));
    EXPECT_NE(
        incoming::SenderRetrieval::errorText(1, "X", "", true)
            .find("you should disable retrieval of the sender address.  NOTE: May be unstable!\n\n  Do you"),
        std::string::npos);
    // From a count of 11 the text speaks of every attempt failing instead of a malformed message.
    EXPECT_EQ(
        incoming::SenderRetrieval::errorText(11, "X", "Dynamic", false),
        "ORV is experiencing problems with every attempt to retrieve the sender address of an e-mail.\n\nYou "
        "may be low on memory or it may be because the X Method is not supported on your system (see "
        "Advanced Options).\n\nDo you want to change to the Dynamic method instead?");
    // The first argument wins when it is non-empty; the second is taken only when it is an
    // address, so the bare name Bob gives an empty result.
    EXPECT_EQ(incoming::GetAddress("a@x.org", "Name"), "a@x.org");
    EXPECT_EQ(incoming::GetAddress("", "b@x.org"), "b@x.org");
    EXPECT_EQ(incoming::GetAddress("", "Bob"), "");
}

TEST_F(SenderRetrievalTest, TheEleventhFailureInARowUsesTheSecondWording) {
    settings.SenderAddressMethod = 5;
    for (int i = 0; i < 11; ++i) {
        incoming::ListMessage m = incoming::readMessage(kNoFrom, 5);
        ASSERT_FALSE(m.senderFound);
        EXPECT_TRUE(retrieval.resolve(m));
    }
    ASSERT_EQ(op.texts.size(), 11u);
    // rfind with position 0 is a starts-with test: the tenth text (index 9) still has the first
    // wording and the eleventh has the second.
    EXPECT_EQ(op.texts[9].rfind("An error was encountered", 0), 0u);
    EXPECT_EQ(op.texts[10].rfind("ORV is experiencing problems", 0), 0u);
    // A message whose sender is found resets the counter.
    incoming::ListMessage ok = incoming::readMessage("From: a@x.org\r\n\r\nb\r\n", 5);
    EXPECT_TRUE(retrieval.resolve(ok));
    EXPECT_EQ(retrieval.failures(), 0);
}

TEST_F(SenderRetrievalTest, ChangingTheMethodAppliesToTheSameMessage) {
    settings.SenderAddressMethod = 5;
    // The second member is the state of the box; true keeps the dialog turned on.
    op.answers = {{core::SenderMethodButton::ChangeMethod, true}};
    incoming::ListMessage m = incoming::readMessage(kNoFrom, 5);
    EXPECT_TRUE(retrieval.resolve(m));
    // Method 5 proposes method 1, and the change is applied to the message already being resolved,
    // so its sender is found and the failure counter ends at 0.
    EXPECT_EQ(settings.SenderAddressMethod, 1);
    EXPECT_EQ(m.edtsender, "ann@example.com"); // method 1 falls back to Reply-To
    EXPECT_EQ(op.texts.size(), 1u);
    EXPECT_EQ(retrieval.failures(), 0);

    // A switch to a method whose block has already run does not run it again.
    settings.SenderAddressMethod = 4;
    op.answers = {{core::SenderMethodButton::ChangeMethod, true}}; // 4 proposes disabling (method 0)
    incoming::ListMessage none = incoming::readMessage("Subject: nothing\r\n\r\nb\r\n", 4);
    // With no address header and retrieval switched to disabled, the sender stays empty, yet
    // resolve still returns true after one more dialog.
    EXPECT_TRUE(retrieval.resolve(none));
    EXPECT_EQ(settings.SenderAddressMethod, 0);
    EXPECT_EQ(none.edtsender, "");
    EXPECT_EQ(op.texts.size(), 2u);
}

TEST_F(SenderRetrievalTest, TheBoxTurnsTheDialogOffAndCancelStops) {
    settings.SenderAddressMethod = 5;
    op.answers = {{core::SenderMethodButton::DoNotChange, false}};
    incoming::ListMessage m = incoming::readMessage(kNoFrom, 5);
    EXPECT_TRUE(retrieval.resolve(m));
    // Clearing the box saves AlwaysShowSenderError as false, while DoNotChange leaves the method
    // at 5.
    EXPECT_FALSE(settings.AlwaysShowSenderError);
    EXPECT_EQ(settings.SenderAddressMethod, 5);
    incoming::ListMessage again = incoming::readMessage(kNoFrom, 5);
    EXPECT_TRUE(retrieval.resolve(again));
    EXPECT_EQ(op.texts.size(), 1u); // not shown, still counted
    EXPECT_EQ(retrieval.failures(), 2);

    settings.AlwaysShowSenderError = true;
    op.answers = {{core::SenderMethodButton::CancelProcessing, true}};
    incoming::ListMessage third = incoming::readMessage(kNoFrom, 5);
    // Cancel is the one answer these tests show making resolve return false.
    EXPECT_FALSE(retrieval.resolve(third));
}
