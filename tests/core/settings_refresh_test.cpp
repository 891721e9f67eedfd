// Taking in what another program saved: its changed keys, secrets and list items come in, this
// program's unsaved changes stay, and a value changed on both sides keeps this program's.
#include "core/secrets.h"
#include "core/settings.h"
#include "core/settings_files.h"
#include "support/settings_home.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

using namespace orv;

namespace {
using Home = test::SettingsHome;

struct TwoPrograms : ::testing::Test {
    Home h;
    std::unique_ptr<core::Settings> desktop = h.make(), cli = h.make();
    std::shared_ptr<core::SecretStore> secrets =
        std::make_shared<core::FileSecretStore>(h.dir.file("Config/Secrets.ini"));
    void SetUp() override {
        desktop->setSecretStore(secrets);
        cli->setSecretStore(secrets);
        ASSERT_TRUE(desktop->SaveEntries(h.op)); // both start from the same files
        ASSERT_TRUE(desktop->Loadentries(h.op));
        ASSERT_TRUE(cli->Loadentries(h.op));
    }
};

TEST_F(TwoPrograms, TheOtherProgramsChangesComeInAndOursStay) {
    cli->SMTPHost = "smtp.example.org";
    cli->BounceMax = 3;
    cli->SmtpPassword = "from-the-cli";
    cli->Never.push_back("spam@example.com");
    cli->SubAck = {"Welcome"};
    ASSERT_TRUE(cli->SaveEntries(h.op));

    desktop->BounceMax = 7;                         // changed on both sides: ours wins
    desktop->DefaultToAddress = "list@example.org"; // only ours
    desktop->Never.push_back("abuse@example.net");
    ASSERT_TRUE(desktop->Refresh());

    EXPECT_EQ(desktop->SMTPHost, "smtp.example.org");
    EXPECT_EQ(desktop->SmtpPassword, "from-the-cli");
    EXPECT_EQ(desktop->BounceMax, 7);
    EXPECT_EQ(desktop->DefaultToAddress, "list@example.org");
    EXPECT_EQ(desktop->SubAck, std::vector<std::string>{"Welcome"});
    for (const char *a : {"spam@example.com", "abuse@example.net", "nobody@never-subscribe.invalid"})
        EXPECT_NE(std::find(desktop->Never.begin(), desktop->Never.end(), a), desktop->Never.end()) << a;

    // Saved afterwards, both programs' changes are in the files.
    ASSERT_TRUE(desktop->SaveEntries(h.op));
    auto again = h.make();
    again->setSecretStore(secrets);
    ASSERT_TRUE(again->Loadentries(h.op));
    EXPECT_EQ(again->SMTPHost, "smtp.example.org");
    EXPECT_EQ(again->BounceMax, 7);
    EXPECT_EQ(again->Never, desktop->Never);
}

TEST_F(TwoPrograms, NothingChangedElsewhereChangesNothing) {
    desktop->AckSubject = "Thanks";
    desktop->Failed.push_back("Bounce");
    std::vector<std::string> failed = desktop->Failed;
    core::sortListItems(failed); // as the list box shows it
    ASSERT_TRUE(desktop->Refresh());
    EXPECT_EQ(desktop->AckSubject, "Thanks");
    EXPECT_EQ(desktop->Failed, failed);
}

TEST(SettingsRefresh, UnreadableSettingsFileIsReported) {
    Home h;
    auto s = h.make();
    ASSERT_TRUE(s->Loadentries(h.op));
    std::filesystem::remove(h.dir.file("Config/Settings.ini"));
    std::filesystem::create_directories(h.dir.file("Config/Settings.ini"));
    EXPECT_FALSE(s->Refresh());
}

} // namespace
